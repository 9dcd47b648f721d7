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
