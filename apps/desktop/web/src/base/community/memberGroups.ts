/**
 * The member pane's two groups — members present (online, then idle, then
 * away, each by id) and members offline (by id) — and the pane's row keys
 * (each group's heading, when it has members, then its members' ids).
 * At tens of thousands of members, grouping everyone again, or even copying
 * the lists, for each change costs more than the change: a member whose
 * presence changed is taken out of its group and put into its place in the
 * other, in place, and its key moves with it.
 */
import { byPresence } from "./rooms";

type Member = { id: string; presence: string };

export interface MemberGroups<T extends Member> {
  /** The list the groups were made from. */
  members: readonly T[];
  online: T[];
  offline: T[];
  /** One key per row of the pane, in order. */
  keys: string[];
}

export const ONLINE_HEAD = "head-online";
export const OFFLINE_HEAD = "head-offline";

const RANK: Record<string, number> = { online: 0, idle: 1, away: 2 };
const rank = (presence: string) => RANK[presence] ?? 3;
const isOffline = (m: Member) => m.presence === "offline";

/** Past this many changed rows one grouping of the whole list is cheaper. */
export const MOVES_AT_MOST = 256;

/** The groups of `members`, made from scratch. */
export function memberGroups<T extends Member>(
  members: readonly T[],
): MemberGroups<T> {
  // Grouping reads the list and never changes it.
  const sorted = byPresence(members as T[]);
  const online = sorted.filter((m) => !isOffline(m));
  const offline = sorted.filter(isOffline);
  return { members, online, offline, keys: keysOf(online, offline) };
}

function keysOf(online: readonly Member[], offline: readonly Member[]) {
  const keys: string[] = [];
  if (online.length > 0) keys.push(ONLINE_HEAD);
  for (const m of online) keys.push(m.id);
  if (offline.length > 0) keys.push(OFFLINE_HEAD);
  for (const m of offline) keys.push(m.id);
  return keys;
}

/** Where row `place` of a group is among the keys. */
function keyAt(offlineGroup: boolean, place: number, onlineCount: number) {
  const offlineHead = onlineCount > 0 ? onlineCount + 1 : 0;
  return offlineGroup ? offlineHead + 1 + place : 1 + place;
}

/** Where `m` is, or belongs, in a group ordered by presence, then id. */
function placeOf(group: readonly Member[], m: Member): number {
  return placeBy(group, rank(m.presence), m.id);
}

function placeBy(group: readonly Member[], r: number, id: string): number {
  let lo = 0;
  let hi = group.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const g = group[mid]!;
    const gr = rank(g.presence);
    if (gr < r || (gr === r && g.id < id)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * Replaces row `was` by `now` (the same member) in `groups`, in place: out
 * of its group, into its place in the one its presence puts it in, and its
 * key with it. False, with nothing changed, when `was` is not where its
 * order puts it (the groups were not made from it): group again then.
 */
export function moveMember<T extends Member>(
  groups: MemberGroups<T>,
  was: T,
  now: T,
): boolean {
  const { online, offline, keys } = groups;
  const fromOffline = isOffline(was);
  const from = fromOffline ? offline : online;
  const at = placeOf(from, was);
  if (from[at] !== was || was.id !== now.id) return false;
  keys.splice(keyAt(fromOffline, at, online.length), 1);
  from.splice(at, 1);
  const toOffline = isOffline(now);
  const to = toOffline ? offline : online;
  const place = placeOf(to, now);
  to.splice(place, 0, now);
  keys.splice(keyAt(toOffline, place, online.length), 0, now.id);
  // A group emptied or filled: its heading went or came.
  if (from.length === 0 || to.length === 1) {
    const all = keysOf(online, offline);
    keys.length = 0;
    for (const key of all) keys.push(key);
  }
  return true;
}

/** Row `key`'s place among the groups' keys, found without indexing them. */
export function keyIndex(
  groups: MemberGroups<Member>,
  key: string,
): number | undefined {
  const { online, offline } = groups;
  const offlineHead = online.length > 0 ? online.length + 1 : 0;
  if (key === ONLINE_HEAD) return online.length > 0 ? 0 : undefined;
  if (key === OFFLINE_HEAD) return offline.length > 0 ? offlineHead : undefined;
  // The present are ordered by rank, then id: look for the id at each rank.
  for (const r of [0, 1, 2, 3]) {
    const at = placeBy(online, r, key);
    if (online[at]?.id === key) return 1 + at;
  }
  const at = placeBy(offline, 3, key);
  return offline[at]?.id === key ? offlineHead + 1 + at : undefined;
}
