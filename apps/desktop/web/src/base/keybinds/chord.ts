/** A key chord: the key as the event names it (one character stored lower-case) and its modifiers. */
export interface KeyChord {
  key: string;
  /** Ctrl, or Cmd on a Mac. */
  mod: boolean;
  shift: boolean;
  alt: boolean;
}

export const MODIFIER_KEYS = new Set([
  "Control",
  "Shift",
  "Alt",
  "Meta",
  "OS",
  "AltGraph",
]);

const normKey = (key: string) => (key.length === 1 ? key.toLowerCase() : key);

export const chord = (
  key: string,
  mods: Partial<Omit<KeyChord, "key">> = {},
): KeyChord => ({
  key: normKey(key),
  mod: mods.mod ?? false,
  shift: mods.shift ?? false,
  alt: mods.alt ?? false,
});

/** Parses "Ctrl+Shift+K"-style text; null when it names no key. */
export function parseChord(text: string): KeyChord | null {
  const out: KeyChord = { key: "", mod: false, shift: false, alt: false };
  // "+" itself as the key: "Ctrl++" splits into an empty part.
  const parts = text.split("+").map((p) => p.trim());
  for (let i = 0; i < parts.length; i++) {
    const part = parts[i];
    const lower = part.toLowerCase();
    if (["ctrl", "cmd", "meta", "control", "mod"].includes(lower))
      out.mod = true;
    else if (lower === "shift") out.shift = true;
    else if (lower === "alt" || lower === "option") out.alt = true;
    else if (lower === "space") out.key = " ";
    else if (part !== "") out.key = normKey(part);
    else if (i === parts.length - 1 && i > 0 && parts[i - 1] === "")
      out.key = "+";
  }
  return out.key === "" ? null : out;
}

/** A chord read from an object: it needs a text `key`. */
export function chordFromValue(value: unknown): KeyChord | null {
  if (typeof value === "string") return parseChord(value);
  if (typeof value !== "object" || value === null || Array.isArray(value))
    return null;
  const v = value as Record<string, unknown>;
  if (typeof v.key !== "string" || v.key === "") return null;
  return chord(v.key, {
    mod: v.mod === true,
    shift: v.shift === true,
    alt: v.alt === true,
  });
}

/** "Ctrl+Alt+Shift+K"; "Cmd" instead of "Ctrl" on a Mac. */
export function chordText(c: KeyChord, mac = false): string {
  const parts: string[] = [];
  if (c.mod) parts.push(mac ? "Cmd" : "Ctrl");
  if (c.alt) parts.push("Alt");
  if (c.shift) parts.push("Shift");
  parts.push(
    c.key === " " ? "Space" : c.key.length === 1 ? c.key.toUpperCase() : c.key,
  );
  return parts.join("+");
}

export const sameChord = (a: KeyChord, b: KeyChord): boolean =>
  a.key.toLowerCase() === b.key.toLowerCase() &&
  a.mod === b.mod &&
  a.shift === b.shift &&
  a.alt === b.alt;

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export const chordOfEvent = (e: KeyLike): KeyChord =>
  chord(e.key, {
    mod: e.ctrlKey || e.metaKey,
    shift: e.shiftKey,
    alt: e.altKey,
  });
