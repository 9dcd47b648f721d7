/**
 * Reads a timestamp text: all digits are milliseconds since 1970, anything
 * else is read as a date. Unreadable or empty text gives null.
 */
export function parseTimestamp(text: string): number | null {
  const s = text.trim();
  if (s === "") return null;
  if (/^\d+$/.test(s)) return Number(s);
  const ms = Date.parse(s);
  return Number.isNaN(ms) ? null : ms;
}

/** The shared rule for ordering and unread counts: unreadable text counts as 0. */
export const timestampMillis = (text: string): number =>
  parseTimestamp(text) ?? 0;
