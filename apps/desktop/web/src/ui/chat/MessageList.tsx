import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { messageRows } from "../../base/chat/rows";
import { dayLabel } from "../../base/chat/time";
import type { MessageInfo } from "../../platform/host/records";
import { useServices } from "../context";
import { type Author, type MessageLook, MessageItem } from "./MessageItem";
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
  const box = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const before = useRef<{ first: string | undefined; height: number } | null>(
    null,
  );
  const [away, setAway] = useState(false);
  const [highlighted, setHighlighted] = useState<string | null>(null);

  const rows = useMemo(
    () =>
      messageRows(p.messages, {
        grouping: p.grouping,
        searching: p.searching,
        lastSeenId: p.lastSeenId,
        selfId: p.selfId,
      }),
    [p.messages, p.grouping, p.searching, p.lastSeenId, p.selfId],
  );
  const byId = useMemo(
    () => new Map(p.messages.map((m) => [m.id, m])),
    [p.messages],
  );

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
  }, [p.messages]);

  const onScroll = () => {
    const el = box.current;
    if (!el) return;
    atBottom.current =
      el.scrollHeight - el.scrollTop - el.clientHeight <= FOLLOW_WITHIN_PX;
    setAway(!atBottom.current);
  };

  const loadOlder = () => {
    const el = box.current;
    before.current = {
      first: p.messages[0]?.id,
      height: el?.scrollHeight ?? 0,
    };
    void p.chat.loadOlder();
  };

  const jumpTo = (id: string) => {
    const el = [
      ...(box.current?.querySelectorAll<HTMLElement>("[data-message-id]") ??
        []),
    ].find((node) => node.dataset.messageId === id);
    el?.scrollIntoView?.({
      block: "center",
      behavior: p.reducedMotion ? "auto" : "smooth",
    });
    setHighlighted(id);
    clock.setTimeout(
      () => setHighlighted((h) => (h === id ? null : h)),
      HIGHLIGHT_MS,
    );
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
        role="log"
        aria-label="Messages"
        data-testid="message-list"
        onScroll={onScroll}
        tabIndex={0}
      >
        {p.hasMore && !p.searching && (
          <button
            type="button"
            className="cv-button cv-load-older"
            onClick={loadOlder}
            data-testid="load-older"
          >
            Load older messages
          </button>
        )}
        {rows.map((row) =>
          row.kind === "day" ? (
            <div key={row.key} className="cv-divider" role="separator">
              <span>{dayLabel(row.ms, p.look.now, p.look.locale)}</span>
            </div>
          ) : row.kind === "new" ? (
            <div
              key={row.key}
              className="cv-divider cv-divider-new"
              role="separator"
              data-testid="new-divider"
            >
              <span>New</span>
            </div>
          ) : (
            <MessageItem
              key={row.key}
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
                  : (byId.get(row.message.replyToId) ?? null)
              }
              onJump={jumpTo}
              highlighted={highlighted === row.message.id}
              channelLink={p.channelLink?.(row.message)}
            />
          ),
        )}
      </div>
      {away && !p.searching && (
        <button
          type="button"
          className="cv-button cv-jump-latest"
          onClick={latest}
        >
          ↓ Jump to latest
        </button>
      )}
    </div>
  );
}
