import { startMain } from "./app/startMain";
import { windowEnv } from "./platform/env";
import { NativeBridge } from "./platform/host/native";

/** The main window's first frame, as the page drew it. */
export interface FirstFrame {
  /** The markup inside the mount. */
  markup: string;
  /** The attributes the page set on the document element by then. */
  attributes: Record<string, string>;
  /** The style elements (by id) it wrote into the head by then. */
  styles: Record<string, string>;
}

/**
 * Draws the main window's first frame in `win` as the page draws it before
 * the host has answered anything, and returns it with the look the page had
 * set on the document by then. The build runs this in a simulated window
 * and keeps the result in the page's HTML.
 */
export function captureFirstFrame(
  win: Window & typeof globalThis,
): Promise<FirstFrame> {
  const mount = win.document.getElementById("root");
  if (!mount) return Promise.reject(new Error("the page has no #root"));
  return new Promise((resolve) => {
    // The first commit: what the window draws before any effect has run.
    new win.MutationObserver((_, observer) => {
      observer.disconnect();
      const doc = win.document;
      const attributes: Record<string, string> = {};
      for (const a of Array.from(doc.documentElement.attributes))
        attributes[a.name] = a.value;
      const styles: Record<string, string> = {};
      for (const el of Array.from(doc.head.querySelectorAll("style[id]")))
        styles[el.id] = el.textContent ?? "";
      resolve({ markup: mount.innerHTML, attributes, styles });
    }).observe(mount, { childList: true });
    // A host that never answers: the frame before the first load.
    const pending = () => new Promise<never>(() => {});
    startMain({
      host: new NativeBridge(
        { invoke: pending, listen: () => () => {} },
        "main",
      ),
      env: windowEnv(win),
      document: win.document,
      mount,
      search: "",
      setTitle: () => {},
    });
  });
}
