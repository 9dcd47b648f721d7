/**
 * The mission log: the board's recorded events reduced to what matters for a
 * mission's story, grouped by the phase they happened in. Pure, so the panel,
 * the replay and both report formats read the same log.
 */
import { isObject } from "../../records";
import type { TacticalEvent } from "../model";

type Obj = Record<string, unknown>;

export interface MissionLogEntry {
  id: string;
  seq: number;
  at: string;
  phase: string;
  kind: EntryKind;
  /** Empty for the system; null when the op carried none. */
  actorId: string | null;
  [extra: string]: unknown;
}

export interface MissionLogSegment {
  phase: string;
  enteredSeq: number;
  enteredAt: string;
  enteredBy: string;
  entries: MissionLogEntry[];
}

export type EntryKind =
  | "objectiveCreated"
  | "objectiveStatus"
  | "objectiveAssignment"
  | "objectiveRemoved"
  | "incidentReported"
  | "incidentStatus"
  | "incidentAssignment"
  | "incidentRemoved"
  | "countdown"
  | "readyCheckStarted"
  | "readyCheckClosed"
  | "briefingLock"
  | "annotationArchive";

export const KIND_GROUPS = [
  ["objective", "Objectives"],
  ["accountability", "Accountability"],
  ["countdown", "Countdowns"],
  ["readyCheck", "Ready checks"],
  ["briefingLock", "Briefing lock"],
  ["annotationArchive", "Annotations"],
] as const;
export type KindGroup = (typeof KIND_GROUPS)[number][0];

export function groupOf(kind: EntryKind): KindGroup {
  if (kind.startsWith("objective")) return "objective";
  if (kind.startsWith("incident")) return "accountability";
  if (kind.startsWith("readyCheck")) return "readyCheck";
  return kind as KindGroup;
}

/** "formingUp" → "Forming Up": a blank before each capital, first letter up. */
export function phaseWords(phase: string): string {
  const spaced = phase.replace(/([A-Z])/g, " $1");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

const str = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" ? v : 0);
const obj = (v: unknown): Obj => (isObject(v) ? v : {});

const COUNTDOWN_ACTIONS: Record<string, string> = {
  countdownStarted: "started",
  countdownPaused: "paused",
  countdownResumed: "resumed",
  countdownCancelled: "cancelled",
  countdownCompleted: "completed",
};

function assignment(op: Obj, id: string): Obj {
  return {
    [id]: str(op[id]),
    fromUnitId: str(op.fromUnitId),
    fromWingId: str(op.fromWingId),
    toUnitId: str(op.toUnitId),
    toWingId: str(op.toWingId),
  };
}

/** The log of `events` (in any order), starting in `initialPhase`. */
export function buildMissionLog(
  events: readonly TacticalEvent[],
  initialPhase = "planning",
): MissionLogSegment[] {
  const sorted = [...events].sort((a, b) => a.seq - b.seq);
  const segments: MissionLogSegment[] = [];
  let current: MissionLogSegment = {
    phase: initialPhase,
    enteredSeq: 0,
    enteredAt: "",
    enteredBy: "",
    entries: [],
  };
  const seenObjectives = new Set<string>();
  const seenIncidents = new Set<string>();
  let tally = new Map<string, string>();
  for (const event of sorted) {
    const op = obj(event.op);
    const actor = typeof op.actorId === "string" ? op.actorId : null;
    const at = str(event.at);
    const add = (kind: EntryKind, extra: Obj, actorId = actor) =>
      current.entries.push({
        id: String(event.seq),
        seq: event.seq,
        at,
        phase: current.phase,
        kind,
        actorId,
        ...extra,
      });
    const type = str(op.type);
    switch (type) {
      case "setPhase":
        segments.push(current);
        current = {
          phase: str(op.toPhase),
          enteredSeq: event.seq,
          enteredAt: at,
          enteredBy: actor ?? "",
          entries: [],
        };
        break;
      case "upsertObjective": {
        const o = obj(op.objective);
        const id = str(o.id);
        if (!id || seenObjectives.has(id)) break;
        seenObjectives.add(id);
        add("objectiveCreated", {
          objectiveId: id,
          label: str(o.label),
          status: str(o.status),
        });
        break;
      }
      case "objectiveStatusChanged":
        add("objectiveStatus", {
          objectiveId: str(op.objectiveId),
          fromStatus: str(op.fromStatus),
          toStatus: str(op.toStatus),
        });
        break;
      case "objectiveAssignmentChanged":
        add("objectiveAssignment", assignment(op, "objectiveId"));
        break;
      case "upsertIncident": {
        const i = obj(op.incident);
        const id = str(i.id);
        if (!id || seenIncidents.has(id)) break;
        seenIncidents.add(id);
        add("incidentReported", {
          incidentId: id,
          label: str(i.label),
          incidentKind: str(i.kind),
          severity: str(i.severity),
          count: typeof i.count === "number" ? i.count : 1,
        });
        break;
      }
      case "incidentStatusChanged":
        add("incidentStatus", {
          incidentId: str(op.incidentId),
          fromStatus: str(op.fromStatus),
          toStatus: str(op.toStatus),
        });
        break;
      case "incidentAssignmentChanged":
        add("incidentAssignment", assignment(op, "incidentId"));
        break;
      case "removeEntity": {
        const id = str(op.id);
        if (id.startsWith("obj-")) add("objectiveRemoved", { objectiveId: id });
        else if (id.startsWith("inc-"))
          add("incidentRemoved", { incidentId: id });
        break;
      }
      case "readyCheckStarted": {
        tally = new Map();
        const check = obj(op.check);
        add("readyCheckStarted", {
          prompt: str(check.prompt),
          total: Array.isArray(check.roster) ? check.roster.length : 0,
        });
        break;
      }
      case "readyCheckResponded": {
        const response = obj(op.response);
        if (typeof response.userId === "string")
          tally.set(response.userId, str(response.response));
        break;
      }
      case "readyCheckClosed": {
        const check = obj(op.check);
        const ready = [...tally.values()].filter((r) => r === "ready").length;
        add(
          "readyCheckClosed",
          {
            status: str(check.status),
            total: Array.isArray(check.roster) ? check.roster.length : 0,
            responded: tally.size,
            ready,
          },
          str(check.closedBy) || actor,
        );
        tally = new Map();
        break;
      }
      case "briefingLockSet":
        add("briefingLock", { locked: op.locked === true });
        break;
      case "annotationArchiveSet":
        add("annotationArchive", { archived: str(op.archivedThrough) !== "" });
        break;
      default:
        if (type in COUNTDOWN_ACTIONS) {
          const c = obj(op.countdown);
          add("countdown", {
            action: COUNTDOWN_ACTIONS[type],
            countdownId: str(op.countdownId),
            label: str(c.label),
            durationMs: num(c.durationMs),
            remainingMs: num(c.pausedRemainingMs),
          });
        }
    }
  }
  segments.push(current);
  return segments.filter((s) => s.enteredAt !== "" || s.entries.length > 0);
}

export const entriesOf = (log: readonly MissionLogSegment[]) =>
  log.flatMap((s) => s.entries);
