/**
 * Every board request in one table: the parameters it carries (with their
 * defaults), and how its wrapper treats it — what a read gives when offline
 * or failing, what a write returns. The store sends every request through
 * this table, so no request's shape is written out twice.
 */
import { TACTICAL_PREFIX } from "./authority";

/** A parameter: its name, a default for when it is not given, or left out when not given. */
type Param =
  | string
  | { name: string; fallback: unknown }
  | { name: string; optional: true };

const d = (name: string, fallback: unknown): Param => ({ name, fallback });
const opt = (name: string): Param => ({ name, optional: true });

/**
 * How the wrapper treats a request:
 * - "list" / "null" / "auditPage": a read, with that empty value offline and on failure;
 * - "keep": a read whose failure leaves the copy as it is (load, resync, working strokes);
 * - "none": a write that returns nothing and swallows its failure;
 * - "result": a write returning its result, or null on failure;
 * - "ok": a write returning true or false;
 * - "createdId": a write returning the id of the record its op created, or null;
 * - "viewport": sent only when online, silently;
 * - "propagate": sent without the offline check, its failure passed on.
 */
export type WrapperKind =
  | "list"
  | "null"
  | "auditPage"
  | "keep"
  | "none"
  | "result"
  | "ok"
  | "createdId"
  | "viewport"
  | "propagate";

export interface MethodSpec {
  /** null: the request carries no parameters at all. */
  params: readonly Param[] | null;
  /** False for the requests that name no board. */
  board: boolean;
  kind: WrapperKind;
  /** createdId: the op's key of the created record. */
  created?: string;
  /** Working-stroke writes: the caller's working strokes are fetched again after success. */
  refetchStrokes?: boolean;
}

const spec = (
  params: readonly Param[] | null,
  kind: WrapperKind = "none",
  extra: Partial<MethodSpec> = {},
): MethodSpec => ({ params, board: params !== null, kind, ...extra });

const boardOnly = (kind: WrapperKind = "none", extra?: Partial<MethodSpec>) =>
  spec([], kind, extra);
const byId = (extra?: Partial<MethodSpec>) => spec(["id"], "none", extra);

const ZONE_FIELDS = [
  "label",
  "shape",
  "areaType",
  ...["x", "y", "width", "height", "radius", "sides"].map((n) => d(n, 0)),
  d("points", []),
];

export const TACTICAL_METHODS = {
  listBoards: spec(null, "list"),
  createBoard: { ...spec(["name"], "result"), board: false },
  renameBoard: spec(["name"], "result"),
  deleteBoard: boardOnly("ok"),
  setBoardStatus: spec(["status"]),
  snapshot: boardOnly("keep"),
  resync: boardOnly("keep"),
  myAuthority: boardOnly("null"),
  listRoles: boardOnly("list"),
  listGrants: boardOnly("list"),
  adminAudit: spec([opt("before"), opt("limit")], "list"),
  setRole: spec(["accountId", "role"]),
  setAssignment: spec([
    "accountId",
    "assignment",
    opt("wingId"),
    opt("teamRef"),
  ]),
  clearAssignment: spec(["accountId"]),
  setGrant: spec([
    "accountId",
    "capability",
    "scopeKind",
    d("scopeRef", ""),
    d("mode", "grant"),
  ]),
  removeGrant: spec([
    "accountId",
    "capability",
    "scopeKind",
    d("scopeRef", ""),
  ]),
  setEnforcement: spec(["stage"]),
  createUnit: spec(["callsign", "x", "y"], "createdId", { created: "unit" }),
  moveNode: spec(["id", "x", "y"]),
  updateUnitMeta: spec(["id", "role", "status"]),
  setUnitRoster: spec(["id", d("rosterUnitId", "")], "propagate"),
  removeEntity: byId(),
  createObjective: spec(["label", "status", "priority"], "createdId", {
    created: "objective",
  }),
  updateObjective: spec(["id", "label", "status", "priority"]),
  assignObjective: spec([
    "id",
    d("assignedUnitId", ""),
    d("assignedWingId", ""),
  ]),
  removeObjective: byId(),
  createIncident: spec([
    "kind",
    "label",
    "severity",
    "count",
    d("zoneId", ""),
    d("notes", ""),
  ]),
  updateIncident: spec([
    "id",
    "label",
    "severity",
    "count",
    "status",
    "assignedUnitId",
    "assignedWingId",
    "zoneId",
    "notes",
  ]),
  removeIncident: byId(),
  createConnection: spec(["fromId", "toId", d("kind", "command")]),
  removeConnection: byId(),
  applyFormation: spec(["formation"]),
  treeLayout: boardOnly(),
  createWing: spec(["name", "color"], "createdId", { created: "wing" }),
  removeWing: byId(),
  assignUnitWing: spec(["wingId", "unitId"]),
  createZone: spec(ZONE_FIELDS),
  updateZone: spec(["id", ...ZONE_FIELDS, "expectedRevision"], "ok"),
  removeZone: byId(),
  saveSnapshot: spec(["name"], "result"),
  listSnapshots: boardOnly("list"),
  restoreSnapshot: spec(["snapshotId"]),
  cloneSnapshot: spec(["snapshotId", "name"], "result"),
  createOrder: spec(["text"]),
  updateOrder: spec(["id", "text", "status"]),
  removeOrder: byId(),
  createAlert: spec(["category", "message"]),
  updateAlert: spec(["id", "status"]),
  removeAlert: byId(),
  setBriefing: spec(["briefing"]),
  setPhase: spec(["phase"]),
  setBriefingLock: spec(["locked"]),
  startCountdown: spec(["durationMs", d("label", "")]),
  pauseCountdown: boardOnly(),
  resumeCountdown: boardOnly(),
  cancelCountdown: boardOnly(),
  createCountdown: spec(["label", "durationMs"]),
  updateCountdown: spec(["id", "action"]),
  clearCountdown: byId(),
  startReadyCheck: spec([d("prompt", ""), d("expiresMs", 0)]),
  respondReadyCheck: spec(["checkId", "response"]),
  closeReadyCheck: boardOnly(),
  cancelReadyCheck: boardOnly(),
  createStroke: spec(["color", "points"]),
  removeStroke: byId(),
  clearStrokes: boardOnly(),
  workingStrokes: boardOnly("keep"),
  createPersonalStroke: spec(["color", "points"], "none", {
    refetchStrokes: true,
  }),
  createWingStroke: spec(["color", "points"], "none", { refetchStrokes: true }),
  removeWorkingStroke: byId({ refetchStrokes: true }),
  promoteWorkingStroke: byId(),
  clearPersonalStrokes: boardOnly("none", { refetchStrokes: true }),
  clearWingStrokes: boardOnly("none", { refetchStrokes: true }),
  setAnnotationArchive: spec(["archived"]),
  createGraphic: spec([
    "kind",
    "points",
    d("label", ""),
    d("color", ""),
    d("refId", ""),
  ]),
  updateGraphic: spec(["id", "points", "label", "color"]),
  removeGraphic: byId(),
  createRoute: spec([
    d("unitId", ""),
    opt("wingId"),
    "kind",
    "waypoints",
    d("color", ""),
  ]),
  updateRoute: spec(
    [
      "id",
      "kind",
      "status",
      "waypoints",
      "priority",
      "color",
      "style",
      "visibility",
    ],
    "ok",
  ),
  advanceRoute: spec(["id", "waypointId"]),
  setRouteStatus: spec(["id", "status"]),
  setCurrentRouteWaypoint: spec(["id", "waypointId"]),
  removeRoute: byId(),
  callout: spec(["unitId", "text"]),
  broadcast: spec(["text"]),
  ping: spec(["x", "y", d("kind", "")]),
  undo: boardOnly(),
  redo: boardOnly(),
  auditLog: spec([d("after", 0), d("limit", 200)], "auditPage"),
  setViewport: spec(["viewport"], "viewport"),
  getViewport: boardOnly("null"),
} satisfies Record<string, MethodSpec>;

export type TacticalMethod = keyof typeof TACTICAL_METHODS;

export const TACTICAL_METHOD_NAMES = Object.keys(
  TACTICAL_METHODS,
) as TacticalMethod[];

export const fullMethod = (name: TacticalMethod) => TACTICAL_PREFIX + name;

/** What a request sends: the board, then each parameter as given or its default. */
export function tacticalParams(
  name: TacticalMethod,
  args: Record<string, unknown>,
): Record<string, unknown> | null {
  const s: MethodSpec = TACTICAL_METHODS[name];
  if (s.params === null) return null;
  const out: Record<string, unknown> = s.board ? { boardId: args.boardId } : {};
  for (const p of s.params) {
    const key = typeof p === "string" ? p : p.name;
    const given = args[key];
    if (given !== undefined) out[key] = given;
    else if (typeof p === "object" && "fallback" in p) out[key] = p.fallback;
    else if (typeof p === "string") out[key] = null;
  }
  return out;
}

export { slug } from "../slug";
