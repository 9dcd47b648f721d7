import { Signal } from "../base/store";
import type { FontEnv } from "../base/theme/fonts";

const failed = new Set<string>();
const changes = new Signal();
let version = 0;
let pendingCheck: (() => void) | null = null;

/**
 * The served-family check to run when the first view asks for the font list.
 * Loading every family up front would keep their files in memory from the
 * start, though only the font settings need to know.
 */
export function deferServedFontCheck(run: () => void): void {
  pendingCheck = run;
}

/** Remembers the served families that did not load, for the font list and its notes. */
export function recordServedFonts(result: Record<string, boolean>): void {
  for (const [family, ok] of Object.entries(result))
    if (ok) failed.delete(family);
    else failed.add(family);
  version++;
  changes.emit();
}

/** Installed-family probe: a family is there when text in it measures unlike a generic fallback. */
function canvasCheck(doc: Document): ((family: string) => boolean) | undefined {
  // The test document has no drawing surface (and says so loudly when asked).
  if (doc.defaultView?.navigator.userAgent.includes("jsdom")) return undefined;
  let ctx: CanvasRenderingContext2D | null;
  try {
    ctx = doc.createElement("canvas").getContext("2d");
  } catch {
    return undefined;
  }
  if (!ctx) return undefined;
  const c = ctx;
  const sample = "mmmmmmmmmmlli0O@#WQ";
  const width = (font: string) => {
    c.font = font;
    return c.measureText(sample).width;
  };
  return (family) =>
    ["monospace", "serif", "sans-serif"].some(
      (generic) =>
        width(`12px "${family}", ${generic}`) !== width(`12px ${generic}`),
    );
}

export function fontEnvOf(doc: Document | undefined): FontEnv {
  return { failedServed: failed, check: doc ? canvasCheck(doc) : undefined };
}

export const fontCheckVersion = () => version;
export function subscribeFontCheck(listener: () => void): () => void {
  const unsubscribe = changes.subscribe(listener);
  const run = pendingCheck;
  pendingCheck = null;
  run?.();
  return unsubscribe;
}
