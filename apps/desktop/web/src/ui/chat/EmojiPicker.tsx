import { useEffect, useId, useRef, useState } from "react";
import { useI18n } from "../context";
import {
  EMOJI,
  EMOJI_GROUPS,
  type EmojiGroupId,
  QUICK_REACTIONS,
  RECENT_SHOWN,
  searchEmoji,
} from "../../base/chat/emoji";

function Grid({
  emoji,
  onPick,
  label,
}: {
  emoji: readonly { emoji: string; name: string }[];
  onPick(emoji: string): void;
  label: string;
}) {
  return (
    <div className="cv-emoji-grid" role="group" aria-label={label}>
      {emoji.map((e) => (
        <button
          key={e.emoji}
          type="button"
          className="cv-emoji-cell"
          title={e.name}
          aria-label={e.name}
          onClick={() => onPick(e.emoji)}
        >
          {e.emoji}
        </button>
      ))}
    </div>
  );
}

const named = (emoji: string) =>
  EMOJI.find((e) => e.emoji === emoji) ?? { emoji, name: emoji };

/** The reaction picker: a search, the recent (or quick) reactions, and the groups as tabs. */
export function EmojiPicker({
  recent,
  onPick,
  onClose,
}: {
  recent: readonly string[];
  onPick(emoji: string): void;
  onClose(): void;
}) {
  const { t } = useI18n();
  const [query, setQuery] = useState("");
  const [group, setGroup] = useState<EmojiGroupId>("smileys");
  const root = useRef<HTMLDivElement>(null);
  const search = useRef<HTMLInputElement>(null);
  const panelId = useId();

  useEffect(() => {
    search.current?.focus();
    const outside = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [onClose]);

  const pick = (emoji: string) => {
    onPick(emoji);
    onClose();
  };
  const found = query.trim() ? searchEmoji(query) : null;
  const first =
    recent.length > 0 ? recent.slice(0, RECENT_SHOWN) : QUICK_REACTIONS;

  return (
    <div
      ref={root}
      className="cv-emoji-picker gu-glass"
      role="dialog"
      aria-label={t("chat.addReaction")}
      data-testid="emoji-picker"
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          onClose();
        }
      }}
    >
      <input
        ref={search}
        className="gu-input cv-emoji-search"
        type="search"
        placeholder={t("chat.emojiSearch")}
        aria-label={t("chat.emojiSearchLabel")}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        onKeyDown={(e) => {
          // Enter takes the first hit, as typing a name and confirming it.
          if (e.key === "Enter" && !e.nativeEvent.isComposing) {
            e.preventDefault();
            if (found && found.length > 0) pick(found[0]!.emoji);
          }
        }}
        data-testid="emoji-search"
      />
      {found ? (
        found.length > 0 ? (
          <Grid emoji={found} onPick={pick} label={t("chat.emojiMatching")} />
        ) : (
          <p className="cv-muted">{t("chat.emojiNone")}</p>
        )
      ) : (
        <>
          <Grid
            emoji={first.map(named)}
            onPick={pick}
            label={
              recent.length > 0 ? t("chat.emojiRecent") : t("chat.emojiQuick")
            }
          />
          <div
            role="tablist"
            aria-label={t("chat.emojiGroups")}
            className="cv-emoji-tabs"
          >
            {EMOJI_GROUPS.map((g) => (
              <button
                key={g.id}
                type="button"
                role="tab"
                aria-selected={g.id === group}
                aria-controls={panelId}
                title={t(`chat.emojiGroup.${g.id}`)}
                aria-label={t(`chat.emojiGroup.${g.id}`)}
                onClick={() => setGroup(g.id)}
                className="cv-emoji"
              >
                {g.icon}
              </button>
            ))}
          </div>
          <div id={panelId} role="tabpanel">
            <Grid
              emoji={EMOJI.filter((e) => e.group === group)}
              onPick={pick}
              label={t(`chat.emojiGroup.${group}`)}
            />
          </div>
        </>
      )}
    </div>
  );
}
