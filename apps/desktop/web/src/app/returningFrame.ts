import type { Env } from "../base/env";
import type { RawStorage } from "../base/server/address";
import type { CallLog } from "../platform/host/callLog";
import {
  FIRST_FRAME_SHOWN,
  type ReturningGate,
  localDay,
  valueDigest,
} from "../platform/firstFrameGate";

/**
 * A returning user's first frame: the markup of the main window's first
 * commit, kept by the host and put into the page's HTML at the next start
 * when everything it was drawn from still holds, so the window shows that
 * screen before the page's code has run. The host checks its own answers
 * (`calls`), the page's head script the rest (`gate`).
 */
export interface ReturningFrame {
  markup: string;
  look: {
    attributes: Record<string, string>;
    styles: Record<string, string>;
  };
  gate: ReturningGate;
  calls: { command: string; args: unknown; answer: unknown }[];
}

/**
 * The host's answers a first screen may be drawn from: reads the host can
 * give again at the next start to check that they have not changed. A
 * screen drawn from any other answer is not kept.
 */
const REPEATABLE = new Set([
  "get_settings_report",
  "get_settings",
  "get_workspace",
  "get_profile",
  "get_channel_summaries",
  "get_messages",
]);

/**
 * Calls whose answer the page draws nothing from: the zoom the settings ask
 * of the window, and the read mark of the channel opened at start (the
 * badges come from the channel summaries asked for after it, which the host
 * checks).
 */
const DRAWS_NOTHING = new Set(["plugin:webview|set_webview_zoom", "mark_read"]);

/** What the page read of its surroundings while its first screen was drawn. */
export interface Reads {
  stored: Record<string, string | null>;
  media: Record<string, boolean>;
  walked: boolean;
  /** Stops recording; later reads drew nothing of the first screen. */
  stop(): void;
}

/**
 * `env`, with its stored values and media queries recorded as they are read;
 * `raw` does the same for code that reaches the window's storage itself.
 */
export function recordingEnv(env: Env): {
  env: Env;
  reads: Reads;
  raw: (get: () => RawStorage | null) => () => RawStorage | null;
} {
  let on = true;
  const reads: Reads = {
    stored: {},
    media: {},
    walked: false,
    stop: () => (on = false),
  };
  const read = (key: string, value: string | null) => {
    if (on && !(key in reads.stored)) reads.stored[key] = value;
    return value;
  };
  const walk = () => {
    if (on) reads.walked = true;
  };
  return {
    reads,
    env: {
      ...env,
      storage: {
        ...env.storage,
        get: (key) => read(key, env.storage.get(key)),
      },
      media: {
        ...env.media,
        matches(query) {
          const answer = env.media.matches(query);
          if (on && !(query in reads.media)) reads.media[query] = answer;
          return answer;
        },
      },
    },
    raw: (get) => () => {
      const storage = get();
      if (!storage) return storage;
      return {
        getItem: (key) => read(key, storage.getItem(key)),
        setItem: (key, value) => storage.setItem(key, value),
        removeItem: (key) => storage.removeItem(key),
        key: (index) => {
          walk();
          return storage.key(index);
        },
        get length() {
          walk();
          return storage.length;
        },
      };
    },
  };
}

/**
 * The markup of `mount` as the page can take it over where it stands: a
 * comment between two neighbouring texts keeps them two texts when the
 * markup is read back, as the page drew them.
 */
export function hydratableMarkup(mount: Element): string {
  const copy = mount.cloneNode(true) as Element;
  const doc = copy.ownerDocument;
  const walk = (node: Node) => {
    let before: Node | null = null;
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3 && before?.nodeType === 3)
        node.insertBefore(doc.createComment(" "), child);
      else if (child.nodeType === 1) walk(child);
      before = child;
    }
  };
  walk(copy);
  return copy.innerHTML;
}

/**
 * Takes the first commit's screen, right after it was committed, or says
 * why there is none to keep. A first commit drawn before the host's answers
 * were in is taken once they are, with `drawnAt` the number of calls logged
 * by that commit: the calls its screen's own effects made after it answer
 * nothing that screen draws (were it drawn after the answers, they would
 * still be on their way as it was taken), unless they are reads the host
 * can check again.
 */
export function takeFirstCommit(
  doc: Document,
  mount: HTMLElement,
  reads: Reads,
  calls: CallLog,
  drawnAt = Infinity,
): ReturningFrame | string {
  reads.stop();
  const logged = calls.close();
  const used = logged.filter(
    (c, i) =>
      c.settled &&
      !DRAWS_NOTHING.has(c.command) &&
      (i < drawnAt || REPEATABLE.has(c.command)),
  );
  const other = used.find((c) => !c.ok || !REPEATABLE.has(c.command));
  if (other) return `drawn from ${other.command}`;
  if (!used.length) return "drawn from no answer";
  const markup = hydratableMarkup(mount);
  // Drawn media and a canvas's pixels are not in the markup.
  if (/<(canvas|video|audio|iframe)\b/i.test(markup)) return "holds media";
  const win = doc.defaultView;
  const html = doc.documentElement;
  const attributes: Record<string, string> = {};
  for (const a of Array.from(html.attributes))
    if (a.name !== FIRST_FRAME_SHOWN) attributes[a.name] = a.value;
  const styles: Record<string, string> = {};
  for (const el of Array.from(doc.head.querySelectorAll("style[id]")))
    styles[el.id] = el.textContent ?? "";
  const now = new Date();
  return {
    markup,
    look: { attributes, styles },
    gate: {
      stored: Object.fromEntries(
        Object.entries(reads.stored).map(([k, v]) => [k, valueDigest(v)]),
      ),
      walked: reads.walked,
      media: reads.media,
      day: localDay(now),
      zone: now.getTimezoneOffset(),
      languages: [...(win?.navigator.languages ?? [])],
      width: win?.innerWidth ?? 0,
      height: win?.innerHeight ?? 0,
    },
    calls: used.map((c) => ({
      command: c.command,
      args: c.args,
      answer: c.answer,
    })),
  };
}

/**
 * Whether the screen as drawn still is what the markup says: a list
 * scrolled by the page (a chat log held at its end) is not, in markup, where
 * it shows.
 */
export function drawnAsMarkup(mount: HTMLElement): boolean {
  for (const el of Array.from(mount.querySelectorAll("*")))
    if (el.scrollTop !== 0 || el.scrollLeft !== 0) return false;
  return true;
}
