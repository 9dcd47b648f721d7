/** A message body as the list draws it: code, links, mentions and emphasis. */

export type BodySpan =
  | { kind: "text"; text: string }
  | { kind: "code"; text: string }
  | { kind: "block"; lang: string; code: string }
  | { kind: "link"; href: string }
  | { kind: "mention"; name: string; self: boolean }
  | { kind: "bold"; children: BodySpan[] }
  | { kind: "italic"; children: BodySpan[] };

export interface BodyOptions {
  markdown: boolean;
  /** The user's display name, for highlighting mentions of them. */
  selfName: string | null;
  /** Counts the characters the reader looked at, so its cost can be checked. */
  work?: { steps: number };
}

/** The longest body a member can send, in code points. */
export const BODY_LIMIT = 4000;

const LANG = /[A-Za-z0-9+-]/;
const MENTION = /@([\p{L}\p{N}_-]+)/uy;
const WORD_CHAR = /[\p{L}\p{N}_]/u;
const LINK_TAIL = ".,!?)";
/** Emphasis inside emphasis goes this deep; deeper markers are shown as typed. */
const MAX_DEPTH = 8;

/**
 * The word a mention of this display name carries: the name without its white
 * space (and without anything else a mention cannot hold, such as an
 * apostrophe), so "Carl Okafor" is mentioned as "@CarlOkafor". The picker
 * inserts this word and matching compares against it, so a picked mention is
 * always found, and other clients' blank-free mentions still match.
 */
export const mentionWord = (name: string): string =>
  name.replace(/[^\p{L}\p{N}_-]+/gu, "");

/** The word a mention must carry to mean this display name, case ignored. */
export const mentionKey = (name: string): string =>
  mentionWord(name).toLowerCase();

export function isMentionOf(
  mentioned: string,
  displayName: string | null,
): boolean {
  if (!displayName) return false;
  const key = mentionKey(displayName);
  return key !== "" && mentioned.toLowerCase() === key;
}

const isSpace = (c: number) =>
  c === 32 ||
  (c >= 9 && c <= 13) ||
  (c > 127 && /\s/.test(String.fromCharCode(c)));

/**
 * One reading of a body. Every search starts where the last one of its kind
 * stopped or jumps through a table made in one pass, so the reading costs a
 * fixed amount per character however the markers are placed: a body pasted
 * full of stars, backticks or addresses cannot stall the window.
 */
class Reader {
  /** For each index, the first "**" at or after it that no third "*" follows. */
  private boldEnd: Int32Array | null = null;
  private readonly work: { steps: number };

  constructor(
    private readonly text: string,
    private readonly o: BodyOptions,
  ) {
    this.work = o.work ?? { steps: 0 };
  }

  private closingBold(from: number, end: number): number {
    const t = this.text;
    if (!this.boldEnd) {
      const table = new Int32Array(t.length + 1).fill(-1);
      for (let j = t.length - 2; j >= 0; j--)
        table[j] =
          t.charCodeAt(j) === 42 &&
          t.charCodeAt(j + 1) === 42 &&
          t.charCodeAt(j + 2) !== 42
            ? j
            : table[j + 1]!;
      this.work.steps += t.length;
      this.boldEnd = table;
    }
    const j = from < t.length ? this.boldEnd[from]! : -1;
    if (j >= 0 && j + 2 <= end) return j;
    // Inside emphasis the range ends where its own closing starts, so a "**"
    // right at that end closes too.
    if (end - 2 >= from && t.startsWith("**", end - 2)) return end - 2;
    return -1;
  }

  /** The index of `mark` in [from, end), or -1. */
  private find(mark: string, from: number, end: number): number {
    const at = this.text.indexOf(mark, from);
    const found = at >= 0 && at + mark.length <= end ? at : -1;
    this.work.steps += (found < 0 ? end : found) - from;
    return found;
  }

  /** The address starting at i, without the sentence's closing punctuation; null when there is none. */
  private link(i: number, end: number): string | null {
    const t = this.text;
    const head = t.startsWith("https://", i)
      ? 8
      : t.startsWith("http://", i)
        ? 7
        : 0;
    if (head === 0) return null;
    let j = i + head;
    while (j < end && !isSpace(t.charCodeAt(j))) j++;
    let k = j;
    while (k > i + head && LINK_TAIL.includes(t[k - 1]!)) k--;
    this.work.steps += j - i;
    return k > i + head ? t.slice(i, k) : null;
  }

  inline(start: number, end: number, depth: number, out: BodySpan[]): void {
    const t = this.text;
    const o = this.o;
    const md = o.markdown;
    let plain = start;
    const flush = (to: number) => {
      if (to > plain) out.push({ kind: "text", text: t.slice(plain, to) });
    };
    let i = start;
    while (i < end) {
      this.work.steps++;
      const c = t.charCodeAt(i);
      // A search for a closing "`" or "*" that finds none means there is no
      // later one in the range either, so each range is searched through once.
      if (md && c === 96) {
        const close = this.find("`", i + 1, end);
        if (close > i + 1) {
          flush(i);
          out.push({ kind: "code", text: t.slice(i + 1, close) });
          i = plain = close + 1;
          continue;
        }
      }
      if (c === 104) {
        const href = this.link(i, end);
        if (href) {
          flush(i);
          out.push({ kind: "link", href });
          i = plain = i + href.length;
          continue;
        }
      }
      // An "@" inside a word (an e-mail address) is not a mention.
      if (c === 64 && !WORD_CHAR.test(t[i - 1] ?? "")) {
        MENTION.lastIndex = i;
        const m = MENTION.exec(t);
        if (m && i + m[0].length <= end) {
          flush(i);
          out.push({
            kind: "mention",
            name: m[1]!,
            self: isMentionOf(m[1]!, o.selfName),
          });
          this.work.steps += m[0].length;
          i = plain = i + m[0].length;
          continue;
        }
      }
      if (md && c === 42 && depth < MAX_DEPTH) {
        if (t.charCodeAt(i + 1) === 42 && i + 1 < end) {
          const close = this.closingBold(i + 3, end);
          if (close >= 0) {
            flush(i);
            const children: BodySpan[] = [];
            this.inline(i + 2, close, depth + 1, children);
            out.push({ kind: "bold", children });
            i = plain = close + 2;
            continue;
          }
        }
        const close = this.find("*", i + 1, end);
        if (close > i + 1) {
          flush(i);
          const children: BodySpan[] = [];
          this.inline(i + 1, close, depth + 1, children);
          out.push({ kind: "italic", children });
          i = plain = close + 1;
          continue;
        }
      }
      i++;
    }
    flush(end);
  }

  /** Fenced blocks first; the text between them is read inline. */
  blocks(out: BodySpan[]): void {
    const t = this.text;
    let last = 0;
    let from = 0;
    for (;;) {
      const open = this.find("```", from, t.length);
      if (open < 0) break;
      // A language name counts only on the opening line, so "```x```" is the code x.
      let lang = "";
      let body = open + 3;
      let j = body;
      while (j < t.length && LANG.test(t[j]!)) j++;
      if (j > body && t[j] === "\n") {
        lang = t.slice(body, j);
        body = j + 1;
      } else if (j === body && t[j] === "\n") {
        body = j + 1;
      }
      this.work.steps += j - open;
      const close = this.find("```", body, t.length);
      // Without a closing fence here, no later opening has one either.
      if (close < 0) break;
      this.inline(last, open, 0, out);
      out.push({ kind: "block", lang, code: t.slice(body, close) });
      last = from = close + 3;
    }
    this.inline(last, t.length, 0, out);
  }
}

export function parseBody(body: string, o: BodyOptions): BodySpan[] {
  const out: BodySpan[] = [];
  const reader = new Reader(body, o);
  if (o.markdown) reader.blocks(out);
  else reader.inline(0, body.length, 0, out);
  return out;
}

/**
 * Where a body is cut for drawing: after `limit` code points, or its whole
 * length when it is not longer. Looks at no more than twice the limit.
 */
export function cutIndex(body: string, limit: number): number {
  if (body.length <= limit) return body.length;
  let i = 0;
  for (let n = 0; n < limit && i < body.length; n++) {
    const c = body.charCodeAt(i);
    i += c >= 0xd800 && c <= 0xdbff && i + 1 < body.length ? 2 : 1;
  }
  return i;
}

/** The code points of `body` from `from` on, counted without copying them. */
export function codePointsFrom(body: string, from: number): number {
  let n = 0;
  for (let i = from; i < body.length; i++) {
    const c = body.charCodeAt(i);
    if (c < 0xdc00 || c > 0xdfff || i === from) n++;
    else {
      const before = body.charCodeAt(i - 1);
      if (before < 0xd800 || before > 0xdbff) n++;
    }
  }
  return n;
}

/** Splits a text around every case-insensitive occurrence of the query. */
export function highlightParts(
  text: string,
  query: string,
): { text: string; hit: boolean }[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [{ text, hit: false }];
  const lower = text.toLowerCase();
  const parts: { text: string; hit: boolean }[] = [];
  let from = 0;
  // Lower-casing can change lengths outside ASCII; fall back to no highlight then.
  if (lower.length !== text.length) return [{ text, hit: false }];
  for (;;) {
    const found = lower.indexOf(q, from);
    if (found < 0) break;
    if (found > from) parts.push({ text: text.slice(from, found), hit: false });
    parts.push({ text: text.slice(found, found + q.length), hit: true });
    from = found + q.length;
  }
  if (from < text.length) parts.push({ text: text.slice(from), hit: false });
  return parts;
}

const flatten = (spans: BodySpan[]): string =>
  spans
    .map((s) =>
      s.kind === "text" || s.kind === "code"
        ? s.text
        : s.kind === "block"
          ? s.code
          : s.kind === "link"
            ? s.href
            : s.kind === "mention"
              ? `@${s.name}`
              : flatten(s.children),
    )
    .join("");

/**
 * A body as words for a one-line preview: the emphasis and code markers the
 * message list would draw are left out, as it reads them. Only the body's
 * start is read; a preview shows no more.
 */
export function plainText(body: string, upTo = 400): string {
  return flatten(
    parseBody(body.slice(0, cutIndex(body, upTo)), {
      markdown: true,
      selfName: null,
    }),
  );
}
