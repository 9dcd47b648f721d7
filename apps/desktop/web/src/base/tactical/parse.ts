/**
 * Board records as they enter from the server. Every field the screens read
 * comes out as the kind they expect: a field of another kind takes its
 * default, a record without an id is dropped, and texts, lists and counts
 * are cut to the bounds below, so a broken or hostile server costs a record,
 * never the board. Fields the screens do not read pass through with their
 * texts and lists cut the same way.
 */
import { isObject } from "../records";
import { MAX_SIDES } from "./zones/bounds";

export { isObject };

type Obj = Record<string, unknown>;

/**
 * What one record may carry. A real board has a few hundred units and short
 * routes; these leave room for ten times that while keeping a flood of
 * records within what one frame of work can draw.
 */
export const LIMITS = {
  /** Rows of one board list (units, routes, zones, …). */
  rows: 2000,
  /** Waypoints of one route. */
  waypoints: 500,
  /** Numbers of one flat coordinate list (x and y count one each). */
  coordinates: 8000,
  /** Ids of one list inside a record (a wing's members, a roster). */
  ids: 2000,
  /** Names, labels, callsigns and ids. */
  name: 200,
  /** Briefings, notes, messages and every other text. */
  text: 4000,
  /** Short-lived items (pings, callouts, broadcasts) kept per board. */
  shortLived: 200,
} as const;

/** Somewhere to count what was dropped on the way in. */
export type DropSink = (what: string) => void;
const ignore: DropSink = () => {};

// ---- fields -------------------------------------------------------------------

const cut = (s: string, max: number) => (s.length > max ? s.slice(0, max) : s);

export const text = (v: unknown, fallback = "", max: number = LIMITS.text) =>
  typeof v === "string" ? cut(v, max) : fallback;

export const name = (v: unknown, fallback = "") =>
  text(v, fallback, LIMITS.name);

/** A finite number; NaN, infinities and every other kind read as the fallback. */
export const num = (v: unknown, fallback = 0) =>
  typeof v === "number" && Number.isFinite(v) ? v : fallback;

export const bool = (v: unknown, fallback = false) =>
  typeof v === "boolean" ? v : fallback;

/** One of the allowed texts, else the fallback. */
export const oneOf = <T extends string>(
  v: unknown,
  allowed: readonly T[],
  fallback: T,
): T => (allowed.includes(v as T) ? (v as T) : fallback);

/** A text, or null for anything else (fields the record defines as "text or null"). */
export const textOrNull = (v: unknown, max: number = LIMITS.name) =>
  typeof v === "string" ? cut(v, max) : null;

/** A number, or null for anything else. */
export const numOrNull = (v: unknown) =>
  typeof v === "number" && Number.isFinite(v) ? v : null;

/** The texts of a list, each a name, at most `max` of them. */
export function ids(v: unknown, max: number = LIMITS.ids): string[] {
  if (!Array.isArray(v)) return [];
  const out: string[] = [];
  for (const x of v) {
    if (out.length >= max) break;
    if (typeof x === "string") out.push(cut(x, LIMITS.name));
  }
  return out;
}

/** A flat coordinate list: finite numbers only, an even count, bounded. */
export function coordinates(v: unknown): number[] {
  if (!Array.isArray(v)) return [];
  const out: number[] = [];
  for (const x of v) {
    if (out.length >= LIMITS.coordinates) break;
    if (typeof x === "number" && Number.isFinite(x)) out.push(x);
  }
  if (out.length % 2 === 1) out.pop();
  return out;
}

/** The records of a list read by `read`; what it refuses is counted and left out. */
export function rows<T>(
  v: unknown,
  read: (r: unknown) => T | null,
  max: number,
  drop: DropSink = ignore,
  what = "row",
): T[] {
  if (!Array.isArray(v)) return [];
  const out: T[] = [];
  for (const r of v) {
    if (out.length >= max) {
      drop(`${what}:overflow`);
      break;
    }
    const parsed = read(r);
    if (parsed === null) drop(what);
    else out.push(parsed);
  }
  return out;
}

/** A field nobody reads by its kind: kept, with its texts and lists bounded. */
function extra(v: unknown): unknown {
  if (typeof v === "string") return cut(v, LIMITS.text);
  if (typeof v === "number") return Number.isFinite(v) ? v : null;
  if (Array.isArray(v))
    return v.length > LIMITS.rows ? v.slice(0, LIMITS.rows) : v;
  return v;
}

// ---- records ------------------------------------------------------------------

type Shape = Record<string, (v: unknown) => unknown>;

/** A reader of records of that shape; `keyed` ones need a non-empty text id. */
function shaped(shape: Shape, keyed = true) {
  return (v: unknown): Obj | null => {
    if (!isObject(v)) return null;
    if (keyed && (typeof v.id !== "string" || v.id === "")) return null;
    const out: Obj = {};
    for (const key in v) if (!(key in shape)) out[key] = extra(v[key]);
    for (const key in shape) {
      const value = shape[key](v[key]);
      if (value !== undefined) out[key] = value;
    }
    return out;
  };
}

const id = (v: unknown) => name(v);
const revision = (v: unknown) => num(v);
const optional =
  (read: (v: unknown) => unknown) =>
  (v: unknown): unknown =>
    v === undefined ? undefined : read(v);
const nameOr = (fallback: string) => (v: unknown) => name(v, fallback);
const longText = (v: unknown) => text(v);
const number = (v: unknown) => num(v);

/** Waypoints are kept even without an id: older boards have some. */
export const readWaypoint = shaped(
  {
    id,
    x: number,
    y: number,
    label: name,
    type: nameOr("regular"),
    status: nameOr("pending"),
    notes: longText,
    etaSeconds: numOrNull,
    completedBy: (v) => textOrNull(v),
    completedAt: (v) => textOrNull(v),
  },
  false,
);

export const readCountdown = shaped(
  {
    status: (v) =>
      oneOf(
        v,
        ["none", "running", "paused", "completed", "cancelled"] as const,
        "none",
      ),
    label: name,
    durationMs: number,
    startedAt: name,
    endsAt: name,
    pausedRemainingMs: number,
    startedBy: name,
    generation: number,
  },
  false,
);

export const readReadyCheck = shaped(
  {
    id: name,
    status: (v) =>
      oneOf(
        v,
        ["none", "running", "completed", "cancelled", "expired"] as const,
        "none",
      ),
    prompt: longText,
    startedBy: name,
    startedAt: name,
    expiresAt: name,
    closedBy: name,
    closedAt: name,
    roster: (v) =>
      rows(
        v,
        (r) =>
          isObject(r) && typeof r.userId === "string"
            ? { ...r, userId: name(r.userId) }
            : null,
        LIMITS.ids,
      ),
  },
  false,
);

/** The fields each board list's records are read with. */
const LIST_SHAPES: Record<string, Shape> = {
  units: {
    callsign: name,
    x: number,
    y: number,
    role: nameOr("member"),
    status: nameOr("ready"),
    rosterUnitId: optional(name),
    updatedAt: optional(name),
  },
  connections: { fromId: name, toId: name, kind: nameOr("command") },
  wings: { name, color: name, memberIds: (v) => ids(v) },
  routes: {
    unitId: name,
    wingId: (v) => textOrNull(v),
    kind: nameOr("movement"),
    status: nameOr("planning"),
    waypoints: (v) => rows(v, readWaypoint, LIMITS.waypoints),
    priority: (v) => num(v, 3),
    color: name,
    visibility: nameOr("all"),
  },
  zones: {
    label: name,
    shape: nameOr("rect"),
    areaType: name,
    x: number,
    y: number,
    width: number,
    height: number,
    radius: number,
    // Sides are drawn one by one: a count past the drawable range would
    // freeze the canvas, so it is bounded here as well as where it is drawn.
    sides: (v) => Math.min(Math.max(Math.round(num(v)), 0), MAX_SIDES),
    points: coordinates,
  },
  objectives: {
    label: name,
    status: nameOr("pending"),
    priority: (v) => num(v, 3),
    assignedUnitId: name,
    assignedWingId: name,
  },
  incidents: {
    kind: nameOr("casualty"),
    label: name,
    severity: name,
    count: (v) => num(v, 1),
    status: nameOr("reported"),
    assignedUnitId: name,
    assignedWingId: name,
    zoneId: name,
    notes: longText,
    reportedAt: name,
  },
  orders: { text: longText, status: nameOr("issued") },
  alerts: {
    category: nameOr("info"),
    message: longText,
    status: nameOr("active"),
  },
  strokes: { color: name, points: coordinates },
  graphics: {
    kind: nameOr("marker"),
    points: coordinates,
    label: name,
    color: name,
    refId: name,
  },
  assignments: {
    accountId: name,
    assignment: name,
    wingId: name,
    teamRef: name,
  },
  countdowns: {
    label: name,
    status: nameOr("none"),
    durationMs: number,
    startedAt: name,
    endsAt: name,
    pausedRemainingMs: number,
    startedBy: name,
  },
};

const LIST_READERS: Record<string, (v: unknown) => Obj | null> = {};
for (const list in LIST_SHAPES)
  LIST_READERS[list] = shaped({ id, revision, ...LIST_SHAPES[list] });

/** Ready responses are keyed by the user who answered, not by an id. */
export const readReadyResponse = (v: unknown): Obj | null =>
  isObject(v) && typeof v.userId === "string" && v.userId !== ""
    ? shaped(
        { readyCheckId: name, userId: name, response: nameOr("ready") },
        false,
      )(v)
    : null;
LIST_READERS.readyResponses = readReadyResponse;

/** The reader of one board list's records (any id-keyed record for a list it does not know). */
export const readerOf = (list: string) =>
  LIST_READERS[list] ?? shaped({ id, revision });

export const readPing = shaped({
  id,
  boardId: name,
  x: number,
  y: number,
  kind: name,
  byId: name,
});
export const readCallout = shaped({
  id,
  boardId: name,
  unitId: name,
  text: longText,
  byId: name,
});
export const readBroadcast = shaped({
  id,
  boardId: name,
  text: longText,
  byId: name,
});
export const readWorkingStroke = shaped({
  id,
  boardId: name,
  color: name,
  points: coordinates,
  createdAt: name,
  layer: (v) => oneOf(v, ["personal", "wing"] as const, "personal"),
});

/** The board record's fields; the copy's own defaults are filled in by the model. */
export const readBoard = shaped(
  {
    id: name,
    name: name,
    status: nameOr("planning"),
    briefing: longText,
    phaseEnteredAt: name,
    phaseEnteredBy: name,
    locked: bool,
    lockedBy: name,
    lockedAt: name,
    annotationsArchivedThrough: optional(name),
    annotationsArchivedBy: optional(name),
    annotationsArchivedAt: optional(name),
    revision,
  },
  false,
);
