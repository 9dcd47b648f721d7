/** What the pages take from their surroundings, injected so tests control it. */

/** Per-user key/value storage; reads of an unreadable value give null, writes never throw. */
export interface KeyValueStore {
  get(key: string): string | null;
  set(key: string, value: string): void;
  remove(key: string): void;
}

export type TimerId = unknown;

export interface Clock {
  now(): number;
  setTimeout(fn: () => void, ms: number): TimerId;
  clearTimeout(id: TimerId): void;
  setInterval(fn: () => void, ms: number): TimerId;
  clearInterval(id: TimerId): void;
}

export interface MediaQueries {
  matches(query: string): boolean;
  /** Calls `listener` whenever the query's answer changes; returns the stop function. */
  subscribe(query: string, listener: () => void): () => void;
}

/** Writing text to the system clipboard; a refusal rejects. */
export interface Clipboard {
  writeText(text: string): Promise<void>;
}

export interface Env {
  storage: KeyValueStore;
  clipboard: Clipboard;
  clock: Clock;
  random: () => number;
  media: MediaQueries;
  /** The system's preferred languages, best first. */
  languages: () => readonly string[];
}

/** Storage that forgets everything: for tests, and when the page has none. */
export function memoryStore(
  seed: Record<string, string> = {},
): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(seed));
  return {
    data,
    get: (key) => data.get(key) ?? null,
    set: (key, value) => void data.set(key, value),
    remove: (key) => void data.delete(key),
  };
}

/** Media queries that never match: for tests and surroundings without them. */
export const noMedia: MediaQueries = {
  matches: () => false,
  subscribe: () => () => {},
};

/** A clipboard that keeps what was written: for tests, and when the page has none. */
export function memoryClipboard(): Clipboard & { texts: string[] } {
  const texts: string[] = [];
  return {
    texts,
    writeText: async (text) => void texts.push(text),
  };
}
