/**
 * The client's copy of one tactical board: the records as the server sends
 * them, and the defaults a loaded copy is completed with so every screen can
 * read every field without checking for it.
 */

import {
  type DropSink,
  LIMITS,
  isObject,
  num,
  oneOf,
  readBoard,
  readCountdown,
  readReadyCheck,
  readerOf,
  rows,
} from "./parse";

type Obj = Record<string, unknown>;

/** Every record of a board's lists: an id and the revision the server raised. */
export interface TacticalEntity {
  id: string;
  revision: number;
  [key: string]: unknown;
}

export interface BoardCountdown {
  status: "none" | "running" | "paused" | "completed" | "cancelled";
  label: string;
  durationMs: number;
  startedAt: string;
  endsAt: string;
  pausedRemainingMs: number;
  startedBy: string;
  /** The board's own countdown only. */
  generation?: number;
  [key: string]: unknown;
}

export interface ReadyCheck {
  id: string;
  status: "none" | "running" | "completed" | "cancelled" | "expired";
  prompt: string;
  startedBy: string;
  startedAt: string;
  expiresAt: string;
  closedBy: string;
  closedAt: string;
  roster: { userId: string }[];
  [key: string]: unknown;
}

export const PHASES = [
  "planning",
  "briefing",
  "formingUp",
  "enRoute",
  "objective",
  "extraction",
  "debrief",
] as const;
export type Phase = (typeof PHASES)[number];

export interface TacticalBoard {
  id: string;
  name: string;
  status: string;
  briefing: string;
  phase: Phase;
  phaseEnteredAt: string;
  phaseEnteredBy: string;
  countdown: BoardCountdown;
  readyCheck: ReadyCheck;
  locked: boolean;
  lockedBy: string;
  lockedAt: string;
  annotationsArchivedThrough?: string;
  annotationsArchivedBy?: string;
  annotationsArchivedAt?: string;
  revision: number;
  [key: string]: unknown;
}

export interface TacticalUnit extends TacticalEntity {
  callsign: string;
  x: number;
  y: number;
  role: string;
  status: string;
  rosterUnitId?: string;
  updatedAt?: string;
}

export interface TacticalLink extends TacticalEntity {
  fromId: string;
  toId: string;
  kind: string;
}

export interface TacticalWing extends TacticalEntity {
  name: string;
  color: string;
  memberIds: string[];
}

export interface TacticalRoute extends TacticalEntity {
  unitId: string;
  wingId?: string | null;
  kind: string;
  status: string;
  waypoints: Obj[];
}

export interface TacticalZone extends TacticalEntity {
  label: string;
  shape: string;
  areaType: string;
  x: number;
  y: number;
  width: number;
  height: number;
  radius: number;
  sides: number;
  points: number[];
}

export interface MissionAssignment extends TacticalEntity {
  accountId: string;
  assignment: string;
  wingId: string;
  teamRef: string;
}

export interface ReadyResponse {
  readyCheckId: string;
  userId: string;
  response: string;
  [key: string]: unknown;
}

/** The lists of a board copy, in the order the server sends them. */
export const SNAPSHOT_LISTS = [
  "units",
  "objectives",
  "connections",
  "wings",
  "zones",
  "orders",
  "alerts",
  "strokes",
  "routes",
  "assignments",
  "readyResponses",
  "incidents",
  "countdowns",
  "graphics",
] as const;
export type SnapshotList = (typeof SNAPSHOT_LISTS)[number];

export interface TacticalSnapshot {
  boardId: string;
  seq: number;
  revision: number;
  board: TacticalBoard;
  units: TacticalUnit[];
  objectives: TacticalEntity[];
  connections: TacticalLink[];
  wings: TacticalWing[];
  zones: TacticalZone[];
  orders: TacticalEntity[];
  alerts: TacticalEntity[];
  strokes: TacticalEntity[];
  routes: TacticalRoute[];
  assignments: MissionAssignment[];
  readyResponses: ReadyResponse[];
  incidents: TacticalEntity[];
  countdowns: TacticalEntity[];
  graphics: TacticalEntity[];
  [key: string]: unknown;
}

export interface TacticalEvent {
  boardId: string;
  seq: number;
  at: string;
  op: { type: string; actorId?: string; [key: string]: unknown };
}

export interface WorkingStroke {
  id: string;
  boardId: string;
  color: string;
  points: number[];
  createdAt: string;
  layer: "personal" | "wing";
  [key: string]: unknown;
}

export interface TacticalPing {
  id: string;
  boardId: string;
  x: number;
  y: number;
  kind: string;
  byId: string;
  [key: string]: unknown;
}

export interface TacticalCallout {
  id: string;
  boardId: string;
  unitId: string;
  text: string;
  byId: string;
  [key: string]: unknown;
}

export interface TacticalBroadcast {
  id: string;
  boardId: string;
  text: string;
  byId: string;
  [key: string]: unknown;
}

export const defaultCountdown = (): BoardCountdown => ({
  status: "none",
  label: "",
  durationMs: 0,
  startedAt: "",
  endsAt: "",
  pausedRemainingMs: 0,
  startedBy: "",
  generation: 0,
});

export const defaultReadyCheck = (): ReadyCheck => ({
  id: "",
  status: "none",
  prompt: "",
  startedBy: "",
  startedAt: "",
  expiresAt: "",
  closedBy: "",
  closedAt: "",
  roster: [],
});

/** A board record with what is missing filled in and every field of its kind. */
export function normalizeBoard(board: Obj): TacticalBoard {
  const read = readBoard(board) ?? {};
  return {
    ...read,
    phase: oneOf(board.phase, PHASES, "planning"),
    countdown: {
      ...defaultCountdown(),
      ...(readCountdown(board.countdown) ?? {}),
    } as BoardCountdown,
    readyCheck: {
      ...defaultReadyCheck(),
      ...(readReadyCheck(board.readyCheck) ?? {}),
    } as ReadyCheck,
  } as TacticalBoard;
}

/** The highest revision of the board record and of every entity. */
export function snapshotRevision(s: TacticalSnapshot): number {
  let max = typeof s.board?.revision === "number" ? s.board.revision : 0;
  for (const list of SNAPSHOT_LISTS) {
    const rows = s[list] as { revision?: unknown }[] | undefined;
    if (!rows) continue;
    for (const r of rows)
      if (typeof r.revision === "number" && r.revision > max) max = r.revision;
  }
  return max;
}

/**
 * A loaded board ("commander.tactical.snapshot" or "…resync") as the copy
 * keeps it, or null when the answer carries no board. Records that cannot be
 * read, and rows past a list's bound, are left out and counted in `drop`.
 */
export function normalizeSnapshot(
  answer: unknown,
  drop?: DropSink,
): TacticalSnapshot | null {
  if (!isObject(answer) || !isObject(answer.board)) return null;
  const board = normalizeBoard(answer.board);
  const s: Obj = {
    boardId: typeof answer.boardId === "string" ? answer.boardId : board.id,
    seq: num(answer.seq),
    board,
  };
  for (const list of SNAPSHOT_LISTS)
    s[list] = rows(answer[list], readerOf(list), LIMITS.rows, drop, list);
  const snapshot = s as TacticalSnapshot;
  snapshot.revision =
    typeof answer.revision === "number" && Number.isFinite(answer.revision)
      ? answer.revision
      : snapshotRevision(snapshot);
  return snapshot;
}
