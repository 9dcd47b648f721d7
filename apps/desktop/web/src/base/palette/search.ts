import { isSubsequence, queryWords, type Translate } from "./registry";

export const SEARCH_KINDS = [
  "person",
  "channel",
  "operation",
  "unit",
  "mission",
  "order",
  "request",
  "item",
  "location",
  "logRequest",
  "transfer",
  "qualification",
  "knowledge",
  "setting",
  "message",
] as const;
export type SearchKind = (typeof SEARCH_KINDS)[number];

/** Where opening a hit goes; the root carries it out. */
export type HitAction =
  | { kind: "openChannel"; channelId: string }
  | { kind: "openSettings"; categoryId: string }
  | { kind: "openSection"; section: string; tab?: string; id?: string }
  | { kind: "openProfile" }
  | { kind: "openKnowledge"; docId: string }
  | { kind: "none" };

export interface SearchHit {
  id: string;
  kind: SearchKind;
  title: string;
  subtitle: string;
  freshness: string;
  score: number;
  action: HitAction;
}

/** A thing that can be found, with the texts its score is taken from. */
export interface SearchCandidate extends Omit<SearchHit, "score"> {
  texts: string[];
  /** For a source that matched the query itself: its score, used instead of the texts'. */
  fixedScore?: number;
}

const SEPARATORS = /[\s#\-_/·]/;

/** The score of texts for the query words; 0 when a word matches nothing. */
export function scoreTexts(words: string[], texts: string[]): number {
  const text = texts.filter(Boolean).join(" ").toLowerCase();
  let score = 0;
  for (const w of words) {
    if (text === w) score += 100;
    else if (text.startsWith(w)) score += 60;
    else {
      let at = text.indexOf(w);
      let after = false;
      while (at > 0) {
        if (SEPARATORS.test(text[at - 1])) {
          after = true;
          break;
        }
        at = text.indexOf(w, at + 1);
      }
      if (after) score += 40;
      else if (text.includes(w)) score += 25;
      else if (isSubsequence(w, text)) score += 8;
      else return 0;
    }
  }
  return score;
}

/**
 * Sources of searchable things by kind. The root registers people, channels
 * and settings; a feature that holds operations, logistics or knowledge
 * registers its own kind the same way.
 */
export type SearchSource = (t: Translate, query: string) => SearchCandidate[];
const sources = new Map<SearchKind, SearchSource>();

export function registerSearchSource(
  kind: SearchKind,
  source: SearchSource,
): () => void {
  sources.set(kind, source);
  return () => {
    if (sources.get(kind) === source) sources.delete(kind);
  };
}

const kindRank = (k: SearchKind) => SEARCH_KINDS.indexOf(k);

/** Scored hits of every source: at most 6 per kind, at most 48 in all. */
export function searchAll(
  query: string,
  t: Translate,
  from: ReadonlyMap<SearchKind, SearchSource> = sources,
): SearchHit[] {
  const words = queryWords(query);
  if (words.length === 0) return [];
  const all: SearchHit[] = [];
  for (const kind of SEARCH_KINDS) {
    const source = from.get(kind);
    if (!source) continue;
    let candidates: SearchCandidate[];
    try {
      candidates = source(t, query);
    } catch {
      continue;
    }
    const hits: SearchHit[] = [];
    for (const c of candidates) {
      const s = c.fixedScore ?? scoreTexts(words, c.texts);
      if (s === 0) continue;
      const { texts: _t, fixedScore, ...hit } = c;
      void _t;
      void fixedScore;
      hits.push({ ...hit, score: s });
    }
    hits.sort((a, b) => b.score - a.score);
    all.push(...hits.slice(0, 6));
  }
  all.sort((a, b) => b.score - a.score || kindRank(a.kind) - kindRank(b.kind));
  return all.slice(0, 48);
}

export interface FoundMessage {
  id: string;
  channelId: string;
  authorId: string;
  body: string;
  sentAt: string;
}

/** Server message results as hits: the first 12, bodies cut to 90 characters. */
export function messageHits(
  found: FoundMessage[],
  channelName: (id: string) => string,
  authorName: (id: string) => string,
  streamer: boolean,
  newMessage: string,
): SearchHit[] {
  return found.slice(0, 12).map((m) => {
    const chars = [...m.body];
    const body = chars.length > 90 ? `${chars.slice(0, 90).join("")}…` : m.body;
    return {
      id: `message:${m.id}`,
      kind: "message",
      title: streamer ? newMessage : body,
      subtitle: `# ${channelName(m.channelId)} · ${authorName(m.authorId)}`,
      freshness: m.sentAt,
      score: 20,
      action: { kind: "openChannel", channelId: m.channelId },
    };
  });
}

/** Whether a query is long enough to ask the server. */
export const wantsMessageSearch = (query: string) => query.trim().length >= 3;
