import { useEffect, useId, useMemo, useRef, useState } from "react";
import type { KeyValueStore } from "../../base/env";
import {
  type PaletteAction,
  type PaletteContext,
  RECENT_KEY,
  collectActions,
} from "../../base/palette/registry";
import {
  type PaletteRow,
  paletteGroups,
  pushRecent,
  readRecent,
} from "../../base/palette/rows";
import {
  type FoundMessage,
  type SearchHit,
  messageHits,
  searchAll,
  wantsMessageSearch,
} from "../../base/palette/search";
import { useI18n, useServices, useStreamer } from "../context";
import { failureText } from "../../base/errorText";

export interface PaletteProps {
  open: boolean;
  onClose(): void;
  ctx: PaletteContext;
  /** Opens a search hit; the palette has closed already. */
  onOpenHit(hit: SearchHit): void;
  channelName(id: string): string;
  authorName?(id: string): string;
  /** The server's message search; absent while offline. */
  searchMessages?: (query: string) => Promise<FoundMessage[]>;
  storage?: KeyValueStore;
  messageDelay?: number;
  initialQuery?: string;
}

const ISO = /^\d{4}-\d\d-\d\dT\d\d:\d\d/;

/** The command palette: actions of every provider and scored search, keyboard first. */
export function Palette(p: PaletteProps) {
  if (!p.open) return null;
  return <PaletteDialog {...p} />;
}

function PaletteDialog({
  onClose,
  ctx,
  onOpenHit,
  channelName,
  authorName = (id) => id,
  searchMessages,
  storage,
  messageDelay = 250,
  initialQuery = "",
}: PaletteProps) {
  const { t } = useI18n();
  const { env } = useServices();
  const streamer = useStreamer();
  const store = storage ?? env.storage;
  const [query, setQuery] = useState(initialQuery);
  const [selected, setSelected] = useState(0);
  const [pending, setPending] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [found, setFound] = useState<SearchHit[]>([]);
  const [busy, setBusy] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const listId = useId();

  useEffect(() => input.current?.focus(), []);

  // Server message hits a moment after the last keystroke; a newer query or
  // closing drops the older answer.
  useEffect(() => {
    // Kept as it is when empty already: opening draws the palette once.
    setFound((shown) => (shown.length === 0 ? shown : []));
    if (!searchMessages || !wantsMessageSearch(query)) return;
    let current = true;
    const timer = env.clock.setTimeout(() => {
      searchMessages(query.trim()).then(
        (list) =>
          current &&
          setFound(
            messageHits(
              list,
              channelName,
              authorName,
              streamer.on,
              t("palette.newMessage"),
            ),
          ),
        () => current && setFound([]),
      );
    }, messageDelay);
    return () => {
      current = false;
      env.clock.clearTimeout(timer);
    };
  }, [query, searchMessages]); // eslint-disable-line react-hooks/exhaustive-deps

  // Providers are asked again on every keystroke: what they read (channels,
  // the dock, the snapshot) may have changed since the palette opened.
  const actions = useMemo(() => collectActions(ctx), [ctx, query]); // eslint-disable-line react-hooks/exhaustive-deps
  const recent = readRecent(store.get(RECENT_KEY));
  const hits = useMemo(
    () => (query.trim() ? searchAll(query, ctx.t) : []),
    [query, ctx.t],
  );
  const groups = paletteGroups(query, actions, recent, [...hits, ...found]);
  const rows: PaletteRow[] = groups.flatMap((g) => g.rows);
  const sel = Math.min(selected, Math.max(0, rows.length - 1));

  const runAction = async (a: PaletteAction) => {
    if (a.consequential && pending !== a.id) {
      setPending(a.id);
      return;
    }
    setPending(null);
    try {
      store.set(RECENT_KEY, JSON.stringify(pushRecent(recent, a.id)));
    } catch {
      /* recents are a convenience; a refused write loses nothing */
    }
    setBusy(true);
    try {
      await a.run(ctx);
      onClose();
    } catch (err) {
      setError(failureText(err));
      setBusy(false);
    }
  };
  const runRow = (row: PaletteRow | undefined) => {
    if (!row || busy) return;
    if (row.type === "hit") {
      onClose();
      onOpenHit(row.hit);
    } else void runAction(row.action);
  };

  const onKey = (e: React.KeyboardEvent) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      const step = e.key === "ArrowDown" ? 1 : -1;
      setSelected(
        Math.min(Math.max(0, sel + step), Math.max(0, rows.length - 1)),
      );
      setPending(null);
    } else if (e.key === "Enter") {
      e.preventDefault();
      runRow(rows[sel]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      if (pending) setPending(null);
      else onClose();
    } else if (e.key === "Tab") {
      // A modal dialog: Tab walks its own controls and never leaves it.
      const stops = [
        ...e.currentTarget.querySelectorAll<HTMLElement>(
          'input, button:not([disabled]), [href], [tabindex]:not([tabindex="-1"])',
        ),
      ];
      e.preventDefault();
      if (stops.length === 0) return;
      const at = stops.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey
        ? at <= 0
          ? stops.length - 1
          : at - 1
        : at >= stops.length - 1
          ? 0
          : at + 1;
      stops[next]!.focus();
    }
  };

  const freshness = (text: string) =>
    ISO.test(text)
      ? new Date(text).toLocaleString(undefined, {
          month: "short",
          day: "numeric",
          hour: "2-digit",
          minute: "2-digit",
        })
      : text;
  let index = -1;

  return (
    <div
      className="cv-palette-backdrop"
      data-testid="palette-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={t("palette.label")}
        className="cv-palette gu-glass"
        data-testid="palette"
        onKeyDown={onKey}
      >
        <input
          ref={input}
          className="gu-input cv-palette-input"
          role="combobox"
          aria-expanded="true"
          aria-controls={listId}
          aria-autocomplete="list"
          aria-label={t("palette.label")}
          aria-activedescendant={rows.length ? `${listId}-${sel}` : undefined}
          placeholder={t("palette.placeholder")}
          value={query}
          data-testid="palette-input"
          onChange={(e) => {
            setQuery(e.target.value);
            setSelected(0);
            setPending(null);
            setError(null);
          }}
        />
        <div
          id={listId}
          role="listbox"
          hidden={rows.length === 0}
          aria-label={t("palette.label")}
          className="cv-palette-list"
        >
          {groups.map((g) => (
            <div role="group" aria-label={t(g.heading)} key={g.heading}>
              <div className="cv-palette-heading" aria-hidden="true">
                {t(g.heading)}
              </div>
              {g.rows.map((row) => {
                index++;
                const i = index;
                const isSel = i === sel;
                const id = row.type === "hit" ? row.hit.id : row.action.id;
                return (
                  <div
                    key={id}
                    id={`${listId}-${i}`}
                    role="option"
                    aria-selected={isSel}
                    className={`cv-palette-row${isSel ? " cv-palette-row-on" : ""}`}
                    data-testid={`palette-row-${id}`}
                    onMouseDown={(e) => e.preventDefault()}
                    onMouseEnter={() => setSelected(i)}
                    onClick={() => {
                      setSelected(i);
                      runRow(row);
                    }}
                  >
                    {row.type === "action" ? (
                      <>
                        <span className="cv-palette-title">
                          {pending === row.action.id
                            ? `${row.action.preview ?? row.action.label} — ${t("palette.confirm")}`
                            : row.action.label}
                        </span>
                        {row.action.hint && (
                          <span className="cv-muted cv-palette-sub">
                            {row.action.hint}
                          </span>
                        )}
                        {row.action.consequential && (
                          <span className="cv-chip">
                            {t("palette.consequential")}
                          </span>
                        )}
                      </>
                    ) : (
                      <>
                        <span className="cv-palette-title">
                          {row.hit.title}
                        </span>
                        <span className="cv-muted cv-palette-sub">
                          {row.hit.subtitle}
                        </span>
                        {row.hit.freshness && (
                          <span
                            className="cv-muted cv-palette-fresh"
                            title={t("palette.freshness")}
                          >
                            {freshness(row.hit.freshness)}
                          </span>
                        )}
                      </>
                    )}
                  </div>
                );
              })}
            </div>
          ))}
        </div>
        {rows.length === 0 && (
          <p className="cv-muted cv-palette-empty">
            {query.trim()
              ? t("palette.noResults", { query: query.trim() })
              : t("palette.empty")}
          </p>
        )}
        {error && (
          <p
            className="cv-text-danger"
            role="alert"
            data-testid="palette-error"
          >
            {error}
          </p>
        )}
        <div className="cv-palette-foot cv-muted">
          <span>{t("palette.keys")}</span>
          <span aria-live="polite">
            {t("palette.count", { count: rows.length })}
          </span>
        </div>
      </div>
    </div>
  );
}
