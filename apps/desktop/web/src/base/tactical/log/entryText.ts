/** How the Log panel words one mission-log entry. */
import { duration } from "./activity";
import {
  type KindGroup,
  type MissionLogEntry,
  type MissionLogSegment,
  groupOf,
} from "./missionLog";

export function entryText(e: MissionLogEntry): string {
  const s = (key: string) => String(e[key] ?? "");
  const assignment = (subject: string) => {
    if (e.actorId === null) return `${subject} unassigned (force removed)`;
    const from = s("fromUnitId") || s("fromWingId");
    const to = s("toUnitId") || s("toWingId");
    return `${subject} ${to ? (from ? "reassigned" : "assigned") : "unassigned"}`;
  };
  const quoted = (text: string) => (text ? ` “${text}”` : "");
  switch (e.kind) {
    case "objectiveStatus":
      return `Objective ${s("fromStatus")} → ${s("toStatus")}`;
    case "objectiveCreated":
      return `Objective created: ${s("label")}`;
    case "objectiveRemoved":
      return "Objective removed";
    case "objectiveAssignment":
      return assignment("Objective");
    case "countdown": {
      const head = `Countdown${quoted(s("label"))}`;
      const remaining = duration(Number(e.remainingMs) || 0);
      switch (e.action) {
        case "started":
          return `${head} started · ${duration(Number(e.durationMs) || 0)}`;
        case "paused":
          return `${head} paused · ${remaining} left`;
        case "resumed":
          return `${head} resumed · ${remaining} left`;
        case "cancelled":
          return `${head} cancelled`;
        default:
          return `${head} complete`;
      }
    }
    case "readyCheckStarted":
      return `Ready check${quoted(s("prompt"))} started · ${s("total")} asked`;
    case "readyCheckClosed":
      return `Ready check ${s("status")} — ${s("ready")} ready / ${s("responded")} responded / ${s("total")}`;
    case "incidentReported": {
      const count = Number(e.count);
      return `${s("incidentKind") === "casualty" ? "Casualty" : "Resource"} reported: ${s("label")}${count > 1 ? ` ×${count}` : ""} (${s("severity")})`;
    }
    case "incidentRemoved":
      return "Accountability record removed";
    case "incidentAssignment":
      return assignment("Accountability record");
    case "incidentStatus":
      return `Accountability ${s("fromStatus")} → ${s("toStatus")}`;
    case "briefingLock":
      return e.locked ? "Briefing lock engaged" : "Briefing lock released";
    case "annotationArchive":
      return e.archived
        ? "Annotations archived (faded on the live board)"
        : "Archived annotations restored";
  }
}

export interface LogFilter {
  phase: string;
  actor: string;
  group: KindGroup | "";
}

/**
 * The segments a filtered view shows: an actor or kind filter hides the
 * entries that do not match and the segments left empty; the phase filter
 * alone keeps that phase's segments, empty or not.
 */
export function filterLog(
  log: readonly MissionLogSegment[],
  f: LogFilter,
): MissionLogSegment[] {
  const byPhase = f.phase ? log.filter((s) => s.phase === f.phase) : [...log];
  if (!f.actor && !f.group) return byPhase;
  return byPhase
    .map((s) => ({
      ...s,
      entries: s.entries.filter(
        (e) =>
          (!f.actor || (e.actorId ?? "") === f.actor) &&
          (!f.group || groupOf(e.kind) === f.group),
      ),
    }))
    .filter((s) => s.entries.length > 0);
}
