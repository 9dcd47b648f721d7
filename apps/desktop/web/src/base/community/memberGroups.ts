/**
 * The member pane's two groups — members present (online, then idle, then
 * away, each by id) and members offline (by id) — kept between presence
 * changes. At tens of thousands of members, grouping everyone again for
 * each change costs more than the change: a member whose presence changed
 * is taken out of its group and put into its place in the other, and a
 * group no change touched keeps its identity.
 */
import { byPresence } from "./rooms";

type Member = { id: string; presence: string };

export interface MemberGroups<T extends Member> {
  /** The list the groups were made from. */
  members: readonly T[];
  online: T[];
  offline: T[];
}

const RANK: Record<string, number> = { online: 0, idle: 1, away: 2 };
const rank = (presence: string) => RANK[presence] ?? 3;
const isOffline = (m: Member) => m.presence === "offline";

/** Past this many changed rows one grouping of the whole list is cheaper. */
const MOVES_AT_MOST = 256;

function everyone<T extends Member>(members: readonly T[]): MemberGroups<T> {
  // Grouping reads the list and never changes it.
  const sorted = byPresence(members as T[]);
  return {
    members,
    online: sorted.filter((m) => !isOffline(m)),
    offline: sorted.filter(isOffline),
  };
}

/** Where `m` is, or belongs, in a group ordered by presence, then id. */
function placeOf<T extends Member>(group: readonly T[], m: Member): number {
  const r = rank(m.presence);
  let lo = 0;
  let hi = group.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const g = group[mid]!;
    const gr = rank(g.presence);
    if (gr < r || (gr === r && g.id < m.id)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The groups of `members`, moving only the rows that are other objects
 * than in `before` (at the same places, with the same ids); any other
 * change groups the whole list again.
 */
export function memberGroups<T extends Member>(
  members: readonly T[],
  before: MemberGroups<T> | null,
): MemberGroups<T> {
  if (before === null || before.members.length !== members.length)
    return everyone(members);
  if (before.members === members) return before;
  const changed: number[] = [];
  for (let i = 0; i < members.length; i++) {
    if (members[i] === before.members[i]) continue;
    if (
      changed.length === MOVES_AT_MOST ||
      members[i]!.id !== before.members[i]!.id
    )
      return everyone(members);
    changed.push(i);
  }
  let online = before.online;
  let offline = before.offline;
  // Each group is copied once, at its first change.
  let onlineOwn = false;
  let offlineOwn = false;
  const own = (offlineGroup: boolean) => {
    if (offlineGroup) {
      if (!offlineOwn) offline = offline.slice();
      offlineOwn = true;
      return offline;
    }
    if (!onlineOwn) online = online.slice();
    onlineOwn = true;
    return online;
  };
  for (const i of changed) {
    const was = before.members[i]!;
    const now = members[i]!;
    const from = own(isOffline(was));
    const at = placeOf(from, was);
    // A row not where its order puts it: the groups were not made from `before`.
    if (from[at] !== was) return everyone(members);
    from.splice(at, 1);
    const to = own(isOffline(now));
    to.splice(placeOf(to, now), 0, now);
  }
  return { members, online, offline };
}
