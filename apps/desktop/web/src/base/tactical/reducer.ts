/**
 * How a pushed board change alters the copy: one op at a time, in sequence
 * order. Records carry revisions, so an older record arriving late never
 * overwrites a newer one. The copy is never changed in place: every applied
 * change gives a new snapshot with new lists only where something moved.
 */
import {
  type BoardCountdown,
  type ReadyCheck,
  type ReadyResponse,
  type SnapshotList,
  type TacticalEntity,
  type TacticalEvent,
  type TacticalSnapshot,
  PHASES,
  SNAPSHOT_LISTS,
  defaultCountdown,
  defaultReadyCheck,
  normalizeBoard,
  snapshotRevision,
} from "./model";
import {
  type DropSink,
  LIMITS,
  isObject,
  name,
  readCountdown,
  readReadyCheck,
  readReadyResponse,
  readerOf,
} from "./parse";

type Obj = Record<string, unknown>;

const ignore: DropSink = () => {};

/** op type → the list it upserts into and the op's key for the record. */
const UPSERTS: Record<string, [SnapshotList, string]> = {
  upsertUnit: ["units", "unit"],
  upsertObjective: ["objectives", "objective"],
  upsertIncident: ["incidents", "incident"],
  upsertConnection: ["connections", "connection"],
  upsertWing: ["wings", "wing"],
  upsertZone: ["zones", "zone"],
  upsertOrder: ["orders", "order"],
  upsertAlert: ["alerts", "alert"],
  upsertStroke: ["strokes", "stroke"],
  upsertGraphic: ["graphics", "graphic"],
  upsertRoute: ["routes", "route"],
  upsertAssignment: ["assignments", "assignment"],
};

const COUNTDOWN_OPS = new Set([
  "countdownStarted",
  "countdownPaused",
  "countdownResumed",
  "countdownCancelled",
  "countdownCompleted",
]);

const rev = (r: unknown) =>
  isObject(r) && typeof r.revision === "number" ? r.revision : 0;

/**
 * The list with the record put in: replacing the one with its id when the
 * record's revision is at least the stored one, appended when none has it.
 * The same list comes back when the stored record is newer.
 */
export function upsert<T extends { id: string }>(list: T[], record: T): T[] {
  const at = list.findIndex((r) => r.id === record.id);
  if (at < 0) return list.length >= LIMITS.rows ? list : [...list, record];
  if (rev(record) < rev(list[at])) return list;
  const next = list.slice();
  next[at] = record;
  return next;
}

function withBoard(s: TacticalSnapshot, patch: Obj): TacticalSnapshot {
  return { ...s, board: { ...s.board, ...patch } };
}

const countdownOf = (v: unknown): BoardCountdown | null => {
  const read = readCountdown(v);
  return read ? ({ ...defaultCountdown(), ...read } as BoardCountdown) : null;
};
const checkOf = (v: unknown): ReadyCheck | null => {
  const read = readReadyCheck(v);
  return read ? ({ ...defaultReadyCheck(), ...read } as ReadyCheck) : null;
};
const finite = (v: unknown): v is number =>
  typeof v === "number" && Number.isFinite(v);

/**
 * The snapshot after one op; `at` and `boardId` come from its event. An op
 * whose fields cannot be read changes nothing and is counted in `drop`.
 */
export function applyOp(
  s: TacticalSnapshot,
  op: TacticalEvent["op"],
  at: string,
  drop: DropSink = ignore,
): TacticalSnapshot {
  const next = changed(s, op, at);
  if (next === null) {
    drop(`op:${typeof op.type === "string" ? name(op.type) : "?"}`);
    return s;
  }
  return next;
}

/** The changed snapshot, the same one when nothing moved, or null for an op that cannot be read. */
function changed(
  s: TacticalSnapshot,
  op: TacticalEvent["op"],
  at: string,
): TacticalSnapshot | null {
  const type = op.type;
  const upsertInto = Object.hasOwn(UPSERTS, type) ? UPSERTS[type] : undefined;
  if (upsertInto) {
    const [list, key] = upsertInto;
    const record = readerOf(list)(op[key]);
    if (!record) return null;
    const rows = (s[list] ?? []) as TacticalEntity[];
    const next = upsert(rows, record as TacticalEntity);
    return next === rows ? s : { ...s, [list]: next };
  }
  if (COUNTDOWN_OPS.has(type)) {
    const countdown = countdownOf(op.countdown);
    if (!countdown) return null;
    const id = typeof op.countdownId === "string" ? name(op.countdownId) : "";
    if (!id) return withBoard(s, { countdown });
    // A supplementary timer: its generation is its revision.
    const timer: TacticalEntity = {
      id,
      boardId: s.boardId,
      label: countdown.label,
      status: countdown.status,
      durationMs: countdown.durationMs,
      startedAt: countdown.startedAt,
      endsAt: countdown.endsAt,
      pausedRemainingMs: countdown.pausedRemainingMs,
      startedBy: countdown.startedBy,
      updatedAt: at,
      revision:
        typeof countdown.generation === "number" ? countdown.generation : 0,
    };
    const next = upsert(s.countdowns, timer);
    return next === s.countdowns ? s : { ...s, countdowns: next };
  }
  switch (type) {
    case "moveNode": {
      if (!finite(op.x) || !finite(op.y) || typeof op.id !== "string")
        return null;
      const opRev = finite(op.revision) ? op.revision : 0;
      const at_ = s.units.findIndex((u) => u.id === op.id);
      if (at_ < 0 || opRev < rev(s.units[at_])) return s;
      const units = s.units.slice();
      units[at_] = {
        ...units[at_],
        x: op.x,
        y: op.y,
        revision: opRev,
        updatedAt: at,
      };
      return { ...s, units };
    }
    case "upsertBoard":
      if (!isObject(op.board)) return null;
      if (rev(op.board) < rev(s.board)) return s;
      return { ...s, board: normalizeBoard(op.board) };
    case "setPhase": {
      if (!(PHASES as readonly unknown[]).includes(op.toPhase)) return null;
      return withBoard(s, {
        phase: op.toPhase,
        phaseEnteredAt: at,
        phaseEnteredBy: name(op.actorId),
      });
    }
    case "readyCheckStarted": {
      const check = checkOf(op.check);
      if (!check) return null;
      return { ...withBoard(s, { readyCheck: check }), readyResponses: [] };
    }
    case "readyCheckResponded": {
      const response = readReadyResponse(op.response) as ReadyResponse | null;
      if (!response) return null;
      const at_ = s.readyResponses.findIndex(
        (r) => r.userId === response.userId,
      );
      if (at_ < 0 && s.readyResponses.length >= LIMITS.rows) return null;
      const readyResponses = s.readyResponses.slice();
      if (at_ < 0) readyResponses.push(response);
      else readyResponses[at_] = response;
      return { ...s, readyResponses };
    }
    case "readyCheckClosed": {
      const check = checkOf(op.check);
      if (!check) return null;
      return withBoard(s, { readyCheck: check });
    }
    case "briefingLockSet":
      return withBoard(s, {
        locked: op.locked === true,
        lockedBy: name(op.lockedBy),
        lockedAt: name(op.lockedAt),
      });
    case "annotationArchiveSet":
      return withBoard(s, {
        annotationsArchivedThrough: name(op.archivedThrough),
        annotationsArchivedBy: name(op.archivedBy),
        annotationsArchivedAt: name(op.archivedAt),
      });
    case "removeEntity":
      return typeof op.id === "string" ? removeEntity(s, op.id) : null;
    default:
      // Mission-log ops (status and assignment changes) and unknown types:
      // the records themselves arrive by their upserts.
      return s;
  }
}

/** The id gone from every list, with the links to it and its wing places. */
function removeEntity(s: TacticalSnapshot, id: string): TacticalSnapshot {
  const next: TacticalSnapshot = { ...s };
  for (const list of SNAPSHOT_LISTS) {
    const rows = (s[list] ?? []) as { id?: string }[];
    if (rows.some((r) => r.id === id))
      (next as Obj)[list] = rows.filter((r) => r.id !== id);
  }
  if (next.connections.some((c) => c.fromId === id || c.toId === id))
    next.connections = next.connections.filter(
      (c) => c.fromId !== id && c.toId !== id,
    );
  if (next.wings.some((w) => w.memberIds?.includes(id)))
    next.wings = next.wings.map((w) =>
      w.memberIds?.includes(id)
        ? { ...w, memberIds: w.memberIds.filter((m) => m !== id) }
        : w,
    );
  return next;
}

export type EventOutcome =
  | { kind: "applied"; snapshot: TacticalSnapshot }
  | { kind: "gap" }
  | { kind: "stale" };

/**
 * One pushed event against the copy: the next in sequence applies (and the
 * copy's revision is recomputed), one further ahead means events were
 * missed and the board must be loaded again, an older one is ignored.
 */
export function applyTacticalEvent(
  s: TacticalSnapshot,
  event: TacticalEvent,
  drop: DropSink = ignore,
): EventOutcome {
  if (event.seq > s.seq + 1) return { kind: "gap" };
  if (event.seq !== s.seq + 1) return { kind: "stale" };
  // A numbered event that cannot be read still takes its place in the
  // sequence: the next one applies rather than costing a reload.
  if (!isObject(event.op)) drop("op:?");
  const changed = isObject(event.op)
    ? applyOp(s, event.op, name(event.at), drop)
    : s;
  const snapshot = { ...changed, seq: event.seq };
  snapshot.revision = snapshotRevision(snapshot);
  return { kind: "applied", snapshot };
}
