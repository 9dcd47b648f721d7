/**
 * The main window's first frame is drawn at build time into the page's HTML
 * (see scripts/first-frame.mjs), once per window shape, together with what
 * that drawing depended on: the answers to the media queries the page asked
 * and the stored values it read (and whether it walked the stored keys). A small script in the page's head runs this
 * before anything is drawn and picks the drawing whose answers hold now, so
 * the window never shows a first frame the page itself would not draw.
 *
 * It is written out as source into that script, so it must stay one
 * self-contained function: no imports, no helpers outside it.
 */
/** Set on the document element, with the variant's index, while a frame shows. */
export const FIRST_FRAME_SHOWN = "data-first-frame-shown";

/** On each frame's wrapper in the mount, its variant's index. */
export const FIRST_FRAME_VARIANT = "data-first-frame";

/**
 * Set on the window by the head script while a frame shows: lets the user's
 * input through again and answers the text typed meanwhile (see
 * holdFrameInput).
 */
export const FIRST_FRAME_RELEASE = "__cvReleaseFirstFrame";

export interface FirstFrameVariant {
  /** Media query → whether it held when the frame was drawn. */
  media: Record<string, boolean>;
}

export interface FirstFrameConfig {
  /** Stored key → the value it held when the frame was drawn (null: none). */
  stored: Record<string, string | null>;
  /**
   * Whether the drawing walked the stored keys: then any key it did not
   * read may have changed what it drew, and a store holding one gets no
   * frame.
   */
  walked: boolean;
  variants: FirstFrameVariant[];
}

export interface FirstFrameProbe {
  matches(query: string): boolean;
  stored(key: string): string | null;
  /** Every stored key. */
  keys(): string[];
}

/** The index of the variant that holds now, or -1 when none does. */
export function pickFirstFrame(
  config: FirstFrameConfig,
  probe: FirstFrameProbe,
): number {
  for (const key of Object.keys(config.stored)) {
    if (probe.stored(key) !== config.stored[key]) return -1;
  }
  if (config.walked) {
    const keys = probe.keys();
    for (let i = 0; i < keys.length; i++) {
      if (!Object.prototype.hasOwnProperty.call(config.stored, keys[i]))
        return -1;
    }
  }
  for (let i = 0; i < config.variants.length; i++) {
    const media = config.variants[i].media;
    if (Object.keys(media).every((q) => probe.matches(q) === media[q]))
      return i;
  }
  return -1;
}

/**
 * What a returning user's first frame was drawn from, besides the host's
 * answers (which the host checks before it serves the frame): the stored
 * values (as digests, `valueDigest`: the kept frame holds no stored value
 * itself, a session's token among them) and media queries as for the built
 * frames, and the moment and window it was drawn in, since times and some
 * layouts follow them.
 */
export interface ReturningGate {
  /** Stored key → the digest of its value when drawn (null: none). */
  stored: Record<string, string | null>;
  walked: boolean;
  media: Record<string, boolean>;
  /** The local day (`localDay`) and the zone's offset in minutes. */
  day: string;
  zone: number;
  languages: string[];
  width: number;
  height: number;
}

export interface ReturningProbe extends FirstFrameProbe {
  day(): string;
  zone(): number;
  languages(): string[];
  width(): number;
  height(): number;
}

/**
 * Whether a returning user's frame holds in the window now. `pick` is
 * `pickFirstFrame` and `digest` is `valueDigest`, passed in so that this
 * stays one self-contained function.
 */
export function returningFrameHolds(
  gate: ReturningGate,
  probe: ReturningProbe,
  pick: typeof pickFirstFrame,
  digest: typeof valueDigest,
): boolean {
  const config = {
    stored: gate.stored,
    walked: gate.walked,
    variants: [{ media: gate.media }],
  };
  const digested = {
    matches: probe.matches,
    keys: probe.keys,
    stored: (key: string) => digest(probe.stored(key)),
  };
  return (
    pick(config, digested) === 0 &&
    probe.day() === gate.day &&
    probe.zone() === gate.zone &&
    probe.languages().join(",") === gate.languages.join(",") &&
    probe.width() === gate.width &&
    probe.height() === gate.height
  );
}

/**
 * A 64-bit digest of a stored value, as 16 hex digits (null stays null):
 * enough to tell a changed value, too short to give one back.
 * Self-contained.
 */
export function valueDigest(value: string | null): string | null {
  if (value === null) return null;
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < value.length; i++) {
    const c = value.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507);
  h1 ^= Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507);
  h2 ^= Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  const hex = (n: number) => ("0000000" + (n >>> 0).toString(16)).slice(-8);
  return hex(h2) + hex(h1);
}

/** The local calendar day of `date`, as YYYY-MM-DD. Self-contained. */
export function localDay(date: Date): string {
  const two = (n: number) => (n < 10 ? "0" : "") + n;
  return (
    date.getFullYear() +
    "-" +
    two(date.getMonth() + 1) +
    "-" +
    two(date.getDate())
  );
}

/**
 * Holds the user's presses, clicks, keys and selections back from the window
 * while it shows a first frame: the frame's controls have nothing behind them
 * until the live page takes it over. The text typed meanwhile is kept (plain
 * characters, Backspace taking back the last), so a user who starts writing
 * into the composer the frame shows loses no letter: the release lets input
 * through again and answers that text, for the live page to put where it
 * was typed. Keys with Ctrl, Alt or Meta are shortcuts, not text: held and
 * dropped. The frame is not made inert instead: taking that away again makes
 * the engine lay out and paint the whole window anew, just as the live page
 * is about to take its first key. Self-contained.
 */
export function holdFrameInput(win: Window): () => string {
  const kinds = [
    "pointerdown",
    "pointerup",
    "mousedown",
    "mouseup",
    "click",
    "dblclick",
    "auxclick",
    "contextmenu",
    "keydown",
    "keypress",
    "keyup",
    "selectstart",
    "dragstart",
  ];
  let typed = "";
  const hold = (e: Event) => {
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type !== "keydown") return;
    const key = e as KeyboardEvent;
    if (key.ctrlKey || key.altKey || key.metaKey || key.isComposing) return;
    if (key.key === "Backspace") typed = typed.slice(0, -1);
    else if (key.key.length === 1 || key.key.codePointAt(0)! > 0xffff)
      typed += key.key;
  };
  for (const kind of kinds) win.addEventListener(kind, hold, true);
  return () => {
    for (const kind of kinds) win.removeEventListener(kind, hold, true);
    return typed;
  };
}
