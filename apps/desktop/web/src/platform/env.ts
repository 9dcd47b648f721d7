import type {
  Clipboard,
  Clock,
  Env,
  KeyValueStore,
  MediaQueries,
} from "../base/env";
import { memoryClipboard, memoryStore } from "../base/env";

/** Local storage with every access guarded: failures count as an empty value. */
export function guardedStorage(
  get: () => Storage | null | undefined,
): KeyValueStore {
  const storage = (() => {
    try {
      return get() ?? null;
    } catch {
      return null;
    }
  })();
  if (!storage) return memoryStore();
  return {
    get(key) {
      try {
        return storage.getItem(key);
      } catch {
        return null;
      }
    },
    set(key, value) {
      try {
        storage.setItem(key, value);
      } catch {
        /* full or refused: the value is simply not kept */
      }
    },
    remove(key) {
      try {
        storage.removeItem(key);
      } catch {
        /* ignored like a failed write */
      }
    },
  };
}

export function windowMedia(win: Window): MediaQueries {
  return {
    matches: (query) => {
      try {
        return win.matchMedia(query).matches;
      } catch {
        return false;
      }
    },
    subscribe: (query, listener) => {
      try {
        const list = win.matchMedia(query);
        list.addEventListener("change", listener);
        return () => list.removeEventListener("change", listener);
      } catch {
        return () => {};
      }
    },
  };
}

export function windowClock(win: Window): Clock {
  return {
    now: () => Date.now(),
    setTimeout: (fn, ms) => win.setTimeout(fn, ms),
    clearTimeout: (id) => win.clearTimeout(id as number),
    setInterval: (fn, ms) => win.setInterval(fn, ms),
    clearInterval: (id) => win.clearInterval(id as number),
  };
}

export function windowClipboard(win: Window): Clipboard {
  const clipboard = win.navigator.clipboard;
  if (!clipboard) return memoryClipboard();
  return { writeText: (text) => clipboard.writeText(text) };
}

/** The page's real surroundings; only the page start calls this. */
export function windowEnv(win: Window): Env {
  return {
    storage: guardedStorage(() => win.localStorage),
    clipboard: windowClipboard(win),
    clock: windowClock(win),
    random: () => Math.random(),
    media: windowMedia(win),
    languages: () => {
      const nav = win.navigator;
      if (nav.languages?.length) return nav.languages;
      return nav.language ? [nav.language] : ["en"];
    },
  };
}
