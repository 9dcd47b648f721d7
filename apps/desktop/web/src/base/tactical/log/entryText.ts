/** How the Log panel words one mission-log entry. */
import { duration, quotedText } from "./activity";
import { reportWords } from "./report";
import {
  type KindGroup,
  type MissionLogEntry,
  type MissionLogSegment,
  groupOf,
} from "./missionLog";

type Translate = (key: string, values?: Record<string, unknown>) => string;

export function entryText(e: MissionLogEntry, t: Translate): string {
  const s = (key: string) => String(e[key] ?? "");
  const words = reportWords(t);
  const status = (key: string) => words.word("status", s(key));
  // "objective" or "incident": whose assignment changed.
  const assignment = (subject: string) => {
    if (e.actorId === null) return t(`tac.entry.${subject}.forceRemoved`);
    const from = s("fromUnitId") || s("fromWingId");
    const to = s("toUnitId") || s("toWingId");
    const how = to ? (from ? "reassigned" : "assigned") : "unassigned";
    return t(`tac.entry.${subject}.${how}`);
  };
  const quoted = (text: string) => quotedText(text, t);
  switch (e.kind) {
    case "objectiveStatus":
      return t("tac.entry.objective.status", {
        from: status("fromStatus"),
        to: status("toStatus"),
      });
    case "objectiveCreated":
      return t("tac.entry.objective.created", { label: s("label") });
    case "objectiveRemoved":
      return t("tac.entry.objective.removed");
    case "objectiveAssignment":
      return assignment("objective");
    case "countdown": {
      const label = quoted(s("label"));
      const left = duration(Number(e.remainingMs) || 0);
      switch (e.action) {
        case "started":
          return t("tac.entry.countdown.started", {
            label,
            length: duration(Number(e.durationMs) || 0),
          });
        case "paused":
        case "resumed":
        case "cancelled":
          return t(`tac.entry.countdown.${e.action}`, { label, left });
        default:
          return t("tac.entry.countdown.complete", { label });
      }
    }
    case "readyCheckStarted":
      return t("tac.entry.readyCheck.started", {
        prompt: quoted(s("prompt")),
        total: s("total"),
      });
    case "readyCheckClosed":
      return t("tac.entry.readyCheck.closed", {
        status: status("status"),
        ready: s("ready"),
        responded: s("responded"),
        total: s("total"),
      });
    case "incidentReported": {
      const count = Number(e.count);
      return t(
        s("incidentKind") === "casualty"
          ? "tac.entry.incident.casualty"
          : "tac.entry.incident.resource",
        {
          label: s("label") + (count > 1 ? ` ×${count}` : ""),
          severity: words.word("severity", s("severity")),
        },
      );
    }
    case "incidentRemoved":
      return t("tac.entry.incident.removed");
    case "incidentAssignment":
      return assignment("incident");
    case "incidentStatus":
      return t("tac.entry.incident.status", {
        from: status("fromStatus"),
        to: status("toStatus"),
      });
    case "briefingLock":
      return t(e.locked ? "tac.entry.lock.engaged" : "tac.entry.lock.released");
    case "annotationArchive":
      return t(
        e.archived
          ? "tac.entry.archive.archived"
          : "tac.entry.archive.restored",
      );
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
