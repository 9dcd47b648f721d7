/** The sidebar's channel list, grouped under the server's categories. */
import type { ChannelEntry } from "../root/channels";

export interface CategoryRecord {
  id: string;
  name: string;
  position?: number;
}

export interface ChannelRecord {
  id: string;
  name: string;
  kind?: string;
  categoryId?: string;
  position?: number;
}

export interface ChannelGroup<T> {
  /** None for the last group, of channels without a known category. */
  category: CategoryRecord | null;
  channels: T[];
}

const byPositionThenName = (
  a: { position?: number; name: string },
  b: { position?: number; name: string },
) => (a.position ?? 0) - (b.position ?? 0) || a.name.localeCompare(b.name);

/**
 * Categories in order, each with its channels in order; channels without a
 * known category last, without a heading. Without channel records yet, the
 * summaries stand in as text channels.
 */
export function groupChannels<T extends ChannelEntry>(
  entries: T[],
  channels: ChannelRecord[],
  categories: CategoryRecord[],
): ChannelGroup<T & { kind: string }>[] {
  // Summaries standing in for records keep the order they come in (unread
  // first, then the newest), as the local list always has.
  const records: ChannelRecord[] =
    channels.length > 0
      ? channels
      : entries.map((e, position) => ({
          id: e.channelId,
          name: e.name,
          kind: "text",
          position,
        }));
  const entryOf = new Map(entries.map((e) => [e.channelId, e]));
  const known = new Set(categories.map((c) => c.id));
  const rows = (list: ChannelRecord[]) =>
    [...list].sort(byPositionThenName).flatMap((r) => {
      const e = entryOf.get(r.id);
      return e ? [{ ...e, kind: r.kind ?? "text" }] : [];
    });
  const groups: ChannelGroup<T & { kind: string }>[] = [...categories]
    .sort(byPositionThenName)
    .map((category) => ({
      category,
      channels: rows(records.filter((r) => r.categoryId === category.id)),
    }))
    .filter((g) => g.channels.length > 0);
  const rest = rows(
    records.filter((r) => !r.categoryId || !known.has(r.categoryId)),
  );
  if (rest.length > 0) groups.push({ category: null, channels: rest });
  return groups;
}

/** The kind's mark before a channel's name. */
export const kindIcon = (kind: string): string =>
  kind === "voice" ? "🔊" : kind === "tactical" ? "▣" : "#";
