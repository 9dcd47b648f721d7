import { labelOf } from "../../base/i18n/label";
import { type ReactNode, useState } from "react";
import {
  type CategoryRecord,
  type ChannelRecord,
  groupChannels,
  kindIcon,
} from "../../base/community/groups";
import { type RoomMembers, roomCountLabel } from "../../base/community/rooms";
import { type CallView, RoomRows, micSymbol } from "../community/ShellParts";
import { IconButton } from "../kit/basics";
import { Icon } from "../kit/icons";
import { Name } from "../kit/identity";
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
import { plainText } from "../../base/chat/body";
import { useI18n, useServices, useStreamer } from "../context";

type NamedSection = Exclude<NavTarget["section"], "channel">;

export interface SidebarProps {
  title: string;
  /** The workspace's emoji before the title. */
  icon?: string | null;
  /** Shown over the content above a scrim (narrow windows). */
  floating?: boolean;
  /** The channel list above the sections (local mode, where it is the one working feature). */
  channelsFirst?: boolean;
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
  /** Absent while nobody is signed in: pins are kept per account. */
  onTogglePin?(target: NavTarget): void;
  /** Answers the refusal text, or null when the channel was made. */
  onCreateChannel(name: string): Promise<string | null>;
  onHide(): void;
  /** On a community server: its channel records and categories for grouping. */
  channelRecords?: ChannelRecord[];
  categories?: CategoryRecord[];
  /** Who is in each voice or ops room, by channel id. */
  rooms?: ReadonlyMap<string, RoomMembers>;
  /** "signedIn" or "offline" picks the empty text when nobody may create channels. */
  audience?: "signedIn" | "offline";
  /** Shown below the channels: the call panel and the own card. */
  footer?: ReactNode;
  /** Whether the footer holds a call panel (the places then start folded). */
  callShown?: boolean;
  /** The page clock, for the time people have been in a call. */
  now?: number;
  /** What on the dock needs the user, shown on the dock's entry when above 0. */
  dockAttention?: number;
  /** The dock's active operation, shown under the sections. */
  currentOperation?: {
    name: string;
    status: string;
    detail: string;
    onOpen(): void;
  } | null;
}

const RECENTS_SHOWN = 4;
const FOLDED_KEY = "corvalen.sidebar.collapsedRooms.v1";

function readFolded(storage: { get(k: string): string | null }): Set<string> {
  try {
    const v: unknown = JSON.parse(storage.get(FOLDED_KEY) ?? "[]");
    return new Set(
      Array.isArray(v) ? v.filter((x) => typeof x === "string") : [],
    );
  } catch {
    return new Set();
  }
}

export function Sidebar(p: SidebarProps) {
  const { t } = useI18n();
  const { storage } = useServices().env;
  const streamer = useStreamer();
  const [exploreOpen, setExploreOpen] = useState(false);
  // Read on every draw, so that without a choice of the user's the block
  // follows the call panel and the sidebar's height as they change.
  const [, placesToggled] = useState(0);
  const placesOpen = readRecentOpen(
    storage,
    p.compact ?? false,
    p.callShown ?? false,
  );
  const [filter, setFilter] = useState("");
  const [creating, setCreating] = useState(false);
  const [folded, setFolded] = useState(() => readFolded(storage));
  const toggleFold = (id: string) => {
    const next = new Set(folded);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setFolded(next);
    storage.set(FOLDED_KEY, JSON.stringify([...next]));
  };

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
  const canPinHere =
    p.onTogglePin !== undefined &&
    !pinned.has(here) &&
    p.current.section !== "dock" &&
    !(p.current.section === "channel" && p.current.channelId === "");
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
        {section === "dock" && (p.dockAttention ?? 0) > 0 && (
          <span
            className="cv-badge"
            data-testid="nav-dock-attention"
            title={t("dock.attention", { count: p.dockAttention })}
          >
            <span aria-hidden="true">{p.dockAttention}</span>
            <span className="cv-visually-hidden">
              {t("dock.attention", { count: p.dockAttention })}
            </span>
          </span>
        )}
      </button>
    </li>
  );

  const shown = filterChannels(p.channels, filter);
  const total = unreadTotal(p.channels);

  const channelList = (
    <nav aria-label={t("nav.channels")} data-testid="channel-list">
      <div className="cv-section-header">
        <h3>
          {t("nav.channels")}
          {total > 0 && (
            <span
              className="cv-badge"
              aria-label={t("nav.unreadAll", { n: total })}
            >
              {total}
            </span>
          )}
        </h3>
        {p.canManageChannels && !creating && (
          <IconButton
            label={t("nav.createChannel")}
            onClick={() => setCreating(true)}
            testId="create-channel"
          >
            <Icon name="add" />
          </IconButton>
        )}
      </div>
      {creating && (
        <CreateChannel
          onClose={() => setCreating(false)}
          onCreate={p.onCreateChannel}
        />
      )}
      {p.channels.length >= FILTER_FROM && (
        <input
          type="search"
          className="gu-input cv-channel-filter"
          placeholder={t("nav.filter")}
          aria-label={t("nav.filterChannels")}
          value={filter}
          onChange={(e) => setFilter(e.target.value)}
          data-testid="channel-filter"
        />
      )}
      {shown.length > 0 ? (
        groupChannels(shown, p.channelRecords ?? [], p.categories ?? []).map(
          (group) => (
            <div key={group.category?.id ?? "-"} className="cv-channel-group">
              {group.category && (
                <h4 className="cv-category" data-testid="category">
                  <Name clip>{group.category.name}</Name>
                </h4>
              )}
              <ul>
                {group.channels.map((c) => {
                  const current =
                    p.current.section === "channel" &&
                    p.current.channelId === c.channelId;
                  const room = p.rooms?.get(c.channelId);
                  const count = room ? roomCountLabel(room) : "";
                  const roomName = `${kindIcon(c.kind)} ${c.name}`;
                  const isFolded = folded.has(c.channelId);
                  return (
                    <li key={c.channelId}>
                      <div className="cv-channel-row">
                        <button
                          type="button"
                          className={
                            c.unread > 0 && !current
                              ? "cv-channel cv-channel-unread"
                              : "cv-channel"
                          }
                          aria-current={current ? "page" : undefined}
                          data-channel-name={c.name}
                          data-testid="channel"
                          onClick={() => p.onChannel(c.channelId, c.name)}
                        >
                          <span className="cv-channel-line">
                            <span aria-hidden="true">{kindIcon(c.kind)}</span>{" "}
                            <Name clip>{c.name}</Name>
                            {count && (
                              <span
                                className="cv-muted cv-small"
                                aria-label={
                                  room!.kind === "ops"
                                    ? t("sidebar.members.countOps", {
                                        connected: room!.connectedCount,
                                        assigned: Math.max(
                                          room!.assignedCount,
                                          room!.connectedCount,
                                        ),
                                      })
                                    : t("sidebar.members.countVoice", {
                                        count: room!.connectedCount,
                                      })
                                }
                              >
                                {" "}
                                {count}
                              </span>
                            )}
                            {c.unread > 0 && (
                              <span
                                className="cv-badge"
                                aria-label={t("nav.unread", { n: c.unread })}
                              >
                                {badgeCount(c.unread)}
                              </span>
                            )}
                          </span>
                          {!p.compact && c.lastPreview && (
                            <span className="cv-muted cv-channel-preview">
                              {streamer.mask(
                                plainText(c.lastPreview),
                                "message",
                              )}
                            </span>
                          )}
                        </button>
                        {room && room.rows.length > 0 && (
                          <IconButton
                            label={t(
                              isFolded
                                ? "sidebar.members.expand"
                                : "sidebar.members.collapse",
                              { room: roomName },
                            )}
                            aria-expanded={!isFolded}
                            onClick={() => toggleFold(c.channelId)}
                            className="cv-room-fold"
                          >
                            <Icon
                              name={isFolded ? "collapsed" : "expand"}
                              size={12}
                            />
                          </IconButton>
                        )}
                      </div>
                      {room && room.rows.length > 0 && !isFolded && (
                        <RoomRows room={room} now={p.now ?? Date.now()} />
                      )}
                    </li>
                  );
                })}
              </ul>
            </div>
          ),
        )
      ) : (
        <p className="cv-muted" data-testid="channels-empty">
          {filter.trim() && p.channels.length > 0
            ? t("nav.noMatch", { filter })
            : filter.trim()
              ? t("nav.noChannels")
              : p.canManageChannels
                ? t("nav.noChannelsCreate")
                : p.audience === "signedIn"
                  ? t("nav.noChannelsSignedIn")
                  : p.audience === "offline"
                    ? t("nav.noChannelsOffline")
                    : t("nav.noChannels")}
        </p>
      )}
    </nav>
  );

  return (
    <aside
      id="cv-sidebar"
      className={[
        "cv-sidebar",
        p.floating && "cv-sidebar-floating",
        p.compact && "cv-sidebar-compact",
      ]
        .filter(Boolean)
        .join(" ")}
      aria-label={t("nav.sidebar")}
      data-testid="sidebar"
      data-floating={p.floating ? "true" : undefined}
      data-compact={p.compact ? "true" : undefined}
    >
      <header className="cv-sidebar-head">
        <div className="cv-sidebar-name">
          <p className="cv-sidebar-title" title={p.title}>
            {p.icon && (
              <span className="cv-emoji" aria-hidden="true">
                {p.icon}{" "}
              </span>
            )}
            <Name>{p.title}</Name>
          </p>
          <p className="cv-muted cv-sidebar-status">{p.status}</p>
        </div>
        <IconButton
          label={t("nav.hide")}
          aria-controls="cv-sidebar"
          onClick={p.onHide}
          testId="hide-navigation"
          className="cv-sidebar-hide"
        >
          <Icon name="hideNav" />
        </IconButton>
      </header>

      {p.channelsFirst && channelList}

      <nav aria-label={t("nav.sections")}>
        <ul>{p.sections.primary.map(sectionButton)}</ul>
        <button
          type="button"
          className="cv-sidebar-toggle"
          aria-expanded={exploreOpen || inMore}
          onClick={() => setExploreOpen((v) => !v)}
          data-testid="nav-explore"
        >
          <Icon name={exploreOpen ? "expand" : "collapsed"} size={14} />{" "}
          {t("nav.more")}
          {!exploreOpen && inMore ? " •" : ""}
        </button>
        {(exploreOpen || inMore) && (
          <ul>{p.sections.more.map(sectionButton)}</ul>
        )}
      </nav>

      {p.currentOperation && (
        <button
          type="button"
          className="cv-current-op"
          onClick={p.currentOperation.onOpen}
          data-testid="current-operation"
        >
          <span className="cv-current-op-label">
            {t("nav.currentOperation")}
          </span>
          <span className="cv-current-op-name">{p.currentOperation.name}</span>
          <span className="cv-muted cv-small">
            {[
              labelOf(t, "ops.status.", p.currentOperation.status),
              p.currentOperation.detail,
            ]
              .filter(Boolean)
              .join(" · ")}
          </span>
        </button>
      )}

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
              placesToggled((n) => n + 1);
            }}
            title={`${t("nav.pinned")} & ${t("nav.recent")}`}
            data-testid="places-toggle"
          >
            <Icon name={placesOpen ? "expand" : "collapsed"} size={14} />
            <span className="cv-ellipsis">
              {t("nav.pinned")} & {t("nav.recent")}
            </span>
            {!placesOpen && p.pins.length > 0 ? (
              <span>({p.pins.length})</span>
            ) : null}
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
                    <button
                      type="button"
                      title={placeLabel(target)}
                      onClick={() => open(target)}
                    >
                      {placeLabel(target)}
                    </button>
                    {p.onTogglePin && (
                      <IconButton
                        label={`${action} ${placeLabel(target)}`}
                        title={action}
                        onClick={() => p.onTogglePin?.(target)}
                      >
                        <Icon name="pin" filled={pinned} size={14} />
                      </IconButton>
                    )}
                  </li>
                );
              })}
              {canPinHere && (
                <li className="cv-place cv-place-pin">
                  {/* The star stands in the same column as the places'
                      own pin buttons above it. */}
                  <button
                    type="button"
                    onClick={() => p.onTogglePin?.(p.current)}
                    title={`${t("nav.pin")}: ${placeLabel(p.current)}`}
                    data-testid="pin-current"
                  >
                    <span className="cv-ellipsis">
                      {t("nav.pin")}: {placeLabel(p.current)}
                    </span>
                    <Icon name="pin" size={14} />
                  </button>
                </li>
              )}
            </ul>
          )}
        </section>
      )}

      {!p.channelsFirst && channelList}
      {p.footer}
      <p
        className="cv-muted cv-connection"
        data-testid="connection-label"
        data-state={p.connectionLabel}
      >
        {t(`server.badge.${p.connectionLabel}`)}
      </p>
    </aside>
  );
}

function CreateChannel({
  onClose,
  onCreate,
}: {
  onClose(): void;
  onCreate(name: string): Promise<string | null>;
}) {
  const { t } = useI18n();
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
      onClose();
    }
  };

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
        aria-label={t("nav.newChannelName")}
        placeholder={t("nav.newChannelPlaceholder")}
        maxLength={50}
        autoFocus
        value={name}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            onClose();
          }
        }}
        data-testid="new-channel"
      />
      <button
        type="submit"
        className="cv-button cv-button-primary"
        disabled={!valid || busy}
        data-testid="add-channel"
      >
        {t("nav.add")}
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
  call,
}: {
  unread: number;
  onShow(): void;
  /** During a call: the microphone's state, a mute toggle and leaving. */
  call?: { view: CallView; onMute(): void; onLeave(): void };
}) {
  const { t } = useI18n();
  const label = unread > 0 ? t("nav.showUnread", { n: unread }) : t("nav.show");
  return (
    <nav
      className="cv-strip"
      aria-label={t("nav.collapsed")}
      data-testid="nav-strip"
    >
      <IconButton label={label} onClick={onShow} testId="show-navigation">
        <Icon name="menu" size={20} />
        {unread > 0 && (
          <span className="cv-badge" aria-hidden="true">
            {badgeCount(unread)}
          </span>
        )}
      </IconButton>
      {call && (
        <>
          <span className="cv-strip-mic" aria-hidden="true">
            {micSymbol(call.view).trim()}
          </span>
          <IconButton
            label={call.view.micMuted ? t("call.unmute") : t("call.mute")}
            onClick={call.onMute}
            testId="strip-mute"
          >
            {call.view.micMuted ? "🔇" : "🎙"}
          </IconButton>
          <IconButton
            label={t("call.leaveChannel", { channel: call.view.channelName })}
            onClick={call.onLeave}
            testId="strip-leave"
          >
            ✕
          </IconButton>
        </>
      )}
    </nav>
  );
}
