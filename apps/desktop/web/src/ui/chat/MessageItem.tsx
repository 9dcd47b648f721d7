import { useEffect, useRef, useState } from "react";
import { IconButton } from "../kit/basics";
import { excerpt } from "../../base/chat/composer";
import { messageMillis, timeText } from "../../base/chat/time";
import { messageBodyProblems } from "../../base/kit/rules";
import type { MessageInfo } from "../../platform/host/records";
import { useServices } from "../context";
import { Avatar } from "../kit/identity";
import { MessageAttachments } from "./Attachments";
import { Body, type BodyLook } from "./Body";
import { EmojiPicker } from "./EmojiPicker";
import type { ChatPort } from "./port";

export interface Author {
  name: string;
  colour: string | null;
  image: string | null;
}

/** How messages look, from the user's settings and the moment. */
export interface MessageLook extends BodyLook {
  showTimestamps: boolean;
  timestampStyle: string;
  showAvatars: boolean;
  now: number;
  locale: string;
}

const CONFIRM_DELETE_MS = 3000;
const COPIED_MS = 1500;

/** A short-lived flag driven by the page clock, so it ends even when the view stays. */
function useFlag(ms: number): [boolean, () => void] {
  const { clock } = useServices().env;
  const [on, setOn] = useState(false);
  const timer = useRef<unknown>(null);
  useEffect(
    () => () => {
      if (timer.current !== null) clock.clearTimeout(timer.current);
    },
    [clock],
  );
  const raise = () => {
    if (timer.current !== null) clock.clearTimeout(timer.current);
    setOn(true);
    timer.current = clock.setTimeout(() => {
      timer.current = null;
      setOn(false);
    }, ms);
  };
  return [on, raise];
}

function ReplyPreview({
  replied,
  authorOf,
  onJump,
}: {
  replied: MessageInfo | null;
  authorOf(id: string): Author;
  onJump(id: string): void;
}) {
  if (!replied) {
    return (
      <p className="cv-reply-preview cv-muted" data-testid="reply-preview">
        <em>Original message unavailable</em>
      </p>
    );
  }
  return (
    <button
      type="button"
      className="cv-reply-preview"
      data-testid="reply-preview"
      onClick={() => onJump(replied.id)}
    >
      <span aria-hidden="true">↩ </span>
      <strong>{authorOf(replied.authorId).name}</strong>{" "}
      {excerpt(replied.body, 120)}
    </button>
  );
}

function EditField({
  body,
  onSave,
  onCancel,
}: {
  body: string;
  onSave(body: string): void;
  onCancel(): void;
}) {
  const [text, setText] = useState(body);
  const valid = messageBodyProblems(text).length === 0;
  return (
    <div className="cv-message-edit">
      <textarea
        className="gu-input"
        aria-label="Edit message"
        value={text}
        autoFocus
        rows={Math.min(8, text.split("\n").length + 1)}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            onCancel();
          } else if (
            e.key === "Enter" &&
            !e.shiftKey &&
            !e.nativeEvent.isComposing
          ) {
            e.preventDefault();
            if (valid) onSave(text);
          }
        }}
      />
      <div className="cv-message-edit-bar">
        <span className="cv-muted">enter to save · esc to cancel</span>
        <button
          type="button"
          className="cv-button cv-button-ghost"
          onClick={onCancel}
        >
          Cancel
        </button>
        <button
          type="button"
          className="cv-button cv-button-primary"
          disabled={!valid}
          onClick={() => onSave(text)}
        >
          Save
        </button>
      </div>
    </div>
  );
}

export interface MessageItemProps {
  message: MessageInfo;
  grouped: boolean;
  look: MessageLook;
  chat: ChatPort;
  selfId: string | null;
  recent: readonly string[];
  authorOf(id: string): Author;
  /** The replied message: null when it is not loaded, undefined for no reply. */
  replied: MessageInfo | null | undefined;
  onJump(id: string): void;
  highlighted: boolean;
  /** Search results link to their channel. */
  channelLink?: { name: string; open(): void };
}

export function MessageItem(p: MessageItemProps) {
  const { message: m, look } = p;
  const { env } = useServices();
  const [editing, setEditing] = useState(false);
  const [picking, setPicking] = useState(false);
  const [confirming, confirmDelete] = useFlag(CONFIRM_DELETE_MS);
  const [copied, markCopied] = useFlag(COPIED_MS);
  const author = p.authorOf(m.authorId);
  const own = p.selfId !== null && m.authorId === p.selfId;
  const edited = m.editedAt ? "edited" : "";
  const time = look.showTimestamps
    ? timeText(
        messageMillis(m.sentAt),
        look.timestampStyle,
        look.now,
        look.locale,
      )
    : "";
  const stamp = [time, edited].filter(Boolean).join(" · ");

  const copy = () =>
    void env.clipboard.writeText(m.body).then(markCopied, () => {});
  const remove = () => {
    if (confirming) void p.chat.remove(m.id);
    else confirmDelete();
  };

  return (
    <article
      className={[
        "cv-message",
        p.grouped && "cv-message-grouped",
        p.highlighted && "cv-message-highlight",
      ]
        .filter(Boolean)
        .join(" ")}
      data-testid="message"
      data-message-id={m.id}
      aria-label={`${author.name}${time ? `, ${time}` : ""}`}
    >
      <div className="cv-message-gutter">
        {!p.grouped && look.showAvatars && (
          <Avatar
            id={m.authorId}
            name={author.name}
            colour={author.colour}
            image={author.image}
            size={32}
          />
        )}
        {p.grouped && stamp && (
          <time
            className={`cv-muted cv-message-time-side${edited ? " cv-shown" : ""}`}
            dateTime={m.sentAt}
          >
            {stamp}
          </time>
        )}
      </div>
      <div className="cv-message-main">
        {p.channelLink && (
          <button
            type="button"
            className="cv-link cv-result-channel"
            onClick={p.channelLink.open}
          >
            # {p.channelLink.name}
          </button>
        )}
        {p.replied !== undefined && (
          <ReplyPreview
            replied={p.replied}
            authorOf={p.authorOf}
            onJump={p.onJump}
          />
        )}
        {!p.grouped && (
          <header className="cv-message-head">
            <strong className="cv-message-author">{author.name}</strong>
            {stamp && (
              <time className="cv-muted cv-message-time" dateTime={m.sentAt}>
                {stamp}
              </time>
            )}
          </header>
        )}
        {editing ? (
          <EditField
            body={m.body}
            onCancel={() => setEditing(false)}
            onSave={(body) =>
              void p.chat.edit(m.id, body).then((ok) => ok && setEditing(false))
            }
          />
        ) : (
          m.body !== "" && <Body text={m.body} look={look} />
        )}
        <MessageAttachments attachments={m.attachments} chat={p.chat} />
        {m.reactions.length > 0 && (
          <div className="cv-reactions" aria-label="Reactions">
            {m.reactions.map((r) => {
              const mine = p.selfId !== null && r.userIds.includes(p.selfId);
              return (
                <button
                  key={r.emoji}
                  type="button"
                  className={
                    mine ? "cv-reaction cv-reaction-mine" : "cv-reaction"
                  }
                  aria-pressed={mine}
                  aria-label={`${r.emoji} ${r.userIds.length}`}
                  onClick={() => void p.chat.react(m.id, r.emoji, false)}
                  data-testid="reaction"
                >
                  {r.emoji} <span>{r.userIds.length}</span>
                </button>
              );
            })}
          </div>
        )}
      </div>
      {!editing && (
        <div
          className="cv-message-actions"
          role="toolbar"
          aria-label="Message actions"
        >
          <IconButton label="Reply" onClick={() => p.chat.setReply(m)}>
            ↩
          </IconButton>
          <IconButton
            label="Add reaction"
            aria-expanded={picking}
            onClick={() => setPicking((v) => !v)}
          >
            ☺
          </IconButton>
          {own && (
            <IconButton label="Edit" onClick={() => setEditing(true)}>
              ✎
            </IconButton>
          )}
          <IconButton
            label={copied ? "Copied" : "Copy"}
            title="Copy"
            onClick={copy}
          >
            {copied ? "✓" : "⧉"}
          </IconButton>
          <IconButton
            className={confirming ? "cv-text-danger" : undefined}
            label={confirming ? "Delete?" : "Delete"}
            title="Delete"
            onClick={remove}
          >
            {confirming ? "Delete?" : "🗑"}
          </IconButton>
        </div>
      )}
      {picking && (
        <EmojiPicker
          recent={p.recent}
          onClose={() => setPicking(false)}
          onPick={(emoji) => void p.chat.react(m.id, emoji, true)}
        />
      )}
    </article>
  );
}
