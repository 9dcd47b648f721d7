/** The composer's rules: limits, counter, placeholder, formatting and excerpts. */

export const BODY_LIMIT = 4000;
export const COUNTER_FROM = 3500;
/** The text box takes more than a message holds, so an over-long paste is not cut silently. */
export const BOX_LIMIT = 16000;
const WARN_REMAINING = 200;

const codePoints = (s: string) => Array.from(s);

/** A body's length as the limit counts it: code points after trimming. */
export const bodyLength = (body: string): number =>
  codePoints(body.trim()).length;

export interface Counter {
  text: string;
  tone: "normal" | "warning" | "danger";
}

/** The counter, shown from 3500 code points on. */
export function bodyCounter(body: string): Counter | null {
  const n = bodyLength(body);
  if (n < COUNTER_FROM) return null;
  const remaining = BODY_LIMIT - n;
  return {
    text: `${n}/${BODY_LIMIT}`,
    tone:
      remaining < 0
        ? "danger"
        : remaining <= WARN_REMAINING
          ? "warning"
          : "normal",
  };
}

/** A blank body goes with at least one attachment; otherwise it must be within the limit. */
export function canSend(body: string, attachmentCount: number): boolean {
  const n = bodyLength(body);
  if (n === 0) return attachmentCount > 0;
  return n <= BODY_LIMIT;
}

export type FormatKind = "bold" | "italic" | "code" | "link";

const WRAPS: Record<FormatKind, [string, string, string]> = {
  bold: ["**", "**", "bold"],
  italic: ["*", "*", "italic"],
  code: ["`", "`", "code"],
  link: ["[", "](url)", "text"],
};

/** Wraps the selection, or a placeholder word that is then selected. */
export function wrapSelection(
  text: string,
  start: number,
  end: number,
  kind: FormatKind,
): { text: string; start: number; end: number } {
  const [open, close, word] = WRAPS[kind];
  const inner = start === end ? word : text.slice(start, end);
  return {
    text: text.slice(0, start) + open + inner + close + text.slice(end),
    start: start + open.length,
    end: start + open.length + inner.length,
  };
}

/** White space collapsed, trimmed and cut to `max` characters with "…". */
export function excerpt(body: string, max: number): string {
  // Reads only as far as the excerpt needs, however long the body is.
  const chars: string[] = [];
  let gap = false;
  for (const ch of body) {
    if (/\s/.test(ch)) {
      gap = chars.length > 0;
      continue;
    }
    if (gap) chars.push(" ");
    gap = false;
    chars.push(ch);
    if (chars.length > max) break;
  }
  return chars.length <= max
    ? chars.join("")
    : chars.slice(0, max - 1).join("") + "…";
}

/** The line above search results. */
export function searchSummary(count: number, query: string): string {
  const head =
    count === 0 ? "No results" : `${count} result${count === 1 ? "" : "s"}`;
  const q = query.trim();
  return `${head}${q ? ` for “${q}”` : ""} — clear the box to return to the channel.`;
}
