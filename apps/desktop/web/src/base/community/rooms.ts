/**
 * Who is in a room, for the rows under a channel: the call's participants
 * and, for an operation's net, everyone assigned to it.
 */
import type { OpsSnapshot } from "../ops/snapshot";
import { timestampMillis } from "../time";

export const ROOM_ROW_CAP = 24;

export interface RoomMemberRow {
  userId: string;
  name: string;
  callsign: string;
  presence: string;
  connected: boolean;
  assigned: boolean;
  speaking: boolean;
  muted: boolean;
  deafened: boolean;
  streaming: boolean;
  role: "commander" | "leader" | "";
  isSelf: boolean;
  joinedAt: string;
  activity: { gameId?: string; name?: string } | null;
}

export interface RoomMembers {
  channelId: string;
  kind: "none" | "voice" | "ops";
  rows: RoomMemberRow[];
  connectedCount: number;
  assignedCount: number;
  truncated: number;
  netName: string;
}

export interface RoomInput {
  channel: { id: string; kind?: string };
  participants: ReadonlyArray<{
    userId: string;
    muted?: boolean;
    joinedAt?: unknown;
    screenSharing?: unknown;
    streaming?: unknown;
  }>;
  presences: ReadonlyMap<
    string,
    { state: string; activity?: unknown } | undefined
  >;
  snapshot: OpsSnapshot | null;
  selfId: string;
  speaking: ReadonlySet<string>;
  activeCallChannelId: string | null;
  selfDeafened: boolean;
  nameOf(userId: string): string;
  cap?: number;
}

export function roomMembers(input: RoomInput): RoomMembers {
  const { channel, participants, snapshot, selfId } = input;
  const group =
    snapshot?.commsGroups.find((g) => g.channelId === channel.id) ?? null;
  if (participants.length === 0 && !group && channel.kind !== "voice")
    return {
      channelId: channel.id,
      kind: "none",
      rows: [],
      connectedCount: 0,
      assignedCount: 0,
      truncated: 0,
      netName: "",
    };
  const operation = group
    ? snapshot!.operations.find((o) => o.id === group.operationId)
    : undefined;
  const participations = group
    ? snapshot!.participations.filter(
        (p) => p.operationId === group.operationId,
      )
    : [];
  const assigned = new Set<string>(group?.memberIds ?? []);
  if (group?.openToAll)
    for (const p of participations)
      if (p.rsvp !== "no") assigned.add(p.accountId);
  const leaderId = group?.unitId
    ? (snapshot!.units.find((u) => u.id === group.unitId)?.leaderId ?? "")
    : "";
  const connected = new Map(participants.map((p) => [p.userId, p]));
  const ids = [...new Set([...connected.keys(), ...assigned])];
  const inActive = input.activeCallChannelId === channel.id;

  const rows: RoomMemberRow[] = ids.map((userId) => {
    const call = connected.get(userId);
    const presence = input.presences.get(userId);
    const activity = presence?.activity;
    return {
      userId,
      name: input.nameOf(userId),
      callsign:
        participations.find((p) => p.accountId === userId)?.callsign ?? "",
      presence: presence?.state ?? "offline",
      connected: call !== undefined,
      assigned: assigned.has(userId),
      speaking: inActive && call !== undefined && input.speaking.has(userId),
      muted: call?.muted === true,
      deafened: userId === selfId && input.selfDeafened,
      streaming: call?.screenSharing === true || call?.streaming === true,
      role:
        operation && operation.commanderId === userId
          ? "commander"
          : leaderId && leaderId === userId
            ? "leader"
            : "",
      isSelf: userId === selfId,
      joinedAt: typeof call?.joinedAt === "string" ? call.joinedAt : "",
      activity:
        activity && typeof activity === "object"
          ? (activity as RoomMemberRow["activity"])
          : null,
    };
  });
  const key = (r: RoomMemberRow) =>
    (r.connected ? 0 : 8) +
    (r.connected && r.speaking ? 0 : 4) +
    (r.isSelf ? 0 : 2) +
    (r.presence === "offline" ? 1 : 0);
  const label = (r: RoomMemberRow) => (r.callsign || r.name).toLowerCase();
  rows.sort((a, b) => key(a) - key(b) || label(a).localeCompare(label(b)));

  const cap = input.cap ?? ROOM_ROW_CAP;
  let shown = rows;
  if (rows.length > cap) {
    // The own row always stays; connected rows sort first, so they fill
    // the rest before anyone who is only assigned.
    const keep = new Set(rows.filter((r) => r.isSelf).map((r) => r.userId));
    for (const r of rows) {
      if (keep.size >= cap) break;
      keep.add(r.userId);
    }
    shown = rows.filter((r) => keep.has(r.userId));
  }
  return {
    channelId: channel.id,
    kind: group ? "ops" : "voice",
    rows: shown,
    connectedCount: connected.size,
    assignedCount: assigned.size,
    truncated: rows.length - shown.length,
    netName: group?.name ?? "",
  };
}

/** The count beside a room's name: "" when there is nothing to count. */
export function roomCountLabel(room: RoomMembers): string {
  if (room.kind === "voice")
    return room.connectedCount > 0 ? String(room.connectedCount) : "";
  if (
    room.kind === "ops" &&
    (room.connectedCount > 0 || room.assignedCount > 0)
  )
    return `${room.connectedCount}/${Math.max(room.assignedCount, room.connectedCount)}`;
  return "";
}

/** Milliseconds in a call; 0 when the join time is missing or unreadable. */
export function elapsedMs(joinedAt: string, now: number): number {
  const at = timestampMillis(joinedAt);
  return at > 0 ? Math.max(0, now - at) : 0;
}

export function elapsedShort(ms: number): string {
  const minutes = Math.floor(ms / 60000);
  if (minutes < 1) return "<1m";
  if (minutes < 60) return `${minutes}m`;
  return `${Math.floor(minutes / 60)}h ${String(minutes % 60).padStart(2, "0")}m`;
}

const unit = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function elapsedSpoken(ms: number): string {
  const minutes = Math.floor(ms / 60000);
  if (minutes < 1) return "for less than a minute";
  if (minutes < 60) return `for ${unit(minutes, "minute")}`;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return `for ${unit(h, "hour")}${m > 0 ? " " + unit(m, "minute") : ""}`;
}

/** Members of the pane: by presence, then id. */
const PRESENCE_ORDER = ["online", "idle", "away", "offline"];
export function byPresence<T extends { id: string; presence: string }>(
  list: T[],
): T[] {
  // One pass into a group per presence; a group already in id order (as the
  // server lists its members) is not sorted again, which at tens of
  // thousands of members is most of the cost.
  const groups: T[][] = PRESENCE_ORDER.map(() => []);
  for (const m of list) {
    const at = PRESENCE_ORDER.indexOf(m.presence);
    groups[at < 0 ? 3 : at]!.push(m);
  }
  const byId = (a: T, b: T) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
  for (const group of groups)
    if (group.some((m, i) => i > 0 && group[i - 1]!.id > m.id))
      group.sort(byId);
  return groups.flat();
}

export const MEMBER_PANE_MIN = 180;
export const MEMBER_PANE_MAX = 400;

/** The member pane's width after a key on its edge; null for other keys. */
export function paneWidthKey(width: number, key: string): number | null {
  const hold = (w: number) =>
    Math.min(MEMBER_PANE_MAX, Math.max(MEMBER_PANE_MIN, w));
  if (key === "ArrowLeft") return hold(width + 16);
  if (key === "ArrowRight") return hold(width - 16);
  if (key === "Home") return MEMBER_PANE_MIN;
  if (key === "End") return MEMBER_PANE_MAX;
  return null;
}
