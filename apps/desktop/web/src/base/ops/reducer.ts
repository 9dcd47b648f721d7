/**
 * Applies one numbered change from the server to the operations snapshot.
 * Pure: the old snapshot and its lists are never changed; lists the change
 * does not touch are shared with the result.
 */
import type { LifecycleEntry, Obj, OpsList, OpsSnapshot } from "./snapshot";
import { parseOpsRecord } from "../parse/ops";
import { isObject } from "../records";
import { noteEdit } from "../server/recordIndex";

export interface OpsEvent {
  seq: number;
  op: Obj & { type?: unknown };
}

/** How an upsert/remove pair reaches its list: the suffix of the type and the data key. */
const KINDS: readonly [suffix: string, list: OpsList, dataKey: string][] = [
  ["Operation", "operations", "operation"],
  ["Unit", "units", "unit"],
  ["Participation", "participations", "participation"],
  ["Mission", "missions", "mission"],
  ["AssetDefinition", "assetDefinitions", "definition"],
  ["Order", "orders", "order"],
  ["Request", "requests", "request"],
  ["CommsGroup", "commsGroups", "group"],
  ["Qualification", "qualifications", "qualification"],
  ["MemberQualification", "memberQualifications", "memberQualification"],
  ["EventAsset", "eventAssets", "asset"],
  ["Location", "locations", "location"],
  ["Item", "items", "item"],
  ["Position", "positions", "position"],
  ["LogRequest", "logRequests", "request"],
  ["Reservation", "reservations", "reservation"],
  ["Transfer", "transfers", "transfer"],
  ["Requirement", "requirements", "requirement"],
  ["RoomTemplate", "roomTemplates", "template"],
];

const UPSERT = new Map(
  KINDS.map(([s, list, key]) => [`upsert${s}`, { list, key }]),
);
const REMOVE = new Map(KINDS.map(([s, list]) => [`remove${s}`, list]));

/** Statuses that take a record out of the live lists. */
const CLOSED: Partial<Record<OpsList, ReadonlySet<string>>> = {
  requests: new Set(["resolved", "cancelled", "expired"]),
  logRequests: new Set([
    "completed",
    "cancelled",
    "expired",
    "denied",
    "failed",
  ]),
  reservations: new Set([
    "delivered",
    "consumed",
    "returned",
    "released",
    "cancelled",
    "expired",
    "lost",
  ]),
  transfers: new Set(["completed", "cancelled", "failed", "lost", "abandoned"]),
};
const LIVE_MISSION = new Set(["available", "active"]);

/** Lists whose records go with their operation; missions and logistics stay. */
const CASCADE: readonly OpsList[] = [
  "units",
  "participations",
  "orders",
  "requests",
  "commsGroups",
  "eventAssets",
  "requirements",
  "roomTemplates",
  "lifecycle",
];

export const LIFECYCLE_KEEP = 50;

/** Whether two records are the same one: by id, or by their two keys. */
type Same = (a: Obj, b: Obj) => boolean;
const byId: Same = (a, b) => a.id === b.id;
const SAME: Partial<Record<OpsList, Same>> = {
  participations: (a, b) =>
    a.operationId === b.operationId && a.accountId === b.accountId,
  memberQualifications: (a, b) =>
    a.accountId === b.accountId && a.qualificationId === b.qualificationId,
};
const sameOf = (list: OpsList): Same => SAME[list] ?? byId;

const revision = (r: Obj): number =>
  typeof r.revision === "number" ? r.revision : 0;

function upsert(rows: Obj[], record: Obj, same: Same): Obj[] {
  const at = rows.findIndex((r) => same(r, record));
  if (at >= 0 && revision(rows[at]!) > revision(record)) return rows;
  const next = at < 0 ? [...rows, record] : rows.slice();
  if (at >= 0) next[at] = record;
  // The views' indexes follow the one place instead of the whole list.
  noteEdit(rows, next, [at < 0 ? rows.length : at]);
  return next;
}

function without(rows: Obj[], same: Same, key: Obj): Obj[] {
  const at = rows.findIndex((r) => same(r, key));
  if (at < 0) return rows;
  return rows.filter((r) => !same(r, key));
}

function removeOperation(s: OpsSnapshot, id: string): OpsSnapshot {
  const next = {
    ...s,
    operations: without(s.operations, byId, { id }),
  } as Record<string, unknown>;
  for (const list of CASCADE) {
    const rows = s[list] as Obj[];
    if (rows.some((r) => r.operationId === id))
      next[list] = rows.filter((r) => r.operationId !== id);
  }
  return next as unknown as OpsSnapshot;
}

function addLifecycle(
  rows: LifecycleEntry[],
  entry: LifecycleEntry,
): LifecycleEntry[] {
  if (rows.some((r) => r.seq === entry.seq)) return rows;
  const next = [...rows, entry];
  const own = next.filter((r) => r.operationId === entry.operationId);
  if (own.length <= LIFECYCLE_KEEP) return next;
  const cut = own[own.length - LIFECYCLE_KEEP]!.seq;
  return next.filter(
    (r) => r.operationId !== entry.operationId || r.seq >= cut,
  );
}

function applyOp(s: OpsSnapshot, op: Obj): OpsSnapshot {
  const type = typeof op.type === "string" ? op.type : "";
  const target = UPSERT.get(type);
  if (target) {
    const { list } = target;
    const record = parseOpsRecord(list, op[target.key]);
    if (!record) return s;
    if (list === "operations" && record.status === "archived")
      return removeOperation(s, String(record.id));
    const same = sameOf(list);
    const rows = s[list] as Obj[];
    const closed =
      list === "missions"
        ? !LIVE_MISSION.has(String(record.status))
        : CLOSED[list]?.has(String(record.status)) === true;
    if (closed) return { ...s, [list]: without(rows, same, record) };
    if (list === "memberQualifications")
      return { ...s, [list]: [...without(rows, same, record), record] };
    const next = upsert(rows, record, same);
    return next === rows ? s : { ...s, [list]: next };
  }
  const list = REMOVE.get(type);
  if (list) {
    if (list === "operations") return removeOperation(s, String(op.id));
    const rows = s[list] as Obj[];
    const next = without(rows, sameOf(list), op);
    let out: OpsSnapshot = next === rows ? s : { ...s, [list]: next };
    if (list === "qualifications") {
      const granted = out.memberQualifications.filter(
        (m) => m.qualificationId !== op.id,
      );
      if (granted.length !== out.memberQualifications.length)
        out = { ...out, memberQualifications: granted };
    }
    return out;
  }
  const entry = type === "lifecycle" && parseOpsRecord("lifecycle", op.entry);
  if (entry) {
    const lifecycle = addLifecycle(s.lifecycle, entry as LifecycleEntry);
    return lifecycle === s.lifecycle ? s : { ...s, lifecycle };
  }
  // "ledger" and types this version does not know change no list.
  return s;
}

export function reduceOps(snapshot: OpsSnapshot, event: OpsEvent): OpsSnapshot {
  const out = isObject(event.op) ? applyOp(snapshot, event.op) : snapshot;
  if (event.seq > out.seq) return { ...out, seq: event.seq };
  return out;
}
