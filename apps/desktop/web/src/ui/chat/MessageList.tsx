import {
  type FocusEvent,
  type KeyboardEvent,
  useCallback,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { MessageRows } from "../../base/chat/rows";
import { dayLabel } from "../../base/chat/time";
import type { MessageInfo } from "../../platform/host/records";
import { useI18n, useServices } from "../context";
import { useWindowed } from "../kit/windowed";
import { type Author, type MessageLook, MessageItem } from "./MessageItem";
import { ErrorBoundary } from "../kit/ErrorBoundary";
import type { ChatPort } from "./port";

const FOLLOW_WITHIN_PX = 80;
const HIGHLIGHT_MS = 1600;

export interface MessageListProps {
  messages: MessageInfo[];
  hasMore: boolean;
  searching: boolean;
  grouping: boolean;
  lastSeenId: string | null;
  selfId: string | null;
  look: MessageLook;
  chat: ChatPort;
  recent: readonly string[];
  reducedMotion: boolean;
  authorOf(id: string): Author;
  /** In search results, each message links to its channel. */
  channelLink?(
    message: MessageInfo,
  ): { name: string; open(): void } | undefined;
}

/**
 * The messages with their dividers. It follows new messages while the user is
 * near the bottom and offers a jump back otherwise.
 */
export function MessageList(p: MessageListProps) {
  const { clock } = useServices().env;
  const { t } = useI18n();
  // The day label names today and yesterday in English; the catalogue says them.
  const dayText = (label: string) =>
    label === "Today"
      ? t("chat.today")
      : label === "Yesterday"
        ? t("chat.yesterday")
        : label;
  const box = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const before = useRef<{ first: string | undefined; height: number } | null>(
    null,
  );
  const [away, setAway] = useState(false);
  // Whether the "New" divider is above what the list shows.
  const [unseenAbove, setUnseenAbove] = useState(false);
  const content = useRef<HTMLDivElement>(null);
  const [highlighted, setHighlighted] = useState<string | null>(null);
  // Roving focus: one message is the list's tab stop (the newest until the
  // user moves), and the arrow keys carry it through the log.
  const [current, setCurrent] = useState<string | null>(null);

  // The rows of the messages before the first one that changed are kept:
  // a batch into a busy channel lays out its own rows, not the channel's.
  const laying = useRef<MessageRows<MessageInfo> | null>(null);
  const laid = useMemo(
    () =>
      (laying.current ??= new MessageRows()).of(p.messages, {
        grouping: p.grouping,
        searching: p.searching,
        lastSeenId: p.lastSeenId,
        selfId: p.selfId,
      }),
    [p.messages, p.grouping, p.searching, p.lastSeenId, p.selfId],
  );
  const rows = laid.rows;
  // Looked for among the dividers: a scan of every row would cost each batch
  // the channel's length.
  const newAt = laid.dividers.find((row) => rows[row]?.kind === "new") ?? -1;
  const hasNew = newAt >= 0;
  const dividerOf = () =>
    box.current?.querySelector<HTMLElement>('[data-testid="new-divider"]') ??
    null;
  const checkUnseen = useCallback(() => {
    const el = box.current;
    const divider = el?.querySelector<HTMLElement>(
      '[data-testid="new-divider"]',
    );
    setUnseenAbove(
      !!el && !!divider && divider.offsetTop - el.offsetTop < el.scrollTop,
    );
  }, []);
  // Asked only for the replies drawn: indexing every message of a busy
  // channel on each batch would cost more than the batch.
  const byId = useMemo(() => {
    let index: Map<string, MessageInfo> | null = null;
    return (id: string) =>
      (index ??= new Map(p.messages.map((m) => [m.id, m]))).get(id);
  }, [p.messages]);
  const { keys, rowOf, placeOf } = useMemo(() => {
    const { keys, dividers } = laid;
    // A message's row is found by id only when asked (a key, a jump, a
    // stop other than the newest): indexing every message of a busy
    // channel on each batch would cost more than the batch.
    let index: Map<string, number> | null = null;
    const last = rows.length - 1;
    const rowOf = (id: string): number | undefined => {
      const newest = rows[last];
      if (newest?.kind === "message" && newest.message.id === id) return last;
      index ??= new Map(
        rows.flatMap((row, i) =>
          row.kind === "message" ? [[row.message.id, i] as const] : [],
        ),
      );
      return index.get(id);
    };
    // A message's place among the messages: its row less the dividers above.
    const placeOf = (row: number) => {
      let above = 0;
      while (above < dividers.length && dividers[above]! < row) above++;
      return row - above;
    };
    return { keys, rowOf, placeOf };
  }, [laid, rows]);
  const rowsBox = useRef<HTMLDivElement>(null);
  // A message the keys moved to takes the focus once it is drawn.
  const focusNext = useRef<string | null>(null);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const kept = before.current;
    before.current = null;
    if (kept && kept.first !== p.messages[0]?.id) {
      // Older messages went in front: keep the reader where they were.
      el.scrollTop += el.scrollHeight - kept.height;
    } else if (atBottom.current) {
      el.scrollTop = el.scrollHeight;
    }
    checkUnseen();
  }, [p.messages, hasNew, checkUnseen]);

  // The list keeps its place at the bottom when its height or its content's
  // changes (a form above it appears, a font or a picture arrives).
  useLayoutEffect(() => {
    const el = box.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (atBottom.current) el.scrollTop = el.scrollHeight;
    });
    observer.observe(el);
    if (content.current) observer.observe(content.current);
    return () => observer.disconnect();
  }, []);

  // Only the reader leaves the bottom: a scroll that layout caused (content
  // growing above, the list shrinking) while following puts it back.
  const userMoved = useRef(false);
  const onScroll = () => {
    const el = box.current;
    if (!el) return;
    const near =
      el.scrollHeight - el.scrollTop - el.clientHeight <= FOLLOW_WITHIN_PX;
    if (!near && atBottom.current && !userMoved.current) {
      el.scrollTop = el.scrollHeight;
      return;
    }
    userMoved.current = false;
    atBottom.current = near;
    setAway(!near);
    checkUnseen();
  };
  const readerMoves = () => {
    userMoved.current = true;
  };

  const loadOlder = () => {
    const el = box.current;
    before.current = {
      first: p.messages[0]?.id,
      height: el?.scrollHeight ?? 0,
    };
    void p.chat.loadOlder();
  };

  const tabStop =
    current !== null && rowOf(current) !== undefined
      ? current
      : (p.messages[p.messages.length - 1]?.id ?? null);

  const win = useWindowed({
    keys,
    estimate: (i) => {
      const row = rows[i];
      return row?.kind !== "message" ? 32 : row.grouped ? 26 : 52;
    },
    scroller: box,
    list: rowsBox,
    atEnd: () => atBottom.current,
    grows: true,
    // The tab stop, the "New" divider and a highlighted message stay drawn
    // wherever the reader scrolls, so the focus and the jumps find them.
    keep: [
      tabStop === null ? -1 : (rowOf(tabStop) ?? -1),
      newAt,
      highlighted === null ? -1 : (rowOf(highlighted) ?? -1),
    ],
  });

  useLayoutEffect(() => {
    const id = focusNext.current;
    if (id === null) return;
    focusNext.current = null;
    const next = [
      ...(box.current?.querySelectorAll<HTMLElement>("[data-message-id]") ??
        []),
    ].find((node) => node.dataset.messageId === id);
    if (!next || next === document.activeElement) return;
    next.focus({ preventScroll: true });
    next.scrollIntoView?.({ block: "nearest" });
  });

  const stepFocus = (e: KeyboardEvent<HTMLElement>) => {
    const target = e.target as HTMLElement;
    if (!target.matches('[data-testid="message"]')) return;
    const all = p.messages;
    const row = rowOf(target.dataset.messageId ?? "");
    const at = row === undefined ? -1 : placeOf(row);
    const to =
      e.key === "ArrowDown"
        ? at + 1
        : e.key === "ArrowUp"
          ? at - 1
          : e.key === "Home"
            ? 0
            : e.key === "End"
              ? all.length - 1
              : null;
    if (to === null) return;
    e.preventDefault();
    const next = all[Math.max(0, Math.min(all.length - 1, to))];
    if (!next || next.id === target.dataset.messageId) return;
    readerMoves();
    focusNext.current = next.id;
    setCurrent(next.id);
    const nextRow = rowOf(next.id);
    if (nextRow !== undefined) win.scrollTo(nextRow, "nearest");
  };
  // The list itself holds the focus when a skip link or a click put it there:
  // the arrows and Home/End then go on from the message holding the stop.
  const enterFromList = (e: KeyboardEvent<HTMLElement>): boolean => {
    const all = p.messages;
    const id =
      e.key === "Home"
        ? all[0]?.id
        : e.key === "End"
          ? all[all.length - 1]?.id
          : e.key === "ArrowUp" || e.key === "ArrowDown"
            ? tabStop
            : undefined;
    if (!id) return false;
    e.preventDefault();
    setCurrent(id);
    const drawn = [
      ...e.currentTarget.querySelectorAll<HTMLElement>("[data-message-id]"),
    ].find((node) => node.dataset.messageId === id);
    if (drawn) {
      drawn.focus({ preventScroll: true });
      drawn.scrollIntoView?.({ block: "nearest" });
    } else {
      focusNext.current = id;
      const row = rowOf(id);
      if (row !== undefined) win.scrollTo(row, "nearest");
    }
    return true;
  };
  const followFocus = (e: FocusEvent<HTMLElement>) => {
    const id = (e.target as HTMLElement).closest<HTMLElement>(
      "[data-message-id]",
    )?.dataset.messageId;
    if (id) setCurrent(id);
  };

  const jumpTo = (id: string) => {
    const el = [
      ...(box.current?.querySelectorAll<HTMLElement>("[data-message-id]") ??
        []),
    ].find((node) => node.dataset.messageId === id);
    const row = rowOf(id);
    if (el)
      el.scrollIntoView?.({
        block: "center",
        behavior: p.reducedMotion ? "auto" : "smooth",
      });
    else if (row !== undefined) win.scrollTo(row, "center");
    setHighlighted(id);
    clock.setTimeout(
      () => setHighlighted((h) => (h === id ? null : h)),
      HIGHLIGHT_MS,
    );
  };

  // The rows keep one jump for their whole life, so they need not be drawn
  // again for a new one; it acts on the list as it is now.
  const jumpNow = useRef(jumpTo);
  jumpNow.current = jumpTo;
  const onJump = useCallback((id: string) => jumpNow.current(id), []);

  // A row not drawn again still tells screen readers the list's new length.
  const setSize = p.messages.length;
  useLayoutEffect(() => {
    for (const el of rowsBox.current?.querySelectorAll("[aria-setsize]") ?? [])
      el.setAttribute("aria-setsize", String(setSize));
  }, [setSize]);

  const firstUnread = () => {
    const el = box.current;
    const divider = dividerOf();
    if (!el || !divider) return;
    userMoved.current = true;
    el.scrollTop = divider.offsetTop - el.offsetTop;
    // The first unseen message takes the focus, so the keys carry on from it.
    const first = rows[newAt + 1];
    if (first?.kind === "message") {
      focusNext.current = first.message.id;
      setCurrent(first.message.id);
    }
  };

  const latest = () => {
    const el = box.current;
    if (el) el.scrollTop = el.scrollHeight;
    atBottom.current = true;
    setAway(false);
  };

  return (
    <div className="cv-message-list-wrap">
      <div
        ref={box}
        className="cv-message-list"
        id="cv-messages"
        role="log"
        aria-label={t("chat.messages")}
        data-testid="message-list"
        onScroll={onScroll}
        onWheel={readerMoves}
        onPointerDown={readerMoves}
        onKeyDown={(e) => {
          if (e.target !== e.currentTarget) stepFocus(e);
          else if (!enterFromList(e)) readerMoves();
        }}
        onFocus={followFocus}
        onTouchStart={readerMoves}
        // A picture that arrives late must not leave the newest message short of the bottom.
        onLoadCapture={() => {
          const el = box.current;
          if (el && atBottom.current) el.scrollTop = el.scrollHeight;
        }}
        // With messages, the focused message is the stop; an empty log
        // keeps one of its own so it can still be scrolled from the keys.
        tabIndex={tabStop === null ? 0 : -1}
      >
        <div ref={content}>
          {p.hasMore && !p.searching && (
            <button
              type="button"
              className="cv-button cv-load-older"
              onClick={loadOlder}
              data-testid="load-older"
            >
              {t("chat.loadOlder")}
            </button>
          )}
          <div ref={rowsBox}>
            {win.pieces(0, rows.length).map((piece) => {
              if ("gap" in piece)
                return (
                  <div
                    key={piece.key}
                    aria-hidden="true"
                    style={{ height: piece.gap }}
                  />
                );
              const row = rows[piece.row]!;
              return row.kind === "day" ? (
                <div
                  key={row.key}
                  ref={win.measure(row.key)}
                  className="cv-divider"
                  role="separator"
                >
                  <span>
                    {dayText(dayLabel(row.ms, p.look.now, p.look.locale))}
                  </span>
                </div>
              ) : row.kind === "new" ? (
                <div
                  key={row.key}
                  ref={win.measure(row.key)}
                  className="cv-divider cv-divider-new"
                  role="separator"
                  data-testid="new-divider"
                >
                  <span>{t("chat.new")}</span>
                </div>
              ) : (
                // One message that cannot be drawn costs its row, not the log.
                <ErrorBoundary key={row.key} area="message" variant="row">
                  <MessageItem
                    message={row.message}
                    grouped={row.grouped}
                    look={p.look}
                    chat={p.chat}
                    selfId={p.selfId}
                    recent={p.recent}
                    authorOf={p.authorOf}
                    replied={
                      row.message.replyToId === null
                        ? undefined
                        : (byId(row.message.replyToId) ?? null)
                    }
                    onJump={onJump}
                    highlighted={highlighted === row.message.id}
                    tabStop={tabStop === row.message.id}
                    channelLink={p.channelLink?.(row.message)}
                    place={{
                      at: placeOf(piece.row),
                      of: p.messages.length,
                    }}
                    rowRef={win.measure(row.key)}
                  />
                </ErrorBoundary>
              );
            })}
          </div>
        </div>
      </div>
      {unseenAbove && hasNew && !p.searching && (
        <button
          type="button"
          className="cv-button cv-jump-unread"
          onClick={firstUnread}
          data-testid="jump-unread"
        >
          {t("chat.jumpUnread")}
        </button>
      )}
      {away && !p.searching && (
        <button
          type="button"
          className="cv-button cv-jump-latest"
          onClick={latest}
        >
          {t("chat.jumpLatest")}
        </button>
      )}
    </div>
  );
}
