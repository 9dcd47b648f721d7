/**
 * One line of the Activity list per recorded event: its glyph, what it did
 * in words, with names taken from the current board copy, and who did it.
 */
import { isObject } from "../../records";
import type { TacticalEvent, TacticalSnapshot } from "../model";

type Obj = Record<string, unknown>;
type Translate = (key: string, values?: Record<string, unknown>) => string;

const str = (v: unknown) => (typeof v === "string" ? v : "");
const obj = (v: unknown): Obj => (isObject(v) ? v : {});

/** A label or prompt after its entry's words, in the reader's quotation marks; nothing when empty. */
export function quotedText(text: string, t: Translate): string {
  return text ? t("tac.entry.quoted", { text }) : "";
}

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
export function entityName(
  s: TacticalSnapshot,
  id: string,
  t: Translate,
): string {
  const find = (list: readonly Obj[]) => list.find((r) => r.id === id);
  let r: Obj | undefined;
  if ((r = find(s.units))) return str(r.callsign);
  if ((r = find(s.objectives)) || (r = find(s.incidents))) return str(r.label);
  if ((r = find(s.wings))) return str(r.name);
  if ((r = find(s.zones))) return str(r.label);
  if ((r = find(s.orders))) return cut(str(r.text), 30);
  if ((r = find(s.alerts))) return cut(str(r.message), 30);
  if (find(s.strokes)) return t("tac.activity.name.stroke");
  if ((r = find(s.routes))) {
    const owner =
      s.units.find((u) => u.id === r!.unitId)?.callsign ??
      t("tac.group.mission");
    return t("tac.activity.name.route", { owner, kind: str(r.kind) });
  }
  if ((r = find(s.assignments)))
    return t("tac.activity.name.assignment", { name: str(r.assignment) });
  if (find(s.connections)) return t("tac.activity.name.link");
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

/** The ops the list describes; any other reads "Unknown event". */
const LISTED = new Set(GLYPHS.flatMap(([, ops]) => ops));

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

function describe(op: Obj, s: TacticalSnapshot, t: Translate): string {
  const type = str(op.type);
  const quoted = (text: string) => quotedText(text, t);
  const name = (id: string) => entityName(s, id, t);
  // "objective" or "incident": whose assignment changed.
  const assigned = (subject: string) => {
    const to = str(op.toUnitId) || str(op.toWingId);
    if (to) return t(`tac.activity.${subject}.assigned`, { to: name(to) });
    return t(
      typeof op.actorId === "string"
        ? `tac.activity.${subject}.unassigned`
        : `tac.activity.${subject}.unassignedBySystem`,
    );
  };
  const c = obj(op.countdown);
  switch (type) {
    case "upsertUnit": {
      const u = obj(op.unit);
      const revision = typeof u.revision === "number" ? u.revision : 0;
      return t(
        revision <= 1
          ? "tac.activity.unit.deployed"
          : "tac.activity.unit.updated",
        { callsign: str(u.callsign) },
      );
    }
    case "moveNode":
      return t("tac.activity.moved", {
        name: name(str(op.id)),
        x: String(Math.round(Number(op.x))),
        y: String(Math.round(Number(op.y))),
      });
    case "upsertObjective": {
      const o = obj(op.objective);
      return t("tac.activity.objective", {
        label: str(o.label),
        status: str(o.status),
      });
    }
    case "upsertWing": {
      const w = obj(op.wing);
      const n = Array.isArray(w.memberIds) ? w.memberIds.length : 0;
      return t("tac.activity.wing", { name: str(w.name), n });
    }
    case "upsertConnection": {
      const l = obj(op.connection);
      return t("tac.activity.link", {
        from: name(str(l.fromId)),
        to: name(str(l.toId)),
      });
    }
    case "upsertZone": {
      const z = obj(op.zone);
      return t("tac.activity.zone", {
        label: str(z.label),
        type: str(z.areaType),
      });
    }
    case "upsertOrder": {
      const o = obj(op.order);
      return t("tac.activity.order", {
        text: cut(str(o.text), 40),
        status: str(o.status),
      });
    }
    case "upsertBoard": {
      const b = obj(op.board);
      return t("tac.activity.board", {
        name: str(b.name),
        status: str(b.status),
      });
    }
    case "setPhase":
      return t("tac.activity.phase", {
        from: str(op.fromPhase),
        to: str(op.toPhase),
      });
    case "objectiveStatusChanged":
      return t("tac.entry.objective.status", {
        from: str(op.fromStatus),
        to: str(op.toStatus),
      });
    case "objectiveAssignmentChanged":
      return assigned("objective");
    case "upsertIncident": {
      const i = obj(op.incident);
      const count = typeof i.count === "number" ? i.count : 1;
      return t(
        str(i.kind) === "casualty"
          ? "tac.activity.casualty"
          : "tac.activity.resource",
        {
          label: str(i.label),
          count: count > 1 ? ` ×${count}` : "",
          status: str(i.status),
        },
      );
    }
    case "incidentStatusChanged":
      return t("tac.entry.incident.status", {
        from: str(op.fromStatus),
        to: str(op.toStatus),
      });
    case "incidentAssignmentChanged":
      return assigned("incident");
    case "countdownStarted":
      return t("tac.entry.countdown.started", {
        label: quoted(str(c.label)),
        length: duration(Number(c.durationMs) || 0),
      });
    case "countdownPaused":
    case "countdownResumed":
      return t(
        type === "countdownPaused"
          ? "tac.entry.countdown.paused"
          : "tac.entry.countdown.resumed",
        { label: "", left: duration(Number(c.pausedRemainingMs) || 0) },
      );
    case "countdownCancelled":
      return t("tac.entry.countdown.cancelled", {
        label: quoted(str(c.label)),
      });
    case "countdownCompleted":
      return t("tac.entry.countdown.complete", { label: quoted(str(c.label)) });
    case "readyCheckStarted": {
      const check = obj(op.check);
      const n = Array.isArray(check.roster) ? check.roster.length : 0;
      return t("tac.entry.readyCheck.started", {
        prompt: quoted(str(check.prompt)),
        total: n,
      });
    }
    case "readyCheckResponded":
      return t("tac.activity.readyCheck.response", {
        response: str(obj(op.response).response),
      });
    case "readyCheckClosed":
      return t("tac.activity.readyCheck.closed", {
        status: str(obj(op.check).status),
      });
    case "briefingLockSet":
      return t(
        op.locked === true
          ? "tac.entry.lock.engaged"
          : "tac.entry.lock.released",
      );
    case "upsertAlert": {
      const a = obj(op.alert);
      return t("tac.activity.alert", {
        category: str(a.category),
        message: cut(str(a.message), 40),
        status: str(a.status),
      });
    }
    case "upsertStroke": {
      const points = obj(op.stroke).points;
      return t("tac.activity.stroke", {
        n: Array.isArray(points) ? points.length : 0,
      });
    }
    case "upsertRoute": {
      const r = obj(op.route);
      const wps = Array.isArray(r.waypoints) ? (r.waypoints as Obj[]) : [];
      const owner =
        s.units.find((u) => u.id === r.unitId)?.callsign ??
        t("tac.group.mission");
      const done = wps.filter(
        (w) => w.done === true || w.status === "done",
      ).length;
      return t("tac.activity.route", {
        owner,
        kind: str(r.kind),
        status: str(r.status),
        done,
        n: wps.length,
      });
    }
    case "upsertAssignment": {
      const a = obj(op.assignment);
      const wing = str(a.wingId);
      return t("tac.activity.assignment", {
        name: str(a.assignment),
        wing: wing
          ? t("tac.activity.assignment.wing", { wing: name(wing) })
          : "",
        team: str(a.teamRef)
          ? t("tac.activity.assignment.team", { team: str(a.teamRef) })
          : "",
        account: shortId(str(a.accountId)),
      });
    }
    case "removeEntity":
      return t("tac.activity.removed", { name: name(str(op.id)) });
    default:
      return t("tac.activity.unknown");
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
  t: Translate,
): ActivityLine {
  const op = obj(event.op);
  const type = str(op.type);
  const glyph = GLYPHS.find(([, ops]) => ops.includes(type))?.[0] ?? "·";
  const named = typeof op.actorId === "string";
  // An op this list does not describe ("Unknown event") names nobody either.
  const actorId = !LISTED.has(type)
    ? null
    : named
      ? (op.actorId as string)
      : ACTED.has(type)
        ? ""
        : null;
  return {
    glyph,
    text: describe(op, snapshot, t),
    actorId,
    danger: type === "removeEntity",
  };
}
