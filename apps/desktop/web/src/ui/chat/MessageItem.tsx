import {
  createContext,
  memo,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import { IconButton } from "../kit/basics";
import { Icon } from "../kit/icons";
import { BODY_LIMIT, plainText } from "../../base/chat/body";
import { excerpt } from "../../base/chat/composer";
import { messageMillis, timeText } from "../../base/chat/time";
import { messageBodyProblems } from "../../base/kit/rules";
import type { MessageInfo } from "../../platform/host/records";
import { useI18n, useServices } from "../context";
import { Avatar, Name } from "../kit/identity";
import { MessageAttachments } from "./Attachments";
import { Body, type BodyLook } from "./Body";
import { EmojiPicker } from "./EmojiPicker";
import type { ChatPort } from "./port";

const FOCUSABLE = "a[href], button, input, textarea, select, [tabindex]";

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

/** Puts the caret back in the composer after an edit or a delete. */
export const ComposerFocus = createContext<() => void>(() => {});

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
  const { t } = useI18n();
  if (!replied) {
    return (
      <p className="cv-reply-preview cv-muted" data-testid="reply-preview">
        <em>{t("chat.replyUnavailable")}</em>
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
      <Icon name="reply" size={14} />{" "}
      <strong>
        <Name>{authorOf(replied.authorId).name}</Name>
      </strong>{" "}
      {excerpt(plainText(replied.body), 120)}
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
  const { t } = useI18n();
  const [text, setText] = useState(body);
  const valid = messageBodyProblems(text).length === 0;
  return (
    <div className="cv-message-edit">
      <textarea
        className="gu-input"
        aria-label={t("chat.editMessage")}
        value={text}
        autoFocus
        onFocus={(e) =>
          // The caret goes where the user types next: the end of the text.
          e.currentTarget.setSelectionRange(
            e.currentTarget.value.length,
            e.currentTarget.value.length,
          )
        }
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
        <span className="cv-muted">{t("chat.editKeys")}</span>
        <button
          type="button"
          className="cv-button cv-button-ghost"
          onClick={onCancel}
        >
          {t("common.cancel")}
        </button>
        <button
          type="button"
          className="cv-button cv-button-primary"
          disabled={!valid}
          onClick={() => onSave(text)}
        >
          {t("common.save")}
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
  /** The one message of the list that Tab reaches; the arrows move it. */
  tabStop: boolean;
  /** Search results link to their channel. */
  channelLink?: { name: string; open(): void };
  /** Its place among the list's messages, for screen readers when the list is drawn in part. */
  place?: { at: number; of: number };
  /** Measures the message for the list's windowing. */
  rowRef?(el: HTMLElement | null): void;
}

/**
 * A row is drawn again only when something it shows changed: the list hands
 * it stable records, so a new message draws its own row (and the one that
 * was the tab stop), not every row. The list's length alone does not count:
 * the list writes the rows' set size itself.
 */
export const MessageItem = memo(MessageRow, (a, b) => {
  for (const key of Object.keys(b) as (keyof MessageItemProps)[]) {
    if (key === "place") {
      if (a.place?.at !== b.place?.at) return false;
    } else if (a[key] !== b[key]) return false;
  }
  return Object.keys(a).length === Object.keys(b).length;
});

function MessageRow(p: MessageItemProps) {
  const { message: m, look } = p;
  const { env } = useServices();
  const { t } = useI18n();
  const focusComposer = useContext(ComposerFocus);
  const [editing, setEditing] = useState(false);
  const [picking, setPicking] = useState(false);
  const [confirming, confirmDelete] = useFlag(CONFIRM_DELETE_MS);
  const [copied, markCopied] = useFlag(COPIED_MS);
  const author = p.authorOf(m.authorId);
  const own = p.selfId !== null && m.authorId === p.selfId;
  const edited = m.editedAt ? t("chat.edited") : "";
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
    if (confirming) void p.chat.remove(m.id).then(focusComposer);
    else confirmDelete();
  };
  const stopEditing = () => {
    setEditing(false);
    focusComposer();
  };
  const self = useRef<HTMLElement>(null);
  const { rowRef } = p;
  const bind = useCallback(
    (el: HTMLElement | null) => {
      self.current = el;
      rowRef?.(el);
    },
    [rowRef],
  );
  // Only the message holding the log's tab stop lends its buttons and links
  // to the Tab order; in every other message they answer the mouse alone, so
  // Tab goes from the log to the composer in a step or two, however long the
  // log. Each render looks again, as reactions and pictures come and go.
  const { tabStop } = p;
  useLayoutEffect(() => {
    const el = self.current;
    if (!el) return;
    for (const inner of el.querySelectorAll<HTMLElement>(FOCUSABLE)) {
      const kept = inner.dataset.cvTabIndex;
      if (tabStop) {
        if (kept === undefined) continue;
        if (kept === "") inner.removeAttribute("tabindex");
        else inner.setAttribute("tabindex", kept);
        delete inner.dataset.cvTabIndex;
      } else if (kept === undefined) {
        inner.dataset.cvTabIndex = inner.getAttribute("tabindex") ?? "";
        inner.tabIndex = -1;
      }
    }
  });
  const closePicker = () => {
    setPicking(false);
    // A picker put away from the keys hands the focus back to its message.
    if (
      self.current?.contains(document.activeElement) ||
      document.activeElement === document.body
    )
      self.current?.focus();
  };

  return (
    <article
      ref={bind}
      tabIndex={p.tabStop ? 0 : -1}
      aria-setsize={p.place?.of}
      aria-posinset={p.place === undefined ? undefined : p.place.at + 1}
      onKeyDown={(e) => {
        // Escape from an action brings the keys back to the message.
        if (e.key === "Escape" && e.target !== e.currentTarget && !editing) {
          e.preventDefault();
          self.current?.focus();
        }
      }}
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
        {p.grouped && time && (
          <time className="cv-muted cv-message-time-side" dateTime={m.sentAt}>
            {time}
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
            <strong className="cv-message-author">
              <Name>{author.name}</Name>
            </strong>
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
            onCancel={stopEditing}
            onSave={(body) =>
              void p.chat.edit(m.id, body).then((ok) => ok && stopEditing())
            }
          />
        ) : (
          m.body !== "" && <Body text={m.body} look={look} limit={BODY_LIMIT} />
        )}
        {p.grouped && edited && !editing && (
          <span className="cv-muted cv-edited" data-testid="edited-mark">
            ({edited})
          </span>
        )}
        <MessageAttachments attachments={m.attachments} chat={p.chat} />
        {m.reactions.length > 0 && (
          <div className="cv-reactions" aria-label={t("chat.reactions")}>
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
                  <span className="cv-emoji cv-reaction-key">{r.emoji}</span>{" "}
                  <span>{r.userIds.length}</span>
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
          aria-label={t("chat.actions")}
        >
          {p.chat.canReply && (
            <IconButton
              label={t("chat.reply")}
              onClick={() => {
                p.chat.setReply(m);
                focusComposer();
              }}
            >
              <Icon name="reply" />
            </IconButton>
          )}
          <IconButton
            label={t("chat.addReaction")}
            aria-expanded={picking}
            onClick={() => setPicking((v) => !v)}
          >
            <Icon name="react" />
          </IconButton>
          {own && (
            <IconButton
              label={t("common.edit")}
              onClick={() => setEditing(true)}
            >
              <Icon name="edit" />
            </IconButton>
          )}
          <IconButton
            label={copied ? t("chat.copied") : t("chat.copy")}
            title={t("chat.copy")}
            onClick={copy}
          >
            <Icon name={copied ? "check" : "copy"} />
          </IconButton>
          {/* Only the author may delete a message; no one is offered what
              the server would refuse. */}
          {own && (
            <IconButton
              className={confirming ? "cv-text-danger" : undefined}
              label={confirming ? t("chat.deleteConfirm") : t("common.delete")}
              title={t("common.delete")}
              onClick={remove}
            >
              {confirming ? t("chat.deleteConfirm") : <Icon name="delete" />}
            </IconButton>
          )}
        </div>
      )}
      {picking && (
        <EmojiPicker
          recent={p.recent}
          onClose={closePicker}
          onPick={(emoji) => void p.chat.react(m.id, emoji, true)}
        />
      )}
    </article>
  );
}
