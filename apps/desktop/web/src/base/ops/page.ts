/**
 * What the operations page derives from the snapshot: who may do what, the
 * unit tree, the roster groups, the tab counts and the starter room plan.
 */
import { CLOSED_OPERATION } from "./rules";
import type { CommsGroup, Operation, Participation, Unit } from "./snapshot";

export interface Roles {
  /** The signed-in account's id, or empty text. */
  selfId: string;
  hasCapability(capability: string): boolean;
}

export const mayCreate = (r: Roles) => r.hasCapability("manageOperations");

export const mayCommand = (r: Roles, op: Operation) =>
  r.hasCapability("manageOperations") ||
  (r.selfId !== "" && op.commanderId === r.selfId);

export const isLeadership = (r: Roles, op: Operation, units: readonly Unit[]) =>
  mayCommand(r, op) ||
  (r.selfId !== "" && units.some((u) => u.leaderId === r.selfId));

export const isOpen = (op: Operation) => !CLOSED_OPERATION.has(op.status);

export const MAX_UNIT_DEPTH = 32;

export interface TreeUnit {
  unit: Unit;
  depth: number;
}

const byPlace = (a: Unit, b: Unit) =>
  a.position - b.position ||
  (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0);

/**
 * The units arranged by parent, depth first. A unit whose parent chain never
 * reaches the top (it loops, or names the unit itself) or runs deeper than
 * the tree shows is not listed: it has no place in the tree, and a top-level
 * row would claim one. Its members read as unassigned on the roster.
 */
export function unitTree(units: readonly Unit[]): TreeUnit[] {
  const ids = new Set(units.map((u) => u.id));
  const children = new Map<string, Unit[]>();
  const top: Unit[] = [];
  for (const u of units) {
    if (u.parentId && ids.has(u.parentId)) {
      const list = children.get(u.parentId) ?? [];
      list.push(u);
      children.set(u.parentId, list);
    } else top.push(u);
  }
  const out: TreeUnit[] = [];
  const seen = new Set<string>();
  const walk = (u: Unit, depth: number) => {
    if (seen.has(u.id)) return;
    seen.add(u.id);
    out.push({ unit: u, depth });
    if (depth >= MAX_UNIT_DEPTH) return;
    for (const c of [...(children.get(u.id) ?? [])].sort(byPlace))
      walk(c, depth + 1);
  };
  for (const u of [...top].sort(byPlace)) walk(u, 0);
  return out;
}

export interface RosterGroup {
  unit: Unit | null;
  members: Participation[];
  present: number;
  total: number;
}

const counted = (p: Participation) => p.rsvp !== "no";

export function rosterGroups(
  units: readonly Unit[],
  participations: readonly Participation[],
  locale?: string,
): RosterGroup[] {
  const tree = unitTree(units);
  // A unit the tree leaves out is no group: its members are unassigned.
  const known = new Set(tree.map((x) => x.unit.id));
  const label = (p: Participation) => p.callsign || p.accountId;
  const order = (leaderId: string) => (a: Participation, b: Participation) =>
    Number(b.accountId === leaderId) - Number(a.accountId === leaderId) ||
    label(a).localeCompare(label(b), locale);
  const group = (unit: Unit | null, members: Participation[]) => ({
    unit,
    members: members.sort(order(unit?.leaderId ?? "")),
    present: members.filter((p) => p.checkedInAt !== "").length,
    total: members.filter(counted).length,
  });
  const groups = tree.map(({ unit }) =>
    group(
      unit,
      participations.filter((p) => p.unitId === unit.id),
    ),
  );
  const loose = participations.filter((p) => !p.unitId || !known.has(p.unitId));
  if (loose.length > 0 || groups.length === 0) groups.push(group(null, loose));
  return groups;
}

export const participantCount = (participations: readonly Participation[]) =>
  participations.filter(counted).length;

export type OpsTab =
  | "roster"
  | "units"
  | "assets"
  | "comms"
  | "orders"
  | "requests"
  | "preflight"
  | "debrief";

/** The nets this member sees in the comms tab. */
export function visibleNets(
  r: Roles,
  op: Operation,
  groups: CommsGroup[],
  participating: boolean,
): CommsGroup[] {
  if (r.selfId === "") return [];
  if (mayCommand(r, op)) return groups;
  return groups.filter(
    (g) => g.memberIds.includes(r.selfId) || (g.openToAll && participating),
  );
}

export const STARTER_ROOMS = [
  {
    nameKey: "ops.rooms.starter.chat",
    kind: "operations",
    channelKind: "text",
    membership: "all",
    appearsAt: "published",
    retention: "keep",
    position: 0,
  },
  {
    nameKey: "ops.rooms.starter.staging",
    kind: "operations",
    channelKind: "voice",
    membership: "all",
    appearsAt: "staging",
    retention: "delete",
    position: 1,
  },
  {
    nameKey: "ops.rooms.starter.command",
    kind: "leaders",
    channelKind: "voice",
    membership: "leaders",
    appearsAt: "staging",
    retention: "delete",
    position: 2,
  },
  {
    nameKey: "ops.rooms.starter.squadChat",
    kind: "unit",
    channelKind: "text",
    membership: "unit",
    appearsAt: "live",
    retention: "delete",
    position: 3,
  },
] as const;

/** A room name as shown: the first "{op}" becomes the operation's name. */
export const roomName = (name: string, operationName: string) =>
  name.replace("{op}", operationName);

/** Membership also decides the room's kind. */
export function roomKindFor(membership: string): string {
  if (membership === "unit") return "unit";
  if (membership === "leaders") return "leaders";
  if (membership === "all") return "operations";
  return "custom";
}

/** A local date and time field's text as RFC 3339 UTC; empty when unset or unreadable. */
export function localToUtc(local: string): string {
  if (!local.trim()) return "";
  const ms = new Date(local).getTime();
  return Number.isNaN(ms) ? "" : new Date(ms).toISOString();
}

/** The operation kinds the pages have a label for (`ops.kind.<kind>`). */
const OPERATION_KINDS = new Set([
  "operation",
  "training",
  "patrol",
  "mining",
  "salvage",
  "logistics",
  "social",
]);

/** The catalogue key of an operation's kind, or null for a kind typed freely. */
export function operationKindKey(kind: string): string | null {
  return OPERATION_KINDS.has(kind) ? `ops.kind.${kind}` : null;
}

/**
 * A member by name: the display name when the connection knows it, else the
 * member's callsign on a roster, else null: the screen says so in words,
 * since an account id is no name.
 */
export function memberName(
  accountId: string,
  participations: readonly Participation[],
  nameOf: (accountId: string) => string | null,
): string | null {
  if (!accountId) return null;
  const known = nameOf(accountId);
  if (known) return known;
  const callsign = participations.find(
    (p) => p.accountId === accountId && p.callsign,
  )?.callsign;
  return callsign || null;
}
