import "./styles/fonts.css";
import "./styles/emoji.css";
import "./styles/tokens.css";
import "./styles/kit.css";
import "./styles/screens.css";
import "./styles/server.css";
import "./styles/ops.css";
import "./styles/devices.css";
import "./styles/dock.css";
import "./styles/catalog.css";
import "./styles/logistics.css";
import "./styles/missions.css";
import "./styles/org.css";
import "./styles/calendar.css";
import "./styles/voice.css";
import "./styles/community.css";
import "./styles/overlay.css";
import { startPage } from "./app/start";
import { BrowserBridge } from "./platform/host/browser";
import { NativeBridge, type PageIpc } from "./platform/host/native";
import { windowEnv } from "./platform/env";
import { checkServedFonts, fontReport } from "./platform/fonts";
import { recordServedFonts } from "./platform/fontState";
import { surfaceFromSearch } from "./app/surface";
// The appearance rules load after every other style sheet, so they win ties.
import "./styles/theme.css";

// The page's one contact with its window: everything below gets what it needs passed in.
declare global {
  interface Window {
    __CORVALEN_IPC__?: PageIpc;
    __cvFonts?: Record<string, boolean>;
  }
}

const label =
  surfaceFromSearch(window.location.search) === "overlay" ? "overlay" : "main";
const host = window.__CORVALEN_IPC__
  ? new NativeBridge(window.__CORVALEN_IPC__, label)
  : new BrowserBridge();

void checkServedFonts(document.fonts).then((result) => {
  const { level, text } = fontReport(result);
  console[level](text);
  window.__cvFonts = result;
  recordServedFonts(result);
});

const mount = document.getElementById("root");
if (mount) {
  startPage({
    host,
    env: windowEnv(window),
    document,
    mount,
    search: window.location.search,
    setTitle: (title) => {
      document.title = title;
    },
  });
}
