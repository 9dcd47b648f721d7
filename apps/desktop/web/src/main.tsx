import { BrowserBridge } from "./platform/host/browser";
import { NativeBridge, type PageIpc } from "./platform/host/native";
import { windowEnv } from "./platform/env";
import { surfaceFromSearch } from "./app/surface";
import { installHostMedia } from "./platform/voice/hostRtc";
import { FIRST_LOAD } from "./app/root/firstLoad";
import { traceStartup } from "./platform/startupTrace";
import { CallLog } from "./platform/host/callLog";

traceStartup(
  `navigation start at ${performance.timeOrigin.toFixed(1)}; entry script evaluated`,
);

// The page's one contact with its window: everything below gets what it needs passed in.
declare global {
  interface Window {
    __CORVALEN_IPC__?: PageIpc;
    __cvFonts?: Record<string, boolean>;
  }
}

// Each window loads only its own surface's code and styles: the overlay's
// window opens at start too, and must not hold the main window's screens.
const overlay = surfaceFromSearch(window.location.search) === "overlay";
// What the main window's first screen is drawn from, kept so that the next
// start can show that screen before the page's code has run.
const calls = overlay ? undefined : new CallLog();
const host = window.__CORVALEN_IPC__
  ? new NativeBridge(
      window.__CORVALEN_IPC__,
      overlay ? "overlay" : "main",
      calls,
    )
  : new BrowserBridge();

// Voice lives in the main window; where its web view has no WebRTC, the
// host's media engine stands in (before any voice code looks for it).
if (!overlay) installHostMedia(window, host);
// The host answers the main window's first load while the code that shows
// it is fetched and parsed, instead of after.
if (!overlay) host.askEarly(FIRST_LOAD);

const mount = document.getElementById("root");
if (mount) {
  const start = {
    host,
    env: windowEnv(window),
    document,
    mount,
    search: window.location.search,
    calls: host instanceof NativeBridge ? calls : undefined,
    setTitle: (title: string) => {
      document.title = title;
    },
  };
  if (overlay) void import("./overlayPage").then((m) => m.start(start));
  else void import("./mainPage").then((m) => m.start(start));
}
