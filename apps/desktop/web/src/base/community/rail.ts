/**
 * The rail of saved communities: what each entry shows (icon, second line,
 * unread marker, labels) and how the saved list changes (add, rename, move,
 * remove, and the refresh from the server's own name and icon).
 */
import type { SavedCommunity } from "../settings/record";
import { shownName } from "../kit/identity";

export const RAIL_LIMIT = 24;
export const RAIL_LABEL_MAX = 40;

export type RailConnection = "online" | "connecting" | "offline";

/** The key without its scheme and trailing slashes. */
export const shownAddress = (key: string): string =>
  key.replace(/^[A-Za-z]+:\/\//, "").replace(/\/+$/, "");

export const communityDisplayName = (c: SavedCommunity): string =>
  shownName(c.label || c.name) || shownAddress(c.key);

const sameKey = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

export const emptyEntry = (key: string): SavedCommunity => ({
  key,
  name: "",
  label: "",
  icon: "",
  iconImage: "",
});

/** The saved list, plus the current address at the end when it is not saved. */
export function railEntries(
  saved: SavedCommunity[],
  current: string,
): SavedCommunity[] {
  if (!current || saved.some((c) => sameKey(c.key, current))) return saved;
  return [...saved, emptyEntry(current)];
}

interface HostPort {
  host: string;
  port: string;
  /** An IPv4 address, a bracketed IPv6 address or localhost. */
  ip: boolean;
}

function hostPort(shown: string): HostPort {
  const authority = shown.split("/")[0] ?? "";
  let host = authority;
  let port = "";
  const v6 = /^(\[[^\]]*\])(?::(\d+))?$/.exec(authority);
  if (v6) {
    host = v6[1]!;
    port = v6[2] ?? "";
  } else {
    const at = authority.lastIndexOf(":");
    if (at >= 0) {
      host = authority.slice(0, at);
      port = authority.slice(at + 1);
    }
  }
  const ip =
    v6 !== null ||
    /^\d{1,3}(\.\d{1,3}){3}$/.test(host) ||
    host.toLowerCase() === "localhost";
  return { host, port, ip };
}

const firstChars = (s: string, n: number) => Array.from(s).slice(0, n).join("");

function nameInitials(name: string): string {
  const parts = name.split(/[\s._-]+/).filter(Boolean);
  if (parts.length === 0) return "?";
  if (parts.length === 1) return firstChars(parts[0]!, 2).toUpperCase();
  return (firstChars(parts[0]!, 1) + firstChars(parts[1]!, 1)).toUpperCase();
}

/** The text in an entry's icon when it has no picture. */
export function railIcon(c: SavedCommunity): string {
  if (c.icon) return c.icon;
  if (c.label || c.name) return nameInitials(communityDisplayName(c));
  const { host, port, ip } = hostPort(shownAddress(c.key));
  if (ip) return port ? ":" + port.slice(-2) : "IP";
  return firstChars(host.replace(/^www\./i, ""), 2).toUpperCase();
}

/** Under the icon, only to tell apart entries that share a display name. */
export function railSecondLine(
  c: SavedCommunity,
  all: SavedCommunity[],
): string {
  const name = communityDisplayName(c).toLowerCase();
  const clash = all.some(
    (o) =>
      !sameKey(o.key, c.key) && communityDisplayName(o).toLowerCase() === name,
  );
  if (!clash) return "";
  const { host, port, ip } = hostPort(shownAddress(c.key));
  if (ip) return port ? ":" + port : host;
  return firstChars(host.split(".")[0] ?? "", 8);
}

export interface UnreadMarker {
  badge: string | null;
  /** Why the count is unknown, when it is. */
  unknown: "notConnected" | "other" | null;
}

export function unreadMarker(
  active: boolean,
  connection: RailConnection,
  unread: number,
): UnreadMarker {
  if (!active) return { badge: "?", unknown: "other" };
  if (connection !== "online") return { badge: "?", unknown: "notConnected" };
  if (unread <= 0) return { badge: null, unknown: null };
  return { badge: unread > 99 ? "99+" : String(unread), unknown: null };
}

/** Vertical place of the tooltip: at the entry, held inside the window. */
export const tooltipTop = (entryTop: number, windowHeight: number): number =>
  Math.max(8, Math.min(entryTop, windowHeight - 70 - 8));

export type AddRefusal = "notAddress" | "duplicate" | "full";

export type AddResult =
  | { ok: true; list: SavedCommunity[]; key: string }
  | { ok: false; error: AddRefusal; shown: string };

/**
 * Adding a typed address: `resolve` turns it into the key (through the
 * managed zone and the address rules) or null.
 */
export function addCommunity(
  saved: SavedCommunity[],
  text: string,
  resolve: (text: string) => string | null,
): AddResult {
  const key = resolve(text.trim());
  if (!key) return { ok: false, error: "notAddress", shown: "" };
  if (saved.some((c) => sameKey(c.key, key)))
    return { ok: false, error: "duplicate", shown: shownAddress(key) };
  if (saved.length >= RAIL_LIMIT)
    return { ok: false, error: "full", shown: shownAddress(key) };
  return { ok: true, list: [...saved, emptyEntry(key)], key };
}

/** A text equal to the community's own name clears the label. */
export function renameCommunity(
  saved: SavedCommunity[],
  key: string,
  text: string,
): SavedCommunity[] {
  return saved.map((c) => {
    if (!sameKey(c.key, key)) return c;
    const label = Array.from(text.trim()).slice(0, RAIL_LABEL_MAX).join("");
    return { ...c, label: label === c.name ? "" : label };
  });
}

/** Swaps with the neighbour; past either end nothing changes. */
export function moveCommunity(
  saved: SavedCommunity[],
  key: string,
  step: 1 | -1,
): SavedCommunity[] {
  const at = saved.findIndex((c) => sameKey(c.key, key));
  const to = at + step;
  if (at < 0 || to < 0 || to >= saved.length) return saved;
  const next = [...saved];
  [next[at], next[to]] = [next[to]!, next[at]!];
  return next;
}

export const removeCommunity = (
  saved: SavedCommunity[],
  key: string,
): SavedCommunity[] => saved.filter((c) => !sameKey(c.key, key));

export interface CommunityIdentity {
  name: string;
  icon: string;
  /** Already shrunk to a small data URL, or empty. */
  iconImage: string;
}

/**
 * The current community's name and icon from the server, into its entry (or
 * a new one while there is room). The same list comes back when nothing
 * changed, so the caller saves only on a change.
 */
export function refreshIdentity(
  saved: SavedCommunity[],
  current: string,
  identity: CommunityIdentity,
  removedGuard: ReadonlySet<string>,
): SavedCommunity[] {
  if (!current || removedGuard.has(current.toLowerCase())) return saved;
  const at = saved.findIndex((c) => sameKey(c.key, current));
  if (at < 0) {
    if (saved.length >= RAIL_LIMIT) return saved;
    return [
      ...saved,
      {
        key: current,
        name: identity.name,
        label: "",
        icon: identity.icon,
        iconImage: identity.iconImage,
      },
    ];
  }
  const old = saved[at]!;
  const next = {
    ...old,
    name: identity.name || old.name,
    icon: identity.icon,
    iconImage: identity.iconImage,
  };
  if (
    next.name === old.name &&
    next.icon === old.icon &&
    next.iconImage === old.iconImage
  )
    return saved;
  const list = [...saved];
  list[at] = next;
  return list;
}

/** Keyboard focus moves of the rail, wrapping. */
export function railFocusStep(
  count: number,
  at: number,
  key: "ArrowUp" | "ArrowDown" | "Home" | "End",
): number {
  if (count === 0) return -1;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return (at + (key === "ArrowDown" ? 1 : -1) + count) % count;
}

/** What the shell does, in this order, when the rail turns to another community. */
export interface SwitchSteps {
  /** The call in progress belongs to the old community. */
  leaveCall(): void;
  /** Its places (the open channel, history) go with it. */
  resetNavigation(): void;
  /** Whatever else remembers it forgets it: its notifications. */
  forget(): void;
  switchTo(key: string): void;
}

/** Turns to the community of `key`; the one already shown stays as it is. Answers whether it turned. */
export function switchCommunity(
  activeKey: string,
  key: string,
  steps: SwitchSteps,
): boolean {
  if (sameKey(key, activeKey)) return false;
  steps.leaveCall();
  steps.resetNavigation();
  steps.forget();
  steps.switchTo(key);
  return true;
}

export interface HeadingInput {
  /** The rail's entries and the address they show as current. */
  communities: SavedCommunity[];
  activeKey: string;
  saved: SavedCommunity[];
  live: boolean;
  online: boolean;
  connecting: boolean;
  /** The server's name for the community while live, else null. */
  communityName: string | null;
  userName: string;
  workspace: { name: string; icon: string } | null;
}

/**
 * The sidebar's heading: the community shown and how it is reached, or the
 * local workspace. A local user's heading names no address: the connect
 * form's default is no community of theirs until they connect to it or keep
 * it.
 */
export function sidebarHeading(
  h: HeadingInput,
  t: (key: string) => string,
): { title: string; icon: string | null; status: string } {
  const entry = h.communities.find((c) => sameKey(c.key, h.activeKey)) ?? null;
  const known =
    entry !== null &&
    (h.live || h.connecting || h.saved.some((c) => sameKey(c.key, entry.key)));
  const title =
    entry && (h.live || h.communityName)
      ? communityDisplayName(entry)
      : (h.communityName ?? h.workspace?.name ?? t("nav.workspace"));
  const status =
    known && entry
      ? `${shownAddress(entry.key)} · ${t(
          h.online
            ? "community.header.connected"
            : h.connecting
              ? "community.header.connecting"
              : "nav.notConnected",
        )}`
      : h.live
        ? h.userName
        : t("nav.notConnected");
  return {
    title,
    icon: h.communityName ? null : (h.workspace?.icon ?? null),
    status,
  };
}
