/** Presence states, custom statuses and the order of member lists. */

export type PresenceState = "online" | "idle" | "away" | "offline";

export interface CustomStatusValue {
  emoji: string | null;
  text: string;
}

export interface Presence {
  userId: string;
  state: PresenceState;
  customStatus: CustomStatusValue | null;
  activity: unknown;
}

export const PRESENCE_ORDER: PresenceState[] = [
  "online",
  "idle",
  "away",
  "offline",
];

export const STATUS_MAX = 128;

/** Trimmed text cut to 128 units, trimmed emoji; nothing left means no status. */
export function normalizeCustomStatus(
  status: { emoji?: string | null; text?: string | null } | null,
): CustomStatusValue | null {
  if (!status) return null;
  const text = (status.text ?? "").trim().slice(0, STATUS_MAX);
  const emoji = (status.emoji ?? "").trim() || null;
  if (!text && !emoji) return null;
  return { emoji, text };
}

const rank = (state: string) => {
  const at = PRESENCE_ORDER.indexOf(state as PresenceState);
  return at < 0 ? PRESENCE_ORDER.length : at;
};

/** Members by presence (online, idle, away, offline), then by user id. */
export function byPresence<T extends { id: string }>(
  members: T[],
  presenceOf: (id: string) => string,
): T[] {
  return [...members].sort(
    (a, b) =>
      rank(presenceOf(a.id)) - rank(presenceOf(b.id)) ||
      (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );
}

/** How many known presences are not "offline". */
export const onlineCount = (presences: Iterable<Presence>): number =>
  [...presences].filter((p) => p.state !== "offline").length;
