/**
 * The board as it was after any recorded event. The replay starts from an
 * empty board with the record's defaults rather than today's board record,
 * so phase, countdown, ready check and lock at an early event are the ones
 * the events had produced by then, not today's.
 */
import {
  SNAPSHOT_LISTS,
  type TacticalEvent,
  type TacticalSnapshot,
  normalizeSnapshot,
} from "../model";
import { applyTacticalEvent } from "../reducer";

type Obj = Record<string, unknown>;

function startOf(live: TacticalSnapshot): TacticalSnapshot {
  return normalizeSnapshot({
    boardId: live.boardId,
    seq: 0,
    revision: 0,
    board: { id: live.board.id, name: live.board.name, revision: 0 },
  })!;
}

/** How many events apart the kept copies of a replay are. */
export const CHECKPOINT_EVERY = 200;

/**
 * One history replayed: the events in order, and a copy of the board kept
 * every `CHECKPOINT_EVERY` events and where the last move ended, so a move
 * applies at most the events since the nearest copy before it instead of the
 * whole history. The reducer never changes a copy it was given, so a kept
 * copy stays as it was.
 */
export class Replayer {
  /** How many events this replayer has applied, all moves together. */
  applied = 0;
  private readonly sorted: TacticalEvent[];
  /** The copy after the first `i * CHECKPOINT_EVERY` events, as far as replayed. */
  private readonly kept: TacticalSnapshot[];
  /** The first event that would not apply, or the history's length. */
  private end: number;
  private at = 0;
  private copy: TacticalSnapshot;

  constructor(live: TacticalSnapshot, events: readonly TacticalEvent[]) {
    this.sorted = [...events].sort((a, b) => a.seq - b.seq);
    this.end = this.sorted.length;
    this.copy = startOf(live);
    this.kept = [this.copy];
  }

  /** The copy after every event with seq ≤ `through`. */
  to(through: number): TacticalSnapshot {
    let lo = 0;
    let hi = this.sorted.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.sorted[mid]!.seq <= through) lo = mid + 1;
      else hi = mid;
    }
    const count = Math.min(lo, this.end);
    if (count < this.at || count - this.at > CHECKPOINT_EVERY) {
      const k = Math.min(
        Math.floor(count / CHECKPOINT_EVERY),
        this.kept.length - 1,
      );
      if (count < this.at || k * CHECKPOINT_EVERY > this.at) {
        this.at = k * CHECKPOINT_EVERY;
        this.copy = this.kept[k]!;
      }
    }
    while (this.at < count) {
      const next = applyTacticalEvent(this.copy, this.sorted[this.at]!);
      this.applied += 1;
      if (next.kind !== "applied") {
        this.end = this.at;
        break;
      }
      this.copy = next.snapshot;
      this.at += 1;
      if (this.at % CHECKPOINT_EVERY === 0)
        this.kept[this.at / CHECKPOINT_EVERY] ??= this.copy;
    }
    return this.copy;
  }
}

/** The replayer of each fetched history, for the board it was first asked about. */
const replayers = new WeakMap<
  readonly TacticalEvent[],
  { boardId: string; replayer: Replayer }
>();

/**
 * The copy after every event with seq ≤ `through`. Moves over one list of
 * events share its replayer: a list fetched anew starts another.
 */
export function replayTo(
  live: TacticalSnapshot,
  events: readonly TacticalEvent[],
  through: number,
): TacticalSnapshot {
  let entry = replayers.get(events);
  if (!entry || entry.boardId !== live.boardId) {
    entry = { boardId: live.boardId, replayer: new Replayer(live, events) };
    replayers.set(events, entry);
  }
  return entry.replayer.to(through);
}

const n = (v: unknown) => (typeof v === "number" ? v : String(v ?? ""));
const len = (v: unknown) => (Array.isArray(v) ? v.length : 0);

/** What tells two copies apart, entity by entity. */
function telling(list: string, r: Obj): unknown[] {
  switch (list) {
    case "units":
      return [n(r.x), n(r.y)];
    case "objectives":
    case "orders":
    case "alerts":
      return [n(r.status)];
    case "wings":
      return [[...((r.memberIds as string[]) ?? [])].sort()];
    case "routes":
      return [n(r.status), len(r.waypoints)];
    case "assignments":
      return [n(r.accountId), n(r.assignment)];
    case "readyResponses":
      return [n(r.userId), n(r.response)];
    case "incidents":
      return [n(r.status), n(r.ownerUnitId), n(r.ownerWingId), n(r.count)];
    case "countdowns":
      return [n(r.status), n(r.endsAt), n(r.pausedRemainingMs)];
    case "graphics":
      return [n(r.kind), n(r.ref), len(r.points)];
    default:
      return [];
  }
}

/**
 * The copy's rows in an order that does not depend on the order they came
 * in: by their whole written form, since rows without an id (ready
 * responses) would otherwise tie and keep whatever order they had.
 */
export function fingerprint(s: TacticalSnapshot): string {
  const parts: unknown[] = [];
  for (const list of SNAPSHOT_LISTS) {
    const rows = ((s[list] ?? []) as Obj[])
      .map((r) => JSON.stringify([n(r.id), n(r.revision), ...telling(list, r)]))
      .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    parts.push(list, rows);
  }
  return JSON.stringify(parts);
}

/** Why a replay cannot be offered: the history is empty, lacks its start, or does not arrive at the live board. */
export type NoReplay = "empty" | "trimmed" | "differs";

/**
 * Replay needs the whole history: the list must start at seq 1 and replaying
 * all of it must arrive at the live board. Null when it can be offered.
 */
export function whyNoReplay(
  live: TacticalSnapshot,
  events: readonly TacticalEvent[],
): NoReplay | null {
  if (events.length === 0) return "empty";
  let first = Infinity;
  let last = -Infinity;
  for (const e of events) {
    first = Math.min(first, e.seq);
    last = Math.max(last, e.seq);
  }
  if (first !== 1) return "trimmed";
  return fingerprint(replayTo(live, events, last)) === fingerprint(live)
    ? null
    : "differs";
}

export const canReplay = (
  live: TacticalSnapshot,
  events: readonly TacticalEvent[],
): boolean => whyNoReplay(live, events) === null;
