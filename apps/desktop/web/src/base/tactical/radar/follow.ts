/**
 * Follow tokens: a board squad bound to one sharing member, drawn where that
 * member stands through a local calibration. The calibration belongs to this
 * viewer only; it is never sent to the server and never stored.
 */
import {
  ENU_FRAMES,
  type PositionRow,
  STALE_AFTER_MS,
  ageMs,
  rowState,
} from "./geometry";

export interface FollowBinding {
  unitId: string;
  squadCallsign: string;
  accountId: string;
  memberCallsign: string;
  operationId: string;
  rosterUnitId: string;
  enabledAt: number;
}

export interface BoardCalibration {
  boardId: string;
  operationId: string;
  frameId: string;
  axes: "enu";
  orientation: "north_up";
  originX: number;
  originY: number;
  originZ: number;
  anchorX: number;
  anchorY: number;
  metresPerUnit: number;
  originAccountId: string;
  originMemberCallsign: string;
  configuredAt: number;
}

export const SCALES = [1, 10, 100, 1000, 10000] as const;
export const CALIBRATABLE_SOURCES: ReadonlySet<string> = new Set([
  "manual",
  "replay",
  "simulated",
]);

export type CalibrationRefusal =
  | "operation_mismatch"
  | "unsupported_frame"
  | "unsupported_source"
  | "invalid_scale"
  | "invalid_origin";

export function calibrate(p: {
  boardId: string;
  /** The board's one operation; null when it has none or several. */
  operationId: string | null;
  origin: PositionRow | null;
  anchor: { x: number; y: number };
  metresPerUnit: number;
  now: number;
}): { ok: BoardCalibration } | { refused: CalibrationRefusal } {
  const o = p.origin;
  if (!p.operationId || !o || o.operationId !== p.operationId)
    return { refused: "operation_mismatch" };
  const ob = o.observation;
  if (!ENU_FRAMES.has(ob.frameId)) return { refused: "unsupported_frame" };
  if (!CALIBRATABLE_SOURCES.has(ob.source))
    return { refused: "unsupported_source" };
  if (!(p.metresPerUnit > 0)) return { refused: "invalid_scale" };
  if (![ob.x, ob.y, ob.z, p.anchor.x, p.anchor.y].every(Number.isFinite))
    return { refused: "invalid_origin" };
  return {
    ok: {
      boardId: p.boardId,
      operationId: p.operationId,
      frameId: ob.frameId,
      axes: "enu",
      orientation: "north_up",
      originX: ob.x,
      originY: ob.y,
      originZ: ob.z,
      anchorX: p.anchor.x,
      anchorY: p.anchor.y,
      metresPerUnit: p.metresPerUnit,
      originAccountId: o.accountId,
      originMemberCallsign: o.callsign,
      configuredAt: p.now,
    },
  };
}

export const calibrationLabel = (c: BoardCalibration) =>
  `local calibration · ${c.metresPerUnit} m/u · ${c.orientation.replace(/_/g, "-")}`;

export type FollowResolution =
  | { kind: "manual" }
  | { kind: "representative_invalid"; accountId: string; rosterUnitId: string }
  | { kind: "no_position"; accountId: string }
  | { kind: "uncalibrated"; accountId: string }
  | {
      kind: "suspended";
      accountId: string;
      squadCallsign: string;
      memberCallsign: string;
      state: "paused" | "disconnected";
    }
  | {
      kind: "frame_mismatch";
      accountId: string;
      expected: string;
      actual: string;
    }
  | { kind: "unsupported_frame"; accountId: string; frameId: string }
  | { kind: "unsupported_source"; accountId: string; source: string }
  | {
      kind: "tracking";
      accountId: string;
      squadCallsign: string;
      memberCallsign: string;
      x: number;
      y: number;
      state: string;
      source: string;
      distanceM: number;
      verticalM: number;
      ageMs: number;
      representativeMoved: boolean;
    };

export function resolveFollow(p: {
  binding: FollowBinding | null;
  /** Members of the squad's roster unit, when the squad is linked to one. */
  rosterMembers: readonly string[] | null;
  rows: readonly PositionRow[];
  calibration: BoardCalibration | null;
  now: number;
  serverOffsetMs: number;
}): FollowResolution {
  const b = p.binding;
  if (!b) return { kind: "manual" };
  const accountId = b.accountId;
  if (p.rosterMembers && !p.rosterMembers.includes(accountId))
    return {
      kind: "representative_invalid",
      accountId,
      rosterUnitId: b.rosterUnitId,
    };
  const row = p.rows.find(
    (r) => r.accountId === accountId && r.operationId === b.operationId,
  );
  if (!row) return { kind: "no_position", accountId };
  const c = p.calibration;
  if (!c || c.operationId !== b.operationId)
    return { kind: "uncalibrated", accountId };
  const state = rowState(row, p.now, p.serverOffsetMs);
  if (state === "paused" || state === "disconnected")
    return {
      kind: "suspended",
      accountId,
      squadCallsign: b.squadCallsign,
      memberCallsign: b.memberCallsign,
      state,
    };
  const o = row.observation;
  if (o.frameId !== c.frameId)
    return {
      kind: "frame_mismatch",
      accountId,
      expected: c.frameId,
      actual: o.frameId,
    };
  if (!ENU_FRAMES.has(o.frameId))
    return { kind: "unsupported_frame", accountId, frameId: o.frameId };
  if (!CALIBRATABLE_SOURCES.has(o.source))
    return { kind: "unsupported_source", accountId, source: o.source };
  const x = c.anchorX + (o.x - c.originX) / c.metresPerUnit;
  const y = c.anchorY - (o.y - c.originY) / c.metresPerUnit;
  if (!Number.isFinite(x) || !Number.isFinite(y))
    return { kind: "unsupported_frame", accountId, frameId: o.frameId };
  const age = ageMs(row, p.now, p.serverOffsetMs);
  return {
    kind: "tracking",
    accountId,
    squadCallsign: b.squadCallsign,
    memberCallsign: b.memberCallsign,
    x,
    y,
    state,
    source: o.source,
    distanceM: Math.hypot(o.x - c.originX, o.y - c.originY, o.z - c.originZ),
    verticalM: o.z - c.originZ,
    ageMs: age === null ? STALE_AFTER_MS : Math.max(0, age),
    representativeMoved: b.rosterUnitId !== "" && row.unitId !== b.rosterUnitId,
  };
}

/** The catalogue key (and values) a resolution is shown with; tracking has its own line. */
export function followStateText(
  r: FollowResolution,
): [string, Record<string, string>?] | null {
  switch (r.kind) {
    case "manual":
      return ["follow.state.manual"];
    case "representative_invalid":
      return ["follow.state.notInSquad"];
    case "no_position":
      return ["follow.state.noPosition"];
    case "uncalibrated":
      return ["follow.state.uncalibrated"];
    case "suspended":
      return [
        r.state === "paused"
          ? "follow.state.paused"
          : "follow.state.disconnected",
      ];
    case "frame_mismatch":
      return [
        "follow.state.frameMismatch",
        { expected: r.expected, actual: r.actual },
      ];
    case "unsupported_frame":
      return ["follow.state.unsupportedFrame", { frame: r.frameId }];
    case "unsupported_source":
      return ["follow.state.unsupportedSource", { source: r.source }];
    default:
      return null;
  }
}

/**
 * The arc from a squad's node to its token: a quadratic curve bowed to the
 * left of the direction of travel, never by more than 48 board units.
 */
export function followArc(
  from: { x: number; y: number },
  to: { x: number; y: number },
) {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const len = Math.hypot(dx, dy);
  const bow = Math.min(len * 0.16, 48);
  const mx = (from.x + to.x) / 2;
  const my = (from.y + to.y) / 2;
  // The left normal of (dx, dy) on a y-down plane.
  const cx = len === 0 ? mx : mx + (dy / len) * bow;
  const cy = len === 0 ? my : my - (dx / len) * bow;
  const r = (v: number) => Math.round(v * 100) / 100;
  return `M ${r(from.x)} ${r(from.y)} Q ${r(cx)} ${r(cy)} ${r(to.x)} ${r(to.y)}`;
}

/**
 * A member as the follow pickers name them: the callsign, else a display
 * name that is more than the id, else a short code from the id's tail.
 */
export function memberLabel(
  row: { accountId: string; callsign: string },
  displayName: string,
  unknown: string,
): string {
  if (row.callsign.trim()) return row.callsign.trim();
  if (displayName && displayName !== row.accountId) return displayName;
  const code = row.accountId
    .replace(/^[a-z]+_/, "")
    .slice(-6)
    .toUpperCase();
  return `${unknown} ${code || "UNKNOWN"}`;
}

/** The operation linked to the board, when exactly one is. */
export function boardOperationOf(
  ops: readonly { id: string; status: string; tacticalBoardId: string }[],
  boardId: string,
): { id: string | null; ambiguous: number } {
  const linked = ops.filter(
    (o) => o.tacticalBoardId === boardId && o.status !== "archived",
  );
  return {
    id: linked.length === 1 ? linked[0]!.id : null,
    ambiguous: linked.length > 1 ? linked.length : 0,
  };
}
