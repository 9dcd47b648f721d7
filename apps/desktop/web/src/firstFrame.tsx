import { serverCode } from "./app/server/code";
import { startMain } from "./app/startMain";
import { hydratableMarkup } from "./app/returningFrame";
import { windowEnv } from "./platform/env";
import { FakeHost } from "./platform/host/fake";

/** The main window's first frame, as the page drew it. */
export interface FirstFrame {
  /** The markup inside the mount. */
  markup: string;
  /** The attributes the page set on the document element by then. */
  attributes: Record<string, string>;
  /** The style elements (by id) it wrote into the head by then. */
  styles: Record<string, string>;
}

/** How long the page must stay unchanged to count as settled. */
const QUIET_MS = 300;
/** A page still changing after this long has no settled screen to draw. */
const SETTLE_LIMIT_MS = 10_000;

/**
 * Draws the main window's first screen in `win` as the page settles on it
 * for a fresh state folder: the host answers as the program does for one
 * (the fake host's in-memory store starts empty, as a new folder does), the
 * first load runs, and the screen is taken once nothing has changed for a
 * while. Returns it with the look the page had set on the document by then.
 * The build runs this in a simulated window and keeps the result in the
 * page's HTML.
 */
export async function captureFirstFrame(
  win: Window & typeof globalThis,
): Promise<FirstFrame> {
  const mount = win.document.getElementById("root");
  if (!mount) throw new Error("the page has no #root");
  const doc = win.document;
  // What the page fetches as it starts (the server link's code, the chat
  // view) is in before it starts: loaded here it takes as long as the
  // build's bundler needs, which says nothing of the window's screen.
  await serverCode.load();
  const { store } = startMain({
    host: new FakeHost({ label: "main" }),
    env: windowEnv(win),
    document: doc,
    mount,
    search: "",
    setTitle: () => {},
  });
  await store.start();
  await new Promise<void>((resolve, reject) => {
    let quiet: ReturnType<typeof setTimeout>;
    const limit = setTimeout(() => {
      observer.disconnect();
      reject(
        new Error(`the first screen still changed after ${SETTLE_LIMIT_MS} ms`),
      );
    }, SETTLE_LIMIT_MS);
    const settled = () => {
      clearTimeout(quiet);
      quiet = setTimeout(() => {
        observer.disconnect();
        clearTimeout(limit);
        resolve();
      }, QUIET_MS);
    };
    const observer = new win.MutationObserver(settled);
    observer.observe(doc.documentElement, {
      subtree: true,
      childList: true,
      attributes: true,
      characterData: true,
    });
    settled();
  });
  const attributes: Record<string, string> = {};
  for (const a of Array.from(doc.documentElement.attributes))
    attributes[a.name] = a.value;
  const styles: Record<string, string> = {};
  for (const el of Array.from(doc.head.querySelectorAll("style[id]")))
    styles[el.id] = el.textContent ?? "";
  return { markup: hydratableMarkup(mount), attributes, styles };
}
