import {
  startTransition,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { useExternal } from "../kit/store";
import { useEffectOn } from "../kit/effectOn";
import type { Settings } from "../../base/settings/record";
import type { Clock, TimerId } from "../../base/env";
import type { MessageInfo, UserProfile } from "../../platform/host/records";
import { useI18n, useServices } from "../context";
import { ErrorText, IconButton } from "../kit/basics";
import { Icon } from "../kit/icons";
import { Composer, type ComposerHandle } from "./Composer";
import { type Author, ComposerFocus, type MessageLook } from "./MessageItem";
import { MessageList, type MessageListProps } from "./MessageList";
import type { ChatPort, ChatState } from "./port";
import { SearchBar } from "./SearchBar";
import { useKeybindHandlers } from "../keybinds/context";
import { Name } from "../kit/identity";
import { ErrorBoundary } from "../kit/ErrorBoundary";

const REDRAW_MS = 60_000;
/**
 * A drawing of arrivals waits for the frame that shows the one before, but
 * no longer than this: a window the system does not draw (hidden, or on
 * another desktop) draws no frames, and its log still follows.
 */
const ARRIVALS_FRAME_MAX_MS = 100;

/** The page clock's time, redrawn every minute for relative times and day labels. */
function useMinute(): number {
  const { clock } = useServices().env;
  const [now, setNow] = useState(() => clock.now());
  useEffect(() => {
    const id = clock.setInterval(() => setNow(clock.now()), REDRAW_MS);
    return () => clock.clearInterval(id);
  }, [clock]);
  return now;
}

type Shown = Pick<ChatState, "channelId" | "messages">;

const sameBesidesMessages = (a: ChatState, b: ChatState) =>
  (Object.keys(b) as (keyof ChatState)[]).every(
    (key) => key === "messages" || a[key] === b[key],
  );

/**
 * The chat's state for everything the view draws but the log: a batch of
 * messages leaves it as it was, so the view is not drawn again for one
 * (the log follows the messages itself, see `useLogMessages`).
 */
function useChatState(chat: ChatPort): ChatState {
  const last = useRef<ChatState | null>(null);
  const read = useCallback(() => {
    const next = chat.getState();
    const before = last.current;
    if (before && sameBesidesMessages(before, next)) return before;
    last.current = next;
    return next;
  }, [chat]);
  return useExternal(chat.subscribe, read);
}

/**
 * The messages the log draws. Messages that arrive are drawn in the
 * background, where a key goes first; the next batch is drawn once the
 * frame that shows the one before has been drawn, so a steady stream
 * neither keeps starting the drawing over nor waits longer than a frame or
 * two. A channel just opened is drawn at once.
 */
function useLogMessages(chat: ChatPort, channelId: string | null) {
  const { clock } = useServices().env;
  const [shown, setShown] = useState<Shown>(() => chat.getState());
  const onScreen = useRef<Shown>(shown);
  // The messages being drawn, until they are on screen, and whether they
  // are arrivals.
  const drawing = useRef<Shown | null>(null);
  const drawingArrivals = useRef(false);
  // The wait for the frame that shows the last drawing of arrivals, and
  // whether arrivals wait for it.
  const framed = useRef<(() => void) | null>(null);
  const arrivalsWait = useRef(false);

  const drawLatest = useCallback(() => {
    // While a drawing is under way, or arrivals wait for the frame of the
    // one before, what changed meanwhile waits for it, unread: the list of
    // a busy channel's messages is made only when asked for, and asking at
    // every batch would copy it at every batch.
    if (drawing.current || arrivalsWait.current) return;
    const { channelId, messages } = chat.getState();
    const now = onScreen.current;
    if (now.channelId === channelId && now.messages === messages) return;
    const next = { channelId, messages };
    // Only arrivals wait for a frame: an edit, a reaction or a removal is
    // drawn at once (with the arrivals, when some are waiting already).
    if (messages.length > now.messages.length) {
      if (framed.current !== null) {
        arrivalsWait.current = true;
        return;
      }
      drawing.current = next;
      drawingArrivals.current = true;
      startTransition(() => setShown(next));
    } else {
      drawing.current = next;
      drawingArrivals.current = false;
      setShown(next);
    }
  }, [chat]);

  useEffect(() => chat.subscribe(drawLatest), [chat, drawLatest]);
  useEffect(
    () => () => {
      framed.current?.();
      framed.current = null;
      arrivalsWait.current = false;
    },
    [clock],
  );
  useEffect(() => {
    onScreen.current = shown;
    if (drawing.current === shown) {
      drawing.current = null;
      if (drawingArrivals.current) {
        drawingArrivals.current = false;
        framed.current?.();
        const shownNow = () => {
          if (framed.current !== stop) return;
          stop();
          framed.current = null;
          arrivalsWait.current = false;
          drawLatest();
        };
        const frame = afterFrame(clock, shownNow);
        const timer = clock.setTimeout(shownNow, ARRIVALS_FRAME_MAX_MS);
        const stop = () => {
          frame();
          clock.clearTimeout(timer);
        };
        framed.current = stop;
        return;
      }
    }
    drawLatest();
  }, [shown, drawLatest, clock]);

  return shown.channelId === channelId && shown.messages.length > 0
    ? shown.messages
    : chat.getState().messages;
}

/**
 * Calls `then` once the next frame has been drawn (a task queued from the
 * frame's callback runs after its styling, layout and painting); a page
 * that draws no frames never calls it. Returns the cancel.
 */
function afterFrame(clock: Clock, then: () => void): () => void {
  if (typeof requestAnimationFrame !== "function") return () => {};
  let timer: TimerId | null = null;
  const frame = requestAnimationFrame(() => {
    timer = clock.setTimeout(then, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== null) clock.clearTimeout(timer);
  };
}

export interface ChatViewProps {
  chat: ChatPort;
  channelId: string;
  channelName: string;
  settings: Settings;
  profile: UserProfile | null;
  /** The user's avatar picture as a data URL, when there is one. */
  selfImage: string | null;
  nameOfChannel(channelId: string): string | null;
  onOpenChannel(channelId: string): void;
  memberNames?: readonly string[];
  /** On a community server: the signed-in account and the members' names. */
  people?: { selfId: string; nameOf(userId: string): string };
  /** The line naming who else is typing here, when someone is. */
  typingText?: string | null;
  /** Told of the composer's text for typing notices (null: stopped). */
  onTyping?(text: string | null): void;
  /** A mention to put into the composer; a new nonce inserts it again. */
  mention?: { name: string; nonce: number } | null;
}

export function ChatView(p: ChatViewProps) {
  const state = useChatState(p.chat);
  const { locale, t } = useI18n();
  const now = useMinute();
  const [searchOpen, setSearchOpen] = useState(false);
  const searchBox = useRef<HTMLInputElement>(null);
  const composer = useRef<ComposerHandle>(null);
  const s = p.settings;
  const selfId = p.people ? p.people.selfId : (p.profile?.id ?? null);
  const searching = state.search !== null;

  // Stable while what it reads stays, so the rows need not be drawn again.
  const { people, profile, selfImage } = p;
  const authorOf = useCallback(
    (id: string): Author =>
      id === selfId && profile
        ? {
            name: people?.nameOf(id) ?? profile.displayName,
            colour: profile.avatarColor,
            image: selfImage,
          }
        : {
            name: people?.nameOf(id) ?? t("common.unknownMember"),
            colour: null,
            image: null,
          },
    [selfId, profile, people, selfImage, t],
  );

  // A channel switch leaves search and puts the focus in the composer.
  useEffect(() => {
    setSearchOpen(false);
    composer.current?.focus();
  }, [p.channelId]);

  useEffect(() => {
    if (searchOpen) searchBox.current?.focus();
  }, [searchOpen]);

  useEffectOn([p.mention?.nonce], () => {
    if (p.mention) composer.current?.insertMention(p.mention.name);
  });

  // The search opens on the user's "focus-search" chord, whatever it is
  // bound to; the chat takes it before the page-wide handler does.
  useKeybindHandlers(
    {
      "focus-search": () => {
        setSearchOpen(true);
        searchBox.current?.focus();
      },
    },
    [],
    { target: document },
  );

  // Every row reads it from the context: a new function at each render
  // would draw every row again for each batch of messages.
  const focusComposer = useCallback(() => composer.current?.focus(), []);

  const closeSearch = () => {
    setSearchOpen(false);
    void p.chat.leaveSearch();
  };

  const highlight = state.search?.query ?? null;
  const look: MessageLook = useMemo(
    () => ({
      markdown: s.showMarkdown,
      selfName: profile?.displayName ?? null,
      emojiSize: s.emojiSize,
      highlight,
      showTimestamps: s.showTimestamps,
      timestampStyle: s.timestampStyle,
      showAvatars: s.showChatAvatars,
      now,
      locale,
    }),
    [
      s.showMarkdown,
      profile?.displayName,
      s.emojiSize,
      highlight,
      s.showTimestamps,
      s.timestampStyle,
      s.showChatAvatars,
      now,
      locale,
    ],
  );

  const channelLink = (m: MessageInfo) => ({
    name: p.nameOfChannel(m.channelId) ?? m.channelId,
    open: () => {
      setSearchOpen(false);
      p.onOpenChannel(m.channelId);
    },
  });

  return (
    <ComposerFocus.Provider value={focusComposer}>
      <section
        className="cv-chat"
        aria-label={`# ${p.channelName}`}
        data-testid="chat-view"
      >
        <div className="cv-chat-bar">
          <h2 className="cv-chat-title">
            # <Name>{p.channelName}</Name>
          </h2>
          {!searchOpen && (
            <IconButton
              label={t("chat.searchMessages")}
              title={t("chat.searchMessagesKey")}
              onClick={() => setSearchOpen(true)}
              testId="open-search"
            >
              <Icon name="search" />
            </IconButton>
          )}
        </div>
        {searchOpen && (
          <SearchBar
            ref={searchBox}
            onSearch={(r) => void p.chat.search(r)}
            onClose={closeSearch}
          />
        )}
        {state.search && (
          <p
            className="cv-muted cv-search-summary"
            role="status"
            data-testid="search-summary"
          >
            {t(
              state.search.query.trim()
                ? "chat.searchSummaryFor"
                : "chat.searchSummary",
              {
                n: state.search.results.length,
                query: state.search.query.trim(),
              },
            )}
          </p>
        )}
        <ErrorBoundary
          area="chat-log"
          resetKeys={[p.channelId, state.search !== null]}
        >
          <ChatLog
            channelId={p.channelId}
            shownChannelId={state.channelId}
            results={state.search?.results ?? null}
            hasMore={state.hasMore}
            searching={searching}
            grouping={s.groupMessages}
            lastSeenId={state.lastSeenId}
            selfId={selfId}
            look={look}
            chat={p.chat}
            recent={state.recentReactions}
            reducedMotion={s.reducedMotion}
            authorOf={authorOf}
            channelLink={state.search ? channelLink : undefined}
          />
        </ErrorBoundary>
        <p
          className="cv-muted cv-small cv-typing"
          role="status"
          data-testid="typing-line"
        >
          {p.typingText ?? ""}
        </p>
        <Composer
          ref={composer}
          onTyping={p.onTyping}
          chat={p.chat}
          state={state}
          channelId={p.channelId}
          channelName={p.channelName}
          sendOnEnter={s.sendOnEnter}
          spellCheck={s.spellCheck}
          memberNames={p.memberNames ?? []}
          authorName={(id) => authorOf(id).name}
        />
        <ErrorText testId="chat-error">
          {state.error === null ? null : chatErrorText(state.error, t)}
        </ErrorText>
      </section>
    </ComposerFocus.Provider>
  );
}

type ChatLogProps = Omit<MessageListProps, "messages"> & {
  channelId: string;
  /** The channel the chat's state is of. */
  shownChannelId: string | null;
  /** The search's results, drawn instead of the log while searching. */
  results: MessageInfo[] | null;
};

/**
 * The log, with the messages it has drawn as its own state: a batch of
 * arrivals draws the log, not the chat view around it (the composer among
 * it), so a key typed meanwhile has less to wait behind.
 */
function ChatLog({
  channelId,
  shownChannelId,
  results,
  ...rest
}: ChatLogProps) {
  const logged = useLogMessages(rest.chat, shownChannelId);
  return <MessageList key={channelId} messages={results ?? logged} {...rest} />;
}

/** Host refusals that read as a system's words get a sentence of ours. */
function chatErrorText(
  error: string,
  t: (key: string, values?: Record<string, unknown>) => string,
): string {
  if (/no application is registered/i.test(error))
    return t("chat.error.noOpener");
  return error;
}
