/**
 * One line of the Activity list per recorded event: its glyph, what it did
 * in words, with names taken from the current board copy, and who did it.
 */
import type { TacticalEvent, TacticalSnapshot } from "../model";

type Obj = Record<string, unknown>;

const str = (v: unknown) => (typeof v === "string" ? v : "");
const obj = (v: unknown): Obj =>
  typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Obj) : {};

/** H:MM:SS when there are hours, else M:SS. */
export function duration(ms: number): string {
  const total = Math.max(0, Math.round(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

const shortId = (id: string) => {
  const dash = id.indexOf("-");
  return dash > 0 ? `${id.slice(0, dash)}…` : id.slice(0, 8);
};
const cut = (text: string, n: number) => text.slice(0, n);

/** A record's name on the current board, else a short id. */
export function entityName(s: TacticalSnapshot, id: string): string {
  const find = (list: readonly Obj[]) => list.find((r) => r.id === id);
  let r: Obj | undefined;
  if ((r = find(s.units))) return str(r.callsign);
  if ((r = find(s.objectives)) || (r = find(s.incidents))) return str(r.label);
  if ((r = find(s.wings))) return str(r.name);
  if ((r = find(s.zones))) return str(r.label);
  if ((r = find(s.orders))) return cut(str(r.text), 30);
  if ((r = find(s.alerts))) return cut(str(r.message), 30);
  if (find(s.strokes)) return "sketch stroke";
  if ((r = find(s.routes))) {
    const owner =
      s.units.find((u) => u.id === r!.unitId)?.callsign ?? "Mission";
    return `route ${owner} · ${str(r.kind)}`;
  }
  if ((r = find(s.assignments))) return `assignment “${str(r.assignment)}”`;
  if (find(s.connections)) return "link";
  return shortId(id);
}

const GLYPHS: [string, string[]][] = [
  ["▲", ["upsertUnit"]],
  ["↔", ["moveNode"]],
  [
    "◎",
    ["upsertObjective", "objectiveStatusChanged", "objectiveAssignmentChanged"],
  ],
  ["⋔", ["upsertWing"]],
  ["─", ["upsertConnection"]],
  ["▢", ["upsertZone"]],
  ["⚑", ["upsertOrder"]],
  ["◈", ["upsertBoard", "setPhase"]],
  [
    "✚︎",
    ["upsertIncident", "incidentStatusChanged", "incidentAssignmentChanged"],
  ],
  [
    "⏲",
    [
      "countdownStarted",
      "countdownPaused",
      "countdownResumed",
      "countdownCancelled",
      "countdownCompleted",
    ],
  ],
  ["☑", ["readyCheckStarted", "readyCheckResponded", "readyCheckClosed"]],
  ["🔒︎", ["briefingLockSet"]],
  ["⚠︎", ["upsertAlert"]],
  ["✏", ["upsertStroke"]],
  ["➤", ["upsertRoute"]],
  ["☰", ["upsertAssignment"]],
  ["✕", ["removeEntity"]],
];

/** Ops whose actor is always shown; the rest only when they name one. */
const ACTED = new Set([
  "setPhase",
  "objectiveStatusChanged",
  "objectiveAssignmentChanged",
  "incidentStatusChanged",
  "incidentAssignmentChanged",
  "briefingLockSet",
  ...GLYPHS.slice(9, 11).flatMap(([, ops]) => ops),
]);

const quoted = (label: string) => (label ? ` “${label}”` : "");

function describe(op: Obj, s: TacticalSnapshot): string {
  const type = str(op.type);
  const assigned = (subject: string) => {
    const to = str(op.toUnitId) || str(op.toWingId);
    if (to) return `${subject} assigned → ${entityName(s, to)}`;
    return `${subject} unassigned${typeof op.actorId === "string" ? "" : " (system)"}`;
  };
  const c = obj(op.countdown);
  switch (type) {
    case "upsertUnit": {
      const u = obj(op.unit);
      const revision = typeof u.revision === "number" ? u.revision : 0;
      return `Unit ${str(u.callsign)} ${revision <= 1 ? "deployed" : "updated"}`;
    }
    case "moveNode":
      return `${entityName(s, str(op.id))} moved to (${Math.round(Number(op.x))}, ${Math.round(Number(op.y))})`;
    case "upsertObjective": {
      const o = obj(op.objective);
      return `Objective “${str(o.label)}” → ${str(o.status)}`;
    }
    case "upsertWing": {
      const w = obj(op.wing);
      const n = Array.isArray(w.memberIds) ? w.memberIds.length : 0;
      return `Wing ${str(w.name)} · ${n} ${n === 1 ? "member" : "members"}`;
    }
    case "upsertConnection": {
      const l = obj(op.connection);
      return `Link ${entityName(s, str(l.fromId))} → ${entityName(s, str(l.toId))}`;
    }
    case "upsertZone": {
      const z = obj(op.zone);
      return `Zone “${str(z.label)}” (${str(z.areaType)})`;
    }
    case "upsertOrder": {
      const o = obj(op.order);
      return `Order “${cut(str(o.text), 40)}” → ${str(o.status)}`;
    }
    case "upsertBoard": {
      const b = obj(op.board);
      return `Board “${str(b.name)}” → ${str(b.status)}`;
    }
    case "setPhase":
      return `Mission phase ${str(op.fromPhase)} → ${str(op.toPhase)}`;
    case "objectiveStatusChanged":
      return `Objective ${str(op.fromStatus)} → ${str(op.toStatus)}`;
    case "objectiveAssignmentChanged":
      return assigned("Objective");
    case "upsertIncident": {
      const i = obj(op.incident);
      const count = typeof i.count === "number" ? i.count : 1;
      return `${str(i.kind) === "casualty" ? "Casualty" : "Resource"} “${str(i.label)}”${count > 1 ? ` ×${count}` : ""} → ${str(i.status)}`;
    }
    case "incidentStatusChanged":
      return `Accountability ${str(op.fromStatus)} → ${str(op.toStatus)}`;
    case "incidentAssignmentChanged":
      return assigned("Accountability record");
    case "countdownStarted":
      return `Countdown${quoted(str(c.label))} started · ${duration(Number(c.durationMs) || 0)}`;
    case "countdownPaused":
    case "countdownResumed":
      return `Countdown ${type === "countdownPaused" ? "paused" : "resumed"} · ${duration(Number(c.pausedRemainingMs) || 0)} left`;
    case "countdownCancelled":
      return `Countdown${quoted(str(c.label))} cancelled`;
    case "countdownCompleted":
      return `Countdown${quoted(str(c.label))} complete`;
    case "readyCheckStarted": {
      const check = obj(op.check);
      const n = Array.isArray(check.roster) ? check.roster.length : 0;
      return `Ready check${quoted(str(check.prompt))} started · ${n} asked`;
    }
    case "readyCheckResponded":
      return `Ready check: ${str(obj(op.response).response)}`;
    case "readyCheckClosed":
      return `Ready check ${str(obj(op.check).status)}`;
    case "briefingLockSet":
      return op.locked === true
        ? "Briefing lock engaged"
        : "Briefing lock released";
    case "upsertAlert": {
      const a = obj(op.alert);
      return `Alert (${str(a.category)}) “${cut(str(a.message), 40)}” → ${str(a.status)}`;
    }
    case "upsertStroke": {
      const points = obj(op.stroke).points;
      return `Sketch stroke (${Array.isArray(points) ? points.length : 0} pts)`;
    }
    case "upsertRoute": {
      const r = obj(op.route);
      const wps = Array.isArray(r.waypoints) ? (r.waypoints as Obj[]) : [];
      const owner =
        s.units.find((u) => u.id === r.unitId)?.callsign ?? "Mission";
      const done = wps.filter(
        (w) => w.done === true || w.status === "done",
      ).length;
      return `Route ${owner} · ${str(r.kind)} → ${str(r.status)} (${done}/${wps.length} wp)`;
    }
    case "upsertAssignment": {
      const a = obj(op.assignment);
      const wing = str(a.wingId);
      return `Mission assignment “${str(a.assignment)}”${wing ? ` · wing ${entityName(s, wing)}` : ""}${str(a.teamRef) ? ` · team ${str(a.teamRef)}` : ""} → ${shortId(str(a.accountId))}`;
    }
    case "removeEntity":
      return `Removed ${entityName(s, str(op.id))}`;
    default:
      return "Unknown event";
  }
}

export interface ActivityLine {
  glyph: string;
  text: string;
  /** Who did it; null when the line names nobody. */
  actorId: string | null;
  danger: boolean;
}

export function activityLine(
  event: TacticalEvent,
  snapshot: TacticalSnapshot,
): ActivityLine {
  const op = obj(event.op);
  const type = str(op.type);
  const glyph = GLYPHS.find(([, ops]) => ops.includes(type))?.[0] ?? "·";
  const named = typeof op.actorId === "string";
  return {
    glyph,
    text: describe(op, snapshot),
    actorId: named ? (op.actorId as string) : ACTED.has(type) ? "" : null,
    danger: type === "removeEntity",
  };
}
