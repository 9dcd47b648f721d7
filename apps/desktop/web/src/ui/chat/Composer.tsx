import {
  type KeyboardEvent,
  forwardRef,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import {
  BOX_LIMIT,
  type FormatKind,
  BODY_LIMIT,
  bodyCounter,
  bodyLength,
  canSend,
  excerpt,
  wrapSelection,
} from "../../base/chat/composer";
import { plainText } from "../../base/chat/body";
import {
  type MentionQuery,
  insertMention,
  mentionAt,
  mentionCandidates,
  mentionOf,
} from "../../base/chat/mentions";
import { sizeText } from "../../base/kit/rules";
import { useI18n } from "../context";
import { IconButton } from "../kit/basics";
import { Icon, type IconName } from "../kit/icons";
import type { ChatPort, ChatState } from "./port";

const MAX_BOX_PX = 160;

const FORMATS: { kind: FormatKind; mark: string | IconName }[] = [
  { kind: "bold", mark: "B" },
  { kind: "italic", mark: "I" },
  { kind: "code", mark: "</>" },
  { kind: "link", mark: "link" },
];

export interface ComposerHandle {
  focus(): void;
  /** Appends the mention of a name after a space, as a member card's mention does. */
  insertMention(name: string): void;
}

export interface ComposerProps {
  chat: ChatPort;
  state: ChatState;
  channelId: string;
  channelName: string;
  sendOnEnter: boolean;
  spellCheck: boolean;
  /** Names that "@" offers (the members with a presence). */
  memberNames: readonly string[];
  authorName(id: string): string;
  /** Told whenever the text changes, is sent or the box is left (typing notices). */
  onTyping?(text: string | null): void;
}

export const Composer = forwardRef<ComposerHandle, ComposerProps>(
  function Composer(p, ref) {
    const { t } = useI18n();
    const box = useRef<HTMLTextAreaElement>(null);
    const [text, setText] = useState(() => p.chat.draftOf(p.channelId));
    const [mention, setMention] = useState<MentionQuery | null>(null);
    const [choice, setChoice] = useState(0);
    const textRef = useRef(text);
    textRef.current = text;

    useImperativeHandle(ref, () => ({
      focus: () => box.current?.focus(),
      insertMention: (name: string) => {
        const current = textRef.current;
        const next =
          (current === "" || /\s$/.test(current) ? current : current + " ") +
          mentionOf(name);
        setText(next);
        textRef.current = next;
        requestAnimationFrame(() => {
          box.current?.focus();
          box.current?.setSelectionRange(next.length, next.length);
        });
      },
    }));

    // Each channel keeps its own draft: leaving one keeps it, arriving restores it.
    useEffect(() => {
      const channelId = p.channelId;
      setText(p.chat.draftOf(channelId));
      setMention(null);
      return () => p.chat.keepDraft(channelId, textRef.current);
    }, [p.chat, p.channelId]);

    // The text the box's height was last fitted to.
    const fitted = useRef<string | null>(null);
    useLayoutEffect(() => {
      const el = box.current;
      if (!el) return;
      const grew = fitted.current !== null && text.startsWith(fitted.current);
      fitted.current = text;
      // Text that only grew never needs a lower box, so it is measured as
      // the box stands: shrinking the box first to its least height would
      // lay out the whole chat around it twice at every key.
      if (
        grew &&
        (el.scrollHeight <= el.clientHeight || el.offsetHeight >= MAX_BOX_PX)
      )
        return;
      el.style.height = "auto";
      // The box's height counts its border too; without it the text would
      // always overflow by the border and show a scroll bar.
      const border = el.offsetHeight - el.clientHeight;
      el.style.height = `${Math.min(el.scrollHeight + border, MAX_BOX_PX)}px`;
    }, [text]);

    const candidates = mention
      ? mentionCandidates(p.memberNames, mention.typed)
      : [];
    const attachments = p.state.attachments;
    const counter = bodyCounter(text);
    const excess = bodyLength(text) - BODY_LIMIT;
    const over =
      excess > 0 ? t("chat.overLimit", { n: excess, limit: BODY_LIMIT }) : null;
    const sendable = canSend(text, attachments.length) && !p.state.sending;

    const change = (next: string, caret: number) => {
      setText(next);
      p.onTyping?.(next);
      const query = mentionAt(next, caret);
      setMention(query);
      setChoice(0);
    };

    const send = async () => {
      if (!sendable) return;
      if (await p.chat.send(text)) {
        p.onTyping?.(null);
        setText("");
        setMention(null);
        textRef.current = "";
      }
    };

    const format = (kind: FormatKind) => {
      const el = box.current;
      const start = el?.selectionStart ?? text.length;
      const end = el?.selectionEnd ?? text.length;
      const next = wrapSelection(text, start, end, kind);
      setText(next.text);
      requestAnimationFrame(() => {
        el?.focus();
        el?.setSelectionRange(next.start, next.end);
      });
    };

    const choose = (name: string) => {
      const el = box.current;
      if (!mention) return;
      const caret = el?.selectionStart ?? text.length;
      const next = insertMention(text, caret, mention, name);
      setText(next.text);
      setMention(null);
      requestAnimationFrame(() => {
        el?.focus();
        el?.setSelectionRange(next.caret, next.caret);
      });
    };

    const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
      if (e.nativeEvent.isComposing) return;
      if (candidates.length > 0) {
        if (e.key === "ArrowDown" || e.key === "ArrowUp") {
          e.preventDefault();
          const step = e.key === "ArrowDown" ? 1 : -1;
          setChoice((c) => (c + step + candidates.length) % candidates.length);
          return;
        }
        if (e.key === "Enter" || e.key === "Tab") {
          e.preventDefault();
          choose(candidates[choice] ?? candidates[0]!);
          return;
        }
        if (e.key === "Escape") {
          e.preventDefault();
          setMention(null);
          return;
        }
      }
      if (e.key !== "Enter") return;
      const sends = p.sendOnEnter
        ? !e.shiftKey && !e.ctrlKey && !e.metaKey
        : e.ctrlKey || e.metaKey;
      if (sends) {
        e.preventDefault();
        void send();
      }
    };

    return (
      <div className="cv-composer" data-testid="composer">
        {p.state.replyTo && (
          <div className="cv-reply-banner" data-testid="reply-banner">
            <span>
              {t("chat.replyingTo", {
                name: p.authorName(p.state.replyTo.authorId),
                excerpt: excerpt(plainText(p.state.replyTo.body), 80),
              })}
            </span>
            <IconButton
              label={t("chat.cancelReply")}
              onClick={() => p.chat.setReply(null)}
            >
              <Icon name="close" />
            </IconButton>
          </div>
        )}
        {attachments.length > 0 && (
          <ul
            className="cv-pending-attachments"
            aria-label={t("chat.attachedFiles")}
          >
            {attachments.map((a) => (
              <li key={a.id} className="cv-attachment-chip">
                <Icon name="attach" /> {a.name}{" "}
                <span className="cv-muted">{sizeText(a.size)}</span>
                <IconButton
                  label={t("chat.removeFile", { name: a.name })}
                  onClick={() => p.chat.removeAttachment(a.id)}
                >
                  <Icon name="close" />
                </IconButton>
              </li>
            ))}
          </ul>
        )}
        <div
          className="cv-composer-tools"
          role="toolbar"
          aria-label={t("chat.formatting")}
        >
          {FORMATS.map((f) => (
            <IconButton
              key={f.kind}
              label={t(`chat.format.${f.kind}`)}
              onClick={() => format(f.kind)}
            >
              {f.mark === "link" ? <Icon name="link" /> : f.mark}
            </IconButton>
          ))}
          <IconButton
            label={t("chat.attachFiles")}
            onClick={() => void p.chat.attachFiles()}
            testId="attach-files"
          >
            <Icon name="attach" />
          </IconButton>
        </div>
        <div className="cv-composer-row">
          <textarea
            ref={box}
            id="cv-composer"
            className="gu-input cv-composer-box"
            aria-label={t("chat.messageTo", { channel: p.channelName })}
            placeholder={t(
              p.sendOnEnter
                ? "chat.placeholder.enter"
                : "chat.placeholder.ctrl",
              { channel: p.channelName },
            )}
            spellCheck={p.spellCheck}
            maxLength={BOX_LIMIT}
            rows={1}
            value={text}
            data-testid="composer-input"
            onChange={(e) => change(e.target.value, e.target.selectionStart)}
            onKeyDown={onKeyDown}
            onBlur={() => p.onTyping?.(null)}
          />
          <button
            type="button"
            className="cv-button cv-button-primary"
            disabled={!sendable}
            onClick={() => void send()}
            data-testid="send"
          >
            {p.state.sending ? t("chat.sending") : t("chat.send")}
          </button>
        </div>
        {candidates.length > 0 && (
          <ul
            className="cv-mention-list gu-glass"
            role="listbox"
            aria-label={t("chat.mention")}
          >
            {candidates.map((name, i) => (
              <li
                key={name}
                role="option"
                aria-selected={i === choice}
                onMouseDown={(e) => {
                  e.preventDefault();
                  choose(name);
                }}
              >
                @{name}
              </li>
            ))}
          </ul>
        )}
        {(counter || over) && (
          <div className="cv-composer-limits">
            {over && (
              <span className="cv-text-danger" data-testid="over-limit">
                {over}
              </span>
            )}
            {counter && (
              <span
                className={`cv-counter cv-counter-${counter.tone}`}
                data-testid="counter"
              >
                {counter.text}
              </span>
            )}
          </div>
        )}
      </div>
    );
  },
);
