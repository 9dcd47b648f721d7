import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { type Root, createRoot } from "react-dom/client";
import { appearanceFor } from "../base/appearance/appearance";
import type { Settings } from "../base/settings/record";
import { applyAppearanceTo } from "../platform/document";
import { ServicesProvider } from "../ui/context";
import { Keybinds } from "../base/keybinds/keybinds";
import { KeybindsContext } from "../ui/keybinds/context";
import { AppRoot } from "./AppRoot";
import { type PageStart, pageServices } from "./pageServices";
import { RootStore } from "./root/store";
import { ServerLink } from "./server/link";
import { Inbox, paced } from "../base/server/inbox";
import { isLive } from "./server/shell";
import { chatView } from "./lazySections";
import { LOCAL_LAST_CHANNEL_KEY } from "./root/navigationStore";
import type { RawStorage } from "../base/server/address";
import { FIRST_FRAME_SHOWN } from "../platform/firstFrameGate";
import {
  makeLive,
  releaseFrameInput,
  shownFrame,
  takeOver,
  typeIntoComposer,
} from "./frameTakeover";
import { afterNextPaint } from "./afterPaint";
import { afterStart, holdStart } from "./afterStart";
import { traceStartup } from "../platform/startupTrace";
import {
  type ReturningFrame,
  drawnAsMarkup,
  recordingEnv,
  takeFirstCommit,
} from "./returningFrame";

const PREFERS_LIGHT = "(prefers-color-scheme: light)";

/** Mounts the main window's surface with its store and server link. */
export function startMain(given: PageStart): { root: Root; store: RootStore } {
  // Where the host's calls are logged, what the first screen reads of its
  // surroundings is recorded too, so that screen can be kept for the next
  // start with everything it was drawn from.
  const recording = given.calls ? recordingEnv(given.env) : undefined;
  const p = recording ? { ...given, env: recording.env } : given;
  const { html, translator, streamer, services } = pageServices(p);
  let current: Settings | null = null;
  const apply = (settings: Settings) => {
    current = settings;
    translator.setLocale(settings.locale);
    applyAppearanceTo(
      html,
      appearanceFor(settings, p.env.media.matches(PREFERS_LIGHT)),
    );
    streamer.set(settings.streamerMode);
  };
  p.env.media.subscribe(PREFERS_LIGHT, () => current && apply(current));
  const win = p.document.defaultView;
  const windowStorage = () => win?.localStorage ?? null;
  const link = serverLinkFor(
    p,
    recording ? recording.raw(windowStorage) : windowStorage,
  );
  const store = new RootStore({
    host: p.host,
    clock: p.env.clock,
    storage: p.env.storage,
    effects: { apply },
    setTitle: p.setTitle,
    serverChat: () => isLive(link?.getState().connection?.state),
  });
  const keybinds = new Keybinds(p.env.storage);
  const tree = (
    <StrictMode>
      <ServicesProvider value={services}>
        <KeybindsContext.Provider value={keybinds}>
          <AppRoot store={store} isDesktop={p.host.isDesktop} link={link} />
        </KeybindsContext.Provider>
      </ServicesProvider>
    </StrictMode>
  );
  const framed = p.document.documentElement.hasAttribute(FIRST_FRAME_SHOWN);
  // The frame the HTML brought is taken over, not drawn again: a window
  // drawn anew is repainted whole, which holds up the first key pressed at
  // it by tens of milliseconds.
  const frame = framed ? shownFrame(p.document, p.mount) : null;
  let mounted: Root | null = frame ? null : createRoot(p.mount);
  let drawnAnew = false;
  // What the user typed while the frame showed, for the live composer.
  let typed = "";
  const render = () => {
    if (mounted) {
      // A frame shown but not found in the mount is drawn over like none.
      typed = releaseFrameInput(p.document);
      mounted.render(tree);
    } else if (frame) {
      typed = makeLive(frame);
      mounted = takeOver(frame, tree, () => (drawnAnew = true));
    }
  };
  const root: Root = {
    render: (children) => mounted?.render(children),
    unmount: () => mounted?.unmount(),
  };
  // The link fetches the connection's code (and the chat view with it) as
  // it starts, nothing the first screen draws: it starts once the live
  // page's first screen has been painted, so that screen is not held back
  // by it, and a returning user's community follows as soon as it can.
  const started = holdStart();
  let committed = () => {};
  const firstCommit = new Promise<void>((resolve) => (committed = resolve));
  void firstCommit.then(() =>
    afterNextPaint(win, () => {
      const begun = link ? link.start() : chatView.load().then(() => {});
      // What waits for the start (the overlay's page) comes a frame
      // after the link has its code and has built its connection.
      void begun.catch(() => {}).then(() => afterNextPaint(win, started));
    }),
  );
  // The first load starts now, not once the first commit's effects run.
  const loaded = store.start();
  // A local user's last channel opens at start: its chat view's code comes
  // in beside the first load, so the first commit draws the channel whole
  // rather than an empty pane that fills a moment later.
  if (p.env.storage.get(LOCAL_LAST_CHANNEL_KEY))
    chatView.load().catch(() => {});
  const ready = loaded.then(() => {
    traceStartup("first load answered");
    if (store.nav.getState().activeChannelId === null) return;
    return chatView.load().then(() => {});
  });
  let load: "waiting" | "answered" | "failed" = "waiting";
  void ready.then(
    () => (load = "answered"),
    () => (load = "failed"),
  );
  let rendered = false;
  // The number of host calls made before the first commit.
  let drawnAt = 0;
  const once = () => {
    if (rendered) return;
    rendered = true;
    clearTimeout(latest);
    // Committed in this task, its effects with it: the keys are bound as
    // the screen shows, not after whatever else the start has queued
    // meanwhile, and the link waits for the frame after this screen rather
    // than for one React may draw before it.
    drawnAt = p.calls?.count() ?? 0;
    flushSync(render);
    traceStartup("first render committed");
    typeIntoComposer(p.document, typed);
    // A start whose frame the page took over drew what that frame holds:
    // nothing new to keep. Otherwise (no frame, or one the page drew anew)
    // the screen the host's answers make is kept for the next start.
    const keeps = !framed || drawnAnew;
    if (!keeps || !recording || !p.calls) {
      recording?.reads.stop();
      p.calls?.close();
      committed();
      return;
    }
    const drawn = frame ?? p.mount;
    if (load !== "waiting") return keep(drawn);
    // Drawn before the answers were in (a busy machine): the screen they
    // make is kept once they are, as the next start's first commit, which
    // waits longer for them over the frame, draws it. What the page reads
    // until then is recorded with it, and the link waits for it, so that
    // nothing the link brings is drawn into that screen.
    const late = setTimeout(() => keep(drawn), FRAME_HELD_MS);
    const settled = () => {
      clearTimeout(late);
      keep(drawn);
    };
    void ready.then(settled, settled);
  };
  let kept = false;
  const keep = (drawn: HTMLElement) => {
    if (kept || !recording || !p.calls) return;
    kept = true;
    // What the answers changed is committed before the screen is taken.
    if (load === "answered") flushSync(() => {});
    const taken =
      load === "answered"
        ? takeFirstCommit(p.document, drawn, recording.reads, p.calls, drawnAt)
        : load === "failed"
          ? "the first load failed"
          : "drawn before the first load";
    recording.reads.stop();
    p.calls.close();
    committed();
    afterNextPaint(win, () => {
      traceStartup("first render painted");
      keepFrame(p, taken, drawn);
    });
  };
  // The host's first answers were asked for before this code was fetched
  // and are nearly always in by now: the first commit draws the screen they
  // make, instead of the screen before them and then, a frame later, that
  // screen again. Where the frame the HTML brought shows (the settled screen
  // of a fresh start) the page waits for them longer, so the window never
  // steps back to the screen before the host has answered; a load that
  // drags on (a workspace the host cannot read is tried again for a while)
  // no longer waits. Without a frame the window shows nothing yet, so a
  // slow answer waits only a moment.
  const latest = setTimeout(once, framed ? FRAME_HELD_MS : LOAD_HELD_MS);
  void ready.then(once, once);
  return { root, store };
}

/**
 * Hands the host the first screen to keep for the next start, or has it
 * drop the one it keeps, once this start is done. Checked as drawn: the
 * page may have scrolled a list since, which the markup does not say.
 */
function keepFrame(
  p: PageStart,
  taken: ReturningFrame | string,
  drawn: HTMLElement,
): void {
  const frame =
    typeof taken === "string"
      ? taken
      : drawnAsMarkup(drawn)
        ? taken
        : "scrolled as drawn";
  void afterStart().then(() => {
    traceStartup(
      typeof frame === "string"
        ? `first screen not kept: ${frame}`
        : "first screen kept",
    );
    p.host
      .invoke("keep_first_frame", {
        frame: typeof frame === "string" ? null : frame,
      })
      // The next start then simply has no frame to show.
      .catch((error: unknown) =>
        traceStartup(`first screen refused: ${String(error)}`),
      );
  });
}

/**
 * The longest the first frame waits for the first load: its answers are
 * nearly always in at once, but on a busy machine a frame taken over before
 * them steps back to the screen before them and is drawn anew. Also the
 * longest a start drawn before them waits for them to keep its screen.
 */
const FRAME_HELD_MS = 3000;

/** The longest a start without the frame waits for the first load. */
const LOAD_HELD_MS = 60;

/** The community server link of the main window, over the page's own network access. */
function serverLinkFor(
  p: PageStart,
  rawStorage: () => RawStorage | null,
): ServerLink | undefined {
  const win = p.document.defaultView;
  if (!win || typeof win.WebSocket !== "function") return undefined;
  return new ServerLink({
    host: p.host,
    storage: p.env.storage,
    rawStorage,
    clock: p.env.clock,
    random: p.env.random,
    userAgent: win.navigator.userAgent,
    fetch: (input, init) => win.fetch(input, init),
    WebSocket: win.WebSocket,
    frame: beforeNextFrame(win),
    deliver: inboxOf(win),
  });
}

/**
 * Server frames are applied in short slices, each its own task, so input
 * waiting behind a burst of them is handled between two slices.
 */
function inboxOf(win: Window): ((work: () => void) => void) | undefined {
  const Channel = (win as Window & typeof globalThis).MessageChannel;
  if (typeof Channel !== "function") return undefined;
  const channel = new Channel();
  const posted: (() => void)[] = [];
  channel.port1.onmessage = () => posted.shift()?.();
  const inbox = new Inbox({
    now: () => win.performance.now(),
    post: (fn) => {
      posted.push(fn);
      channel.port2.postMessage(null);
    },
  });
  return (work) => inbox.push(work);
}

/** A hidden window draws no frames, so a timer answers when no frame comes. */
const NO_FRAME_MS = 100;

function beforeNextFrame(win: Window): ((fn: () => void) => void) | undefined {
  if (typeof win.requestAnimationFrame !== "function") return undefined;
  return paced({
    now: () => win.performance.now(),
    soon: (fn) => queueMicrotask(fn),
    frame: (fn) => {
      let done = false;
      const once = () => {
        if (done) return;
        done = true;
        win.clearTimeout(timer);
        fn();
      };
      const timer = win.setTimeout(once, NO_FRAME_MS);
      win.requestAnimationFrame(once);
    },
  });
}
