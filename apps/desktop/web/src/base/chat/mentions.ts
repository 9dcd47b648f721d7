/** Mentions typed in the composer: what is being typed and whom it may mean. */

import { mentionWord } from "./body";

export interface MentionQuery {
  /** Index of the "@". */
  start: number;
  /** What follows the "@" up to the caret. */
  typed: string;
}

const TYPING = /(?:^|\s)@([\p{L}\p{N}_-]*)$/u;
const OFFERED = 8;

/** The mention being typed just before the caret, at the start or after white space. */
export function mentionAt(text: string, caret: number): MentionQuery | null {
  const before = text.slice(0, caret);
  const m = TYPING.exec(before);
  if (!m) return null;
  const typed = m[1]!;
  return { start: caret - typed.length - 1, typed };
}

/** Up to eight names: those starting with the typed part first, then those containing it. */
export function mentionCandidates(
  names: readonly string[],
  typed: string,
): string[] {
  const unique = [...new Set(names)];
  const q = typed.toLowerCase();
  if (q === "") return unique.slice(0, OFFERED);
  const starts = unique.filter((n) => n.toLowerCase().startsWith(q));
  const contains = unique.filter(
    (n) => !starts.includes(n) && n.toLowerCase().includes(q),
  );
  return [...starts, ...contains].slice(0, OFFERED);
}

/** The mention of a name as the picker and a member card insert it: "@" + its word + " ". */
export const mentionOf = (name: string): string => `@${mentionWord(name)} `;

/** The mention of a name in place of the typed one; the caret goes after it. */
export function insertMention(
  text: string,
  caret: number,
  query: MentionQuery,
  name: string,
): { text: string; caret: number } {
  const inserted = mentionOf(name);
  return {
    text: text.slice(0, query.start) + inserted + text.slice(caret),
    caret: query.start + inserted.length,
  };
}
