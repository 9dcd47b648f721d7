/**
 * The size of a unit's node and where its link handles sit, worked out from
 * its texts instead of read back from the page. Told these, the canvas shows
 * a board's units without first laying out and measuring every one of them,
 * which on a large board is most of the time opening it takes.
 *
 * The numbers follow the unit's styles in board.css (in rem, so they scale
 * with the window's text size); the node is drawn at exactly this size.
 */
import { type NodeHandle, Position } from "@xyflow/react";

export interface UnitBox {
  width: number;
  height: number;
  handles: NodeHandle[];
}

// The unit's styles, in rem: its text sizes, padding, gap and least width.
const TEXT = 0.85;
const PROGRESS_TEXT = 0.75;
const LINE = 1.5;
const PAD_X = 0.55;
const PAD_Y = 0.35;
const GAP = 0.35;
const DOT = 0.7;
const BUTTON_PAD = 0.3;
const MIN_WIDTH = 7.5;
const BORDER = 2;
// The link handles' size in pixels, centred on the top and bottom edges.
const HANDLE = 6;

type Measure = (text: string, font: string) => number;

let measurer: Measure | null = null;
// Whether a width was taken while the page's fonts were still on their way:
// such widths are the stand-in font's, and a callsign drawn in the real one
// would not fit them.
let early = false;

const fontsLoading = () => globalThis.document?.fonts?.status === "loading";

/**
 * Calls `changed` once the page's fonts have arrived, when widths were taken
 * before they did; the units are then sized again. Returns the unsubscribe.
 */
export function onFontsArrived(changed: () => void): () => void {
  const fonts = globalThis.document?.fonts;
  if (!fonts?.addEventListener) return () => {};
  const check = () => {
    if (!early || fontsLoading()) return;
    early = false;
    measurer = null;
    changed();
  };
  fonts.addEventListener("loadingdone", check);
  void fonts.ready.then(check);
  return () => fonts.removeEventListener("loadingdone", check);
}

function textMeasure(): Measure {
  if (measurer) return measurer;
  let ctx: CanvasRenderingContext2D | null = null;
  // The test document has no drawing surface (and says so loudly when asked).
  if (!globalThis.navigator?.userAgent.includes("jsdom"))
    try {
      ctx = globalThis.document?.createElement("canvas").getContext("2d");
    } catch {
      ctx = null;
    }
  const c = ctx;
  // Changing the drawing font costs more than measuring in it, and a board's
  // units share their glyphs and progress texts: widths are kept, and the
  // font is set only when it changes.
  const known = new Map<string, number>();
  let current = "";
  measurer = c
    ? (text, font) => {
        if (fontsLoading()) early = true;
        const key = `${font}\n${text}`;
        const had = known.get(key);
        if (had !== undefined) return had;
        if (font !== current) c.font = current = font;
        const width = c.measureText(text).width;
        if (known.size > 4096) known.clear();
        known.set(key, width);
        return width;
      }
    : // Without one, an average glyph's width.
      (text, font) => text.length * parseFloat(font.split(" ")[1]) * 0.6;
  return measurer;
}

/** The page's root text size and family, read once per board build. */
export function unitFonts(): { rem: number; family: string } {
  const doc = globalThis.document;
  const root = doc && getComputedStyle(doc.documentElement);
  const rem = parseFloat(root?.fontSize ?? "") || 16;
  const family =
    (doc?.body && getComputedStyle(doc.body).fontFamily) || "sans-serif";
  return { rem, family };
}

export function unitBox(
  fonts: { rem: number; family: string },
  texts: {
    role: string;
    callsign: string;
    progress: string | null;
    removable: boolean;
  },
): UnitBox {
  const { rem, family } = fonts;
  const measure = textMeasure();
  const text = TEXT * rem;
  const plain = `400 ${text}px ${family}`;
  const parts = [
    DOT * rem,
    measure(texts.role, plain) + BUTTON_PAD * rem,
    measure(texts.callsign, `600 ${text}px ${family}`),
    ...(texts.progress === null
      ? []
      : [measure(texts.progress, `400 ${PROGRESS_TEXT * rem}px ${family}`)]),
    ...(texts.removable ? [measure("×", plain) + BUTTON_PAD * rem] : []),
  ];
  const content =
    parts.reduce((sum, w) => sum + w, 0) + GAP * rem * (parts.length - 1);
  // Whole pixels, rounded up, with one to spare for the text's own rounding.
  const width = Math.ceil(
    Math.max(MIN_WIDTH * rem, content + 2 * PAD_X * rem + 2 * BORDER + 1),
  );
  const height = Math.ceil(text * LINE + 2 * PAD_Y * rem + 2 * BORDER);
  const x = width / 2 - HANDLE / 2;
  return {
    width,
    height,
    handles: [
      {
        id: "in",
        type: "target",
        position: Position.Top,
        x,
        y: -HANDLE / 2,
        width: HANDLE,
        height: HANDLE,
      },
      {
        id: "out",
        type: "source",
        position: Position.Bottom,
        x,
        y: height - HANDLE / 2,
        width: HANDLE,
        height: HANDLE,
      },
    ],
  };
}
