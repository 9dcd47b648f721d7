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
}

// A language name counts only on the opening line, so "```x```" is the code x.
const FENCE = /```(?:([A-Za-z0-9+-]+)?\n)?([\s\S]*?)```/g;
const INLINE_CODE = /`([^`]+)`/y;
const LINK = /https?:\/\/\S+/y;
const MENTION = /@([\p{L}\p{N}_-]+)/uy;
const BOLD = /\*\*(.+?)\*\*(?!\*)/sy;
const ITALIC = /\*([^*]+)\*/y;
const WORD_CHAR = /[\p{L}\p{N}_]/u;

/** The name a mention must carry to mean this display name: blanks removed, case ignored. */
export const mentionKey = (name: string): string =>
  name.replace(/\s+/g, "").toLowerCase();

export function isMentionOf(
  mentioned: string,
  displayName: string | null,
): boolean {
  if (!displayName) return false;
  const key = mentionKey(displayName);
  return key !== "" && mentioned.toLowerCase() === key;
}

function at(re: RegExp, text: string, i: number): RegExpExecArray | null {
  re.lastIndex = i;
  return re.exec(text);
}

function inline(text: string, o: BodyOptions): BodySpan[] {
  const out: BodySpan[] = [];
  let plain = "";
  const flush = () => {
    if (plain) out.push({ kind: "text", text: plain });
    plain = "";
  };
  let i = 0;
  while (i < text.length) {
    let m: RegExpExecArray | null;
    if (o.markdown && (m = at(INLINE_CODE, text, i))) {
      flush();
      out.push({ kind: "code", text: m[1]! });
      i += m[0].length;
      continue;
    }
    if ((m = at(LINK, text, i))) {
      // Closing punctuation after an address belongs to the sentence.
      const href = m[0].replace(/[.,!?)]+$/, "");
      if (/^https?:\/\/./.test(href)) {
        flush();
        out.push({ kind: "link", href });
        i += href.length;
        continue;
      }
    }
    // An "@" inside a word (an e-mail address) is not a mention.
    if (!WORD_CHAR.test(text[i - 1] ?? "") && (m = at(MENTION, text, i))) {
      flush();
      out.push({
        kind: "mention",
        name: m[1]!,
        self: isMentionOf(m[1]!, o.selfName),
      });
      i += m[0].length;
      continue;
    }
    if (o.markdown && (m = at(BOLD, text, i))) {
      flush();
      out.push({ kind: "bold", children: inline(m[1]!, o) });
      i += m[0].length;
      continue;
    }
    if (o.markdown && (m = at(ITALIC, text, i))) {
      flush();
      out.push({ kind: "italic", children: inline(m[1]!, o) });
      i += m[0].length;
      continue;
    }
    plain += text[i];
    i++;
  }
  flush();
  return out;
}

export function parseBody(body: string, o: BodyOptions): BodySpan[] {
  if (!o.markdown) return inline(body, o);
  const out: BodySpan[] = [];
  let last = 0;
  for (const m of body.matchAll(FENCE)) {
    out.push(...inline(body.slice(last, m.index), o));
    out.push({ kind: "block", lang: m[1] ?? "", code: m[2]! });
    last = m.index + m[0].length;
  }
  out.push(...inline(body.slice(last), o));
  return out;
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
