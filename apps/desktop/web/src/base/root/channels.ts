import { timestampMillis } from "../time";

export interface ChannelEntry {
  channelId: string;
  name: string;
  unread: number;
  lastPreview: string | null;
  lastAt: string | null;
}

/** What the channel list shows: the open channel counts as read, and nothing counts with badges off. */
export function shownUnread<T extends ChannelEntry>(
  list: T[],
  activeChannelId: string | null,
  showUnreadBadge: boolean,
): T[] {
  return list.map((c) => ({
    ...c,
    unread: !showUnreadBadge || c.channelId === activeChannelId ? 0 : c.unread,
  }));
}

/** Sidebar order: channels with unread messages first, then the newest activity, then the name. */
export function sidebarOrder<T extends ChannelEntry>(list: T[]): T[] {
  return [...list].sort(
    (a, b) =>
      Number(b.unread > 0) - Number(a.unread > 0) ||
      timestampMillis(b.lastAt ?? "") - timestampMillis(a.lastAt ?? "") ||
      a.name.localeCompare(b.name),
  );
}

/** The channel one step away in `ordered`, wrapping; with no current channel, the first or the last. */
export function stepChannel<T extends ChannelEntry>(
  ordered: readonly T[],
  currentId: string | null,
  step: 1 | -1,
): T | null {
  if (ordered.length === 0) return null;
  const at = ordered.findIndex((c) => c.channelId === currentId);
  if (at < 0) return step === 1 ? ordered[0]! : ordered.at(-1)!;
  return ordered[(at + step + ordered.length) % ordered.length]!;
}

/** "Corvalen", preceded by the unread total in parentheses when there is any. */
export function windowTitle(list: ChannelEntry[]): string {
  const total = unreadTotal(list);
  return total > 0 ? `(${total}) Corvalen` : "Corvalen";
}

/** The sum of the positive unread counts. */
export const unreadTotal = (list: ChannelEntry[]): number =>
  list.reduce((sum, c) => sum + Math.max(0, c.unread), 0);

/** Channels whose name holds the filter text, ignoring case. */
export function filterChannels<T extends ChannelEntry>(
  list: T[],
  filter: string,
): T[] {
  const q = filter.trim().toLowerCase();
  return q === "" ? list : list.filter((c) => c.name.toLowerCase().includes(q));
}

/** The list offers a filter box only once it is long. */
export const FILTER_FROM = 8;

/** A count on a small badge: "99+" above 99. */
export const badgeCount = (n: number): string => (n > 99 ? "99+" : String(n));
