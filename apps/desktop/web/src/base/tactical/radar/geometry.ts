/**
 * Where shared members stand relative to the viewer: frames, relations,
 * row freshness, elevation bands and the scope's plotting. Bearings here
 * run clockwise from +y (north), unlike the board's measuring tool, whose
 * angles follow the screen's axes.
 */
import { isObject } from "../../records";
import { isFrameId } from "../../telemetry/types";

export interface Observation {
  frameId: string;
  x: number;
  y: number;
  z: number;
  headingDeg: number | null;
  source: string;
}

export interface PositionRow {
  accountId: string;
  operationId: string;
  unitId: string;
  callsign: string;
  state: string;
  receivedAt: number | string | null;
  observation: Observation;
}

export type FrameRelation =
  | { kind: "different_frame"; frameA: string; frameB: string }
  | {
      kind: "same_frame";
      distanceM: number;
      horizontalM: number;
      bearingDeg: number;
      verticalM: number;
    };

export type RowState = "live" | "stale" | "paused" | "disconnected";
export type ElevationBand = "above" | "below" | "level" | "unknown";

export interface RadarContact {
  position: PositionRow;
  relation: FrameRelation;
  state: RowState;
  outOfRange: boolean;
  headingDeg: number | null;
}

export const STALE_AFTER_MS = 15000;
export const RANGES = [1000, 5000, 20000, 100000, 500000, 2000000] as const;

/** Frames whose axes are known to be x east, y north, z up. */
export const ENU_FRAMES: ReadonlySet<string> = new Set([
  "space:stanton",
  "space:pyro",
  "planetary:stanton.hurston",
  "planetary:stanton.crusader",
  "planetary:stanton.crusader.daymar",
  "planetary:stanton.crusader.yela",
  "planetary:stanton.crusader.cellin",
  "planetary:stanton.arccorp",
  "planetary:stanton.microtech",
]);

export function frameLabel(id: string): string {
  if (!isFrameId(id)) return id;
  const [kind, name] = [
    id.slice(0, id.indexOf(":")),
    id.slice(id.indexOf(":") + 1),
  ];
  const last = name.split(".").pop() ?? name;
  const words = last
    .replace(/[_-]+/g, " ")
    .split(" ")
    .map((w) => (w ? w[0]!.toUpperCase() + w.slice(1) : w))
    .join(" ");
  return `${words} (${kind})`;
}

const num = (v: unknown, fallback = 0) =>
  typeof v === "number" && Number.isFinite(v) ? v : fallback;
const str = (v: unknown) => (typeof v === "string" ? v : "");

/** A row as the server sends it, or null when it names no account or position. */
export function readRow(v: unknown): PositionRow | null {
  if (
    !isObject(v) ||
    typeof v.accountId !== "string" ||
    !isObject(v.observation)
  )
    return null;
  const o = v.observation;
  return {
    accountId: v.accountId,
    operationId: str(v.operationId),
    unitId: str(v.unitId),
    callsign: str(v.callsign),
    state: str(v.state) || "live",
    receivedAt:
      typeof v.receivedAt === "number" || typeof v.receivedAt === "string"
        ? v.receivedAt
        : null,
    observation: {
      frameId: str(o.frameId),
      x: num(o.x, NaN),
      y: num(o.y, NaN),
      z: num(o.z),
      headingDeg:
        typeof o.headingDeg === "number" && Number.isFinite(o.headingDeg)
          ? o.headingDeg
          : null,
      source: str(o.source) || "adapter",
    },
  };
}

export function receivedMs(row: PositionRow): number | null {
  const r = row.receivedAt;
  if (typeof r === "number") return Number.isFinite(r) ? r : null;
  if (typeof r === "string") {
    const t = Date.parse(r);
    return Number.isNaN(t) ? null : t;
  }
  return null;
}

/**
 * The offset is the server's clock minus ours, so the server's "now" is our
 * now plus the offset; a row is stale once that is 15 s past its receipt.
 */
export function ageMs(row: PositionRow, now: number, offsetMs: number) {
  const at = receivedMs(row);
  return at === null ? null : now + offsetMs - at;
}

export function rowState(
  row: PositionRow,
  now: number,
  offsetMs: number,
): RowState {
  if (row.state === "paused" || row.state === "disconnected") return row.state;
  const age = ageMs(row, now, offsetMs);
  return age === null || age > STALE_AFTER_MS ? "stale" : "live";
}

export function relation(a: Observation, b: Observation): FrameRelation {
  if (a.frameId !== b.frameId)
    return { kind: "different_frame", frameA: a.frameId, frameB: b.frameId };
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const dz = b.z - a.z;
  const horizontalM = Math.hypot(dx, dy);
  const bearing =
    horizontalM === 0 ? 0 : ((Math.atan2(dx, dy) * 180) / Math.PI + 360) % 360;
  return {
    kind: "same_frame",
    distanceM: Math.hypot(dx, dy, dz),
    horizontalM,
    bearingDeg: bearing,
    verticalM: dz,
  };
}

export interface ContactOptions {
  rangeM: number;
  nowMs: number;
  serverOffsetMs: number;
  unitId?: string;
  hide?: readonly RowState[];
}

export function contacts(
  own: Observation | null,
  others: readonly PositionRow[],
  o: ContactOptions,
): RadarContact[] {
  const out: RadarContact[] = [];
  for (const row of others) {
    if (o.unitId && row.unitId !== o.unitId) continue;
    const state = rowState(row, o.nowMs, o.serverOffsetMs);
    if (o.hide?.includes(state)) continue;
    const rel: FrameRelation = own
      ? relation(own, row.observation)
      : {
          kind: "different_frame",
          frameA: "",
          frameB: row.observation.frameId,
        };
    out.push({
      position: row,
      relation: rel,
      state,
      outOfRange: rel.kind === "same_frame" && rel.horizontalM > o.rangeM,
      headingDeg: row.observation.headingDeg,
    });
  }
  return out.sort(
    (a, b) =>
      a.position.callsign.localeCompare(b.position.callsign) ||
      (a.position.accountId < b.position.accountId
        ? -1
        : a.position.accountId > b.position.accountId
          ? 1
          : 0),
  );
}

/** Enter a band beyond 10 m, leave it only once back within 7 m. */
export function band(
  rel: FrameRelation,
  previous: ElevationBand,
): ElevationBand {
  if (rel.kind !== "same_frame" || !Number.isFinite(rel.verticalM))
    return "unknown";
  const v = rel.verticalM;
  if (previous === "above")
    return v > 7 ? "above" : v < -10 ? "below" : "level";
  if (previous === "below")
    return v < -7 ? "below" : v > 10 ? "above" : "level";
  return v > 10 ? "above" : v < -10 ? "below" : "level";
}

/**
 * Bands remembered per contact; a new viewer or frame starts them all over,
 * since a band only means something against the same reference.
 */
export class BandMemory {
  private key = "";
  private bands = new Map<string, ElevationBand>();

  update(referenceKey: string, list: readonly RadarContact[]) {
    if (referenceKey !== this.key) {
      this.key = referenceKey;
      this.bands = new Map();
    }
    for (const c of list) {
      const id = c.position.accountId;
      this.bands.set(id, band(c.relation, this.bands.get(id) ?? "unknown"));
    }
    return this.bands as ReadonlyMap<string, ElevationBand>;
  }
}

/** Screen offset from the scope's centre (y grows downwards). */
export function plot(
  rel: FrameRelation,
  rangeM: number,
  radius: number,
  headingUpDeg: number | null,
): { x: number; y: number; clamped: boolean } | null {
  if (rel.kind !== "same_frame") return null;
  const angle =
    headingUpDeg === null
      ? rel.bearingDeg
      : (((rel.bearingDeg - headingUpDeg) % 360) + 360) % 360;
  const d = Math.min(rel.horizontalM / rangeM, 1) * radius;
  const r = (angle * Math.PI) / 180;
  return {
    x: Math.sin(r) * d,
    y: -Math.cos(r) * d,
    clamped: rel.horizontalM > rangeM,
  };
}

export function distanceText(m: number): string {
  if (!Number.isFinite(m)) return "—";
  const a = Math.abs(m);
  if (a < 1000) return `${Math.round(m)} m`;
  if (a < 1000000) return `${(m / 1000).toFixed(a < 10000 ? 2 : 1)} km`;
  return `${(m / 1000000).toFixed(2)} Mm`;
}

export const sourceTag = (source: string): string =>
  source === "manual"
    ? "MAN"
    : source === "replay"
      ? "RPL"
      : source === "simulated"
        ? "SIM"
        : source === "adapter"
          ? ""
          : "?";

/** The scope's side for the room it has: 4 px of margin, held to 96–280. */
export const scopeSize = (width: number, height: number) =>
  Math.max(96, Math.min(280, Math.floor(Math.min(width, height) - 4)));
export const isCompact = (size: number) => size < 170;
