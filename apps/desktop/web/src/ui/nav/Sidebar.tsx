import { useState } from "react";
import { IconButton } from "../kit/basics";
import {
  FILTER_FROM,
  type ChannelEntry,
  badgeCount,
  filterChannels,
  unreadTotal,
} from "../../base/root/channels";
import { type NavTarget, targetKey } from "../../base/root/history";
import { readRecentOpen, writeRecentOpen } from "../../base/root/places";
import { sectionLabelKey } from "../../base/root/sections";
import { channelNameProblems } from "../../base/kit/rules";
import { useI18n, useServices, useStreamer } from "../context";

type NamedSection = Exclude<NavTarget["section"], "channel">;

export interface SidebarProps {
  title: string;
  /** Under the title: where the sidebar's data comes from. */
  status: string;
  sections: { primary: NamedSection[]; more: NamedSection[] };
  current: NavTarget;
  /** The channel list in sidebar order, with the counts as shown. */
  channels: ChannelEntry[];
  pins: NavTarget[];
  recents: NavTarget[];
  canManageChannels: boolean;
  compact?: boolean;
  connectionLabel: string;
  onSection(section: NamedSection): void;
  onChannel(channelId: string, name: string): void;
  onTogglePin(target: NavTarget): void;
  /** Answers the refusal text, or null when the channel was made. */
  onCreateChannel(name: string): Promise<string | null>;
  onHide(): void;
}

const RECENTS_SHOWN = 4;

export function Sidebar(p: SidebarProps) {
  const { t } = useI18n();
  const { storage } = useServices().env;
  const streamer = useStreamer();
  const [exploreOpen, setExploreOpen] = useState(false);
  const [placesOpen, setPlacesOpen] = useState(() =>
    readRecentOpen(storage, p.compact ?? false),
  );
  const [filter, setFilter] = useState("");

  const here = targetKey(p.current);
  const currentSection =
    p.current.section === "channel" ? null : p.current.section;
  const inMore =
    currentSection !== null && p.sections.more.includes(currentSection);
  const channelName = (id: string) =>
    p.channels.find((c) => c.channelId === id)?.name ?? id;
  const placeLabel = (target: NavTarget) =>
    target.section === "channel"
      ? `# ${channelName(target.channelId)}`
      : t(sectionLabelKey(target.section));
  const open = (target: NavTarget) =>
    target.section === "channel"
      ? p.onChannel(target.channelId, channelName(target.channelId))
      : p.onSection(target.section);

  const pinned = new Set(p.pins.map(targetKey));
  const recents = p.recents
    .filter((r) => !pinned.has(targetKey(r)) && targetKey(r) !== here)
    .slice(0, RECENTS_SHOWN);
  const canPinHere = !pinned.has(here) && p.current.section !== "dock";
  const showPlaces = p.pins.length > 0 || recents.length > 0 || canPinHere;

  const sectionButton = (section: NamedSection) => (
    <li key={section}>
      <button
        type="button"
        aria-current={currentSection === section ? "page" : undefined}
        data-testid={`nav-${section}`}
        onClick={() => p.onSection(section)}
      >
        {t(sectionLabelKey(section))}
      </button>
    </li>
  );

  const shown = filterChannels(p.channels, filter);
  const total = unreadTotal(p.channels);

  return (
    <aside
      id="cv-sidebar"
      className="cv-sidebar"
      aria-label="Sidebar"
      data-testid="sidebar"
    >
      <header className="cv-sidebar-head">
        <div>
          <p className="cv-sidebar-title">{p.title}</p>
          <p className="cv-muted cv-sidebar-status">{p.status}</p>
        </div>
        <IconButton
          label="Hide navigation"
          aria-controls="cv-sidebar"
          onClick={p.onHide}
          testId="hide-navigation"
        >
          «
        </IconButton>
      </header>

      <nav aria-label={t("nav.sections")}>
        <ul>{p.sections.primary.map(sectionButton)}</ul>
        <button
          type="button"
          className="cv-sidebar-toggle"
          aria-expanded={exploreOpen || inMore}
          onClick={() => setExploreOpen((v) => !v)}
          data-testid="nav-explore"
        >
          {exploreOpen ? "▾" : "▸"} {t("nav.more")}
          {!exploreOpen && inMore ? " •" : ""}
        </button>
        {(exploreOpen || inMore) && (
          <ul>{p.sections.more.map(sectionButton)}</ul>
        )}
      </nav>

      {showPlaces && (
        <section
          className="cv-places"
          aria-label={`${t("nav.pinned")} & ${t("nav.recent")}`}
        >
          <button
            type="button"
            className="cv-sidebar-toggle"
            aria-expanded={placesOpen}
            onClick={() => {
              writeRecentOpen(storage, !placesOpen);
              setPlacesOpen(!placesOpen);
            }}
            data-testid="places-toggle"
          >
            {placesOpen ? "▾" : "▸"} {t("nav.pinned")} & {t("nav.recent")}
            {!placesOpen && p.pins.length > 0 ? ` (${p.pins.length})` : ""}
          </button>
          {placesOpen && (
            <ul data-testid="places">
              {[
                ...p.pins.map((target) => ({ target, pinned: true })),
                ...recents.map((target) => ({ target, pinned: false })),
              ].map(({ target, pinned }) => {
                const action = t(pinned ? "nav.unpin" : "nav.pin");
                return (
                  <li key={targetKey(target)} className="cv-place">
                    <button type="button" onClick={() => open(target)}>
                      {placeLabel(target)}
                    </button>
                    <IconButton
                      label={`${action} ${placeLabel(target)}`}
                      title={action}
                      onClick={() => p.onTogglePin(target)}
                    >
                      {pinned ? "★" : "☆"}
                    </IconButton>
                  </li>
                );
              })}
              {canPinHere && (
                <li>
                  <button
                    type="button"
                    onClick={() => p.onTogglePin(p.current)}
                    data-testid="pin-current"
                  >
                    ☆ {t("nav.pin")}: {placeLabel(p.current)}
                  </button>
                </li>
              )}
            </ul>
          )}
        </section>
      )}

      <nav aria-label="Channels" data-testid="channel-list">
        <div className="cv-section-header">
          <h3>
            Channels
            {total > 0 && (
              <span
                className="cv-badge"
                aria-label={`${total} unread in all channels`}
              >
                {total}
              </span>
            )}
          </h3>
          {p.canManageChannels && (
            <CreateChannel onCreate={p.onCreateChannel} />
          )}
        </div>
        {p.channels.length >= FILTER_FROM && (
          <input
            type="search"
            className="gu-input cv-channel-filter"
            placeholder="Filter…"
            aria-label="Filter channels"
            value={filter}
            onChange={(e) => setFilter(e.target.value)}
            data-testid="channel-filter"
          />
        )}
        {shown.length > 0 ? (
          <ul>
            {shown.map((c) => {
              const current =
                p.current.section === "channel" &&
                p.current.channelId === c.channelId;
              return (
                <li key={c.channelId}>
                  <button
                    type="button"
                    className={
                      c.unread > 0 && !current
                        ? "cv-channel cv-channel-unread"
                        : "cv-channel"
                    }
                    aria-current={current ? "page" : undefined}
                    data-channel-name={c.name}
                    onClick={() => p.onChannel(c.channelId, c.name)}
                  >
                    <span className="cv-channel-line">
                      <span aria-hidden="true">#</span> {c.name}
                      {c.unread > 0 && (
                        <span
                          className="cv-badge"
                          aria-label={`${c.unread} unread`}
                        >
                          {badgeCount(c.unread)}
                        </span>
                      )}
                    </span>
                    {!p.compact && c.lastPreview && (
                      <span className="cv-muted cv-channel-preview">
                        {streamer.mask(c.lastPreview, "message")}
                      </span>
                    )}
                  </button>
                </li>
              );
            })}
          </ul>
        ) : (
          <p className="cv-muted" data-testid="channels-empty">
            {filter.trim() && p.channels.length > 0
              ? `No channels match “${filter}”.`
              : p.canManageChannels
                ? "No channels yet — create one with + above."
                : "No channels yet."}
          </p>
        )}
      </nav>
      <p className="cv-muted cv-connection" data-testid="connection-label">
        {p.connectionLabel}
      </p>
    </aside>
  );
}

function CreateChannel({
  onCreate,
}: {
  onCreate(name: string): Promise<string | null>;
}) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const valid = channelNameProblems(name).length === 0;

  const add = async () => {
    if (!valid || busy) return;
    setBusy(true);
    const refusal = await onCreate(name);
    setBusy(false);
    setError(refusal);
    if (refusal === null) {
      setName("");
      setOpen(false);
    }
  };

  if (!open) {
    return (
      <IconButton
        label="Create channel"
        onClick={() => setOpen(true)}
        testId="create-channel"
      >
        +
      </IconButton>
    );
  }
  return (
    <form
      className="cv-new-channel"
      onSubmit={(e) => {
        e.preventDefault();
        void add();
      }}
    >
      <input
        className="gu-input"
        name="new-channel"
        aria-label="New channel name"
        maxLength={50}
        autoFocus
        value={name}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            setOpen(false);
            setError(null);
          }
        }}
        data-testid="new-channel"
      />
      <button type="submit" className="cv-button" disabled={!valid || busy}>
        Add
      </button>
      {error && (
        <p role="alert" className="cv-field-error">
          {error}
        </p>
      )}
    </form>
  );
}

/** What replaces the sidebar while it is hidden. */
export function CollapsedStrip({
  unread,
  onShow,
}: {
  unread: number;
  onShow(): void;
}) {
  const label =
    unread > 0 ? `Show navigation (${unread} unread)` : "Show navigation";
  return (
    <nav
      className="cv-strip"
      aria-label="Navigation (collapsed)"
      data-testid="nav-strip"
    >
      <IconButton label={label} onClick={onShow} testId="show-navigation">
        ☰
        {unread > 0 && (
          <span className="cv-badge" aria-hidden="true">
            {badgeCount(unread)}
          </span>
        )}
      </IconButton>
    </nav>
  );
}
