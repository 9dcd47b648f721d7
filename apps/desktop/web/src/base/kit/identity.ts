const NAME_COLOURS = [
  "#e0567b",
  "#e08a35",
  "#d6b400",
  "#4caf50",
  "#35c9e0",
  "#3b82f6",
  "#8b5cf6",
  "#c74ede",
];
const GAME_COLOURS = [
  "#7a2e45",
  "#7a4a12",
  "#5a5310",
  "#2f5f27",
  "#185c66",
  "#1f3f86",
  "#4b2f86",
  "#6e2a75",
];

/** 32-bit unsigned h = h × 31 + code unit over the id. */
export function idHash(id: string): number {
  let h = 0;
  for (let i = 0; i < id.length; i++)
    h = (Math.imul(h, 31) + id.charCodeAt(i)) >>> 0;
  return h;
}

export const nameColour = (memberId: string): string =>
  NAME_COLOURS[idHash(memberId) % 8]!;
/**
 * A member's name as text takes the ink of the same hue from the theme, so
 * it stays readable on a light page as well as a dark one.
 */
export const nameInk = (memberId: string): string =>
  `var(--cv-name-${idHash(memberId) % 8})`;
export const gameColour = (gameId: string): string =>
  GAME_COLOURS[idHash(gameId) % 8]!;

const firstChars = (s: string, n: number) => Array.from(s).slice(0, n).join("");

/** Avatar initials: first letters of the first and last word, or the first two characters of one word. */
export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  if (words.length >= 2)
    return (
      firstChars(words[0]!, 1) + firstChars(words.at(-1)!, 1)
    ).toUpperCase();
  const word = words[0]!.replace(/^\p{L}+_/u, "") || words[0]!;
  return firstChars(word, 2).toUpperCase();
}

/** Game icon text: first letters of the first two words, else the first two characters. */
export function gameInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  if (words.length >= 2)
    return (firstChars(words[0]!, 1) + firstChars(words[1]!, 1)).toUpperCase();
  return firstChars(words[0]!, 2).toUpperCase();
}

/** A colour the avatar may use as is: "#" and six hex digits. */
export const isHexColour = (c: unknown): c is string =>
  typeof c === "string" && /^#[0-9a-fA-F]{6}$/.test(c);

/** The first of the values that is a plain "#rrggbb" colour, or null. */
export const firstHexColour = (...values: unknown[]): string | null =>
  values.find(isHexColour) ?? null;

export type PresenceState = "online" | "idle" | "away" | "offline";

export const onlineCount = (states: string[]): number =>
  states.filter((s) => s !== "offline").length;

/** The local identity card's initials: "?", one word's first letter, or first and last word's. */
export function cardInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  const first = firstChars(words[0]!, 1);
  return (
    words.length === 1 ? first : first + firstChars(words.at(-1)!, 1)
  ).toUpperCase();
}

/** At most `n` characters (code points), for fields whose limit counts characters. */
export const clipChars = (text: string, n: number): string =>
  Array.from(text).slice(0, n).join("");

/** More characters than any name field allows and than a window can show. */
const NAME_DRAWN_MAX = 512;

// Direction overrides, embeddings, isolates and marks, and characters that
// draw nothing: in a name they only serve to make it read as something else
// ("Wing" + U+202E + "evil" shows as "Winglive").
const HIDDEN_IN_NAMES =
  /[\u00ad\u061c\u115f\u1160\u180e\u200b-\u200f\u202a-\u202e\u2060-\u206f\u3164\ufeff\uffa0]/g;
const PICTOGRAPH = /\p{Extended_Pictographic}/u;

/**
 * A name as it is drawn: without bidirectional controls and invisible
 * characters, except the joiner inside an emoji sequence (a family emoji).
 * Long names are cut to a length no layout needs.
 */
export function shownName(name: string): string {
  let head = name;
  if (name.length > NAME_DRAWN_MAX) {
    const c = name.charCodeAt(NAME_DRAWN_MAX - 1);
    // Never half of a pair.
    head = name.slice(0, NAME_DRAWN_MAX - (c >= 0xd800 && c <= 0xdbff ? 1 : 0));
  }
  return head.replace(HIDDEN_IN_NAMES, (ch, at: number, all: string) =>
    ch === "\u200d" &&
    PICTOGRAPH.test(all.slice(Math.max(0, at - 4), at)) &&
    PICTOGRAPH.test(all.slice(at + 1, at + 3))
      ? ch
      : "",
  );
}

/**
 * A member as a screen names them: the display name, drawn as above, else
 * the neutral word the caller gives; an account id is never a name.
 */
export function memberShown(
  name: string | null | undefined,
  unknown: string,
): string {
  const drawn = name ? shownName(name) : "";
  return drawn.trim() ? drawn : unknown;
}
