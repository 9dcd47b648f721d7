/**
 * The after-action report: the whole mission log with its outcome and
 * actors, as canonical JSON or as Markdown, and the lines the Log panel
 * shows for the outcome and the actors.
 */
import {
  KIND_GROUPS,
  type MissionLogEntry,
  type MissionLogSegment,
  entriesOf,
  phaseWords,
} from "./missionLog";
import {
  type Actors,
  type CountdownOutcome,
  type IncidentRecord,
  type IncidentTotals,
  type Outcome,
  buildActors,
  buildOutcome,
  finalPhase,
  incidentRecords,
} from "./outcome";

export interface ReportMeta {
  boardId: string;
  boardName: string;
  generatedAt: string;
  eventWindow: { fromSeq: number; toSeq: number; count: number };
  finalPhase: string;
}

export interface AfterActionReport {
  kind: "corvalen.aar";
  version: 1;
  meta: ReportMeta;
  outcome: Outcome;
  actors: Actors;
  segments: MissionLogSegment[];
}

export function buildReport(
  log: MissionLogSegment[],
  meta: Omit<ReportMeta, "finalPhase">,
): AfterActionReport {
  return {
    kind: "corvalen.aar",
    version: 1,
    meta: {
      boardId: meta.boardId,
      boardName: meta.boardName,
      generatedAt: meta.generatedAt,
      eventWindow: meta.eventWindow,
      finalPhase: finalPhase(log),
    },
    outcome: buildOutcome(log),
    actors: buildActors(log),
    segments: log,
  };
}

export const reportJson = (report: AfterActionReport) =>
  JSON.stringify(report, null, 2);

/** A board name fit for a file name: "Op: Night/Raid" → "Op- Night-Raid". */
export function safeName(name: string): string {
  const safe = name
    .replace(/[^\p{L}\p{N}._ -]+/gu, "-")
    .replace(/\s+/g, " ")
    .replace(/-+/g, "-")
    .replace(/^[- ]+|[- ]+$/g, "")
    .slice(0, 80);
  return safe || "mission";
}

export function reportFileName(
  boardName: string,
  generatedAt: string,
  extension: "md" | "json",
): string {
  return `AAR-${safeName(boardName)}-${generatedAt.replace(/[:.]/g, "-")}.${extension}`;
}

export interface ReportLine {
  label: string;
  value: string;
  sub: string[];
}

const plural = (n: number, one: string, many: string) =>
  `${n} ${n === 1 ? one : many}`;

function countdownState(c: CountdownOutcome): string {
  return ["completed", "cancelled", "paused"].includes(c.lastAction)
    ? c.lastAction
    : "still running";
}

function incidentLine(label: string, t: IncidentTotals): ReportLine {
  return {
    label,
    value: `${t.total} across ${plural(t.records, "record", "records")} -- ${t.unresolved} unresolved`,
    sub: [],
  };
}

/**
 * The outcome as labelled lines; `time` formats the window's ends and is
 * left out where no formatter is given.
 */
export function outcomeLines(
  outcome: Outcome,
  nameOf: (id: string) => string,
  time?: (iso: string) => string,
): ReportLine[] {
  const lines: ReportLine[] = [
    { label: "Final phase", value: phaseWords(outcome.finalPhase), sub: [] },
  ];
  const o = outcome.objectives;
  if (o.total === 0)
    lines.push({ label: "Objectives", value: "none recorded", sub: [] });
  else
    lines.push({
      label: "Objectives",
      value:
        `${o.total} -- ` +
        o.byStatus.map((b) => `${b.count} ${b.status}`).join(", ") +
        (o.removed > 0 ? `; ${o.removed} removed` : ""),
      sub: o.items.map(
        (i) =>
          `${i.label || nameOf(i.objectiveId) || i.objectiveId} -- ${
            i.removed ? "removed" : i.finalStatus || "unknown"
          }`,
      ),
    });
  const rc = outcome.readyCheck;
  if (rc)
    lines.push({
      label: "Ready check",
      value:
        rc.status === "running"
          ? `still running -- roster ${rc.total}`
          : `${rc.status} -- ${rc.ready} ready / ${rc.responded} responded / ${rc.total}`,
      sub: [],
    });
  if (outcome.hHour)
    lines.push({
      label: "H-hour",
      value: countdownState(outcome.hHour),
      sub: [],
    });
  if (outcome.supplementaryTimers.length > 0)
    lines.push({
      label: "Timers",
      value: String(outcome.supplementaryTimers.length),
      sub: outcome.supplementaryTimers.map(
        (t) => `${t.label || t.countdownId} -- ${countdownState(t)}`,
      ),
    });
  if (outcome.briefingLock)
    lines.push({
      label: "Briefing lock",
      value: outcome.briefingLock.locked ? "engaged" : "released",
      sub: [],
    });
  if (outcome.casualties)
    lines.push(incidentLine("Casualties", outcome.casualties));
  if (outcome.resources)
    lines.push(incidentLine("Resources", outcome.resources));
  if (outcome.window && time)
    lines.push({
      label: "Window",
      value: `${time(outcome.window.firstAt)} -> ${time(outcome.window.lastAt)}`,
      sub: [],
    });
  return lines;
}

const GROUP_LABELS = Object.fromEntries(KIND_GROUPS) as Record<string, string>;

export function actorLines(
  actors: Actors,
  nameOf: (id: string) => string,
): ReportLine[] {
  const lines = actors.actors.map((a) => ({
    label: a.actorId === "" ? "system" : nameOf(a.actorId),
    value:
      `${plural(a.total, "action", "actions")} -- ` +
      [
        ...a.byGroup.map((b) => `${GROUP_LABELS[b.group]} ${b.count}`),
        ...(a.phaseChanges > 0 ? [`Phase changes ${a.phaseChanges}`] : []),
      ].join(", "),
    sub: [],
  }));
  if (actors.unattributedEntries > 0)
    lines.push({
      label: "Unattributed",
      value: `${plural(actors.unattributedEntries, "entry", "entries")} without a recorded actor`,
      sub: [],
    });
  return lines;
}

/** Labels of objectives and incidents as the log itself created them. */
function labelsOf(log: readonly MissionLogSegment[]) {
  const labels = new Map<string, string>();
  for (const e of entriesOf(log)) {
    if (e.kind === "objectiveCreated")
      labels.set(String(e.objectiveId), String(e.label));
    if (e.kind === "incidentReported")
      labels.set(String(e.incidentId), String(e.label));
  }
  return (id: string) => labels.get(id) || id;
}

function markdownEntry(
  e: MissionLogEntry,
  label: (id: string) => string,
  name: (id: string | null) => string,
): string {
  const who = `(${name(e.actorId)})`;
  const s = (key: string) => String(e[key] ?? "");
  const assigned = (subject: string) => {
    const from = s("fromUnitId") || s("fromWingId");
    const to = s("toUnitId") || s("toWingId");
    if (from && to) return `${subject} reassigned ${from} -> ${to} ${who}`;
    if (to) return `${subject} assigned to ${to} ${who}`;
    return `${subject} unassigned ${who}`;
  };
  switch (e.kind) {
    case "objectiveCreated":
      return `Objective created: **${s("label") || s("objectiveId")}**`;
    case "objectiveRemoved":
      return `Objective removed: ${label(s("objectiveId"))}`;
    case "objectiveAssignment":
      return assigned(`Objective **${label(s("objectiveId"))}**`);
    case "objectiveStatus":
      return `Objective **${label(s("objectiveId"))}** ${s("fromStatus")} -> **${s("toStatus")}** ${who}`;
    case "incidentReported": {
      const count = Number(e.count);
      return `${s("incidentKind") === "casualty" ? "Casualty" : "Resource"} reported: **${s("label") || s("incidentId")}** (${s("severity")}${count > 1 ? ` ×${count}` : ""})`;
    }
    case "incidentRemoved":
      return `Accountability record removed: ${label(s("incidentId"))}`;
    case "incidentAssignment":
      return assigned(`**${label(s("incidentId"))}**`);
    case "incidentStatus":
      return `**${label(s("incidentId"))}** ${s("fromStatus")} -> **${s("toStatus")}** ${who}`;
    case "countdown":
      return `Countdown ${s("action")}${s("label") ? ` "${s("label")}"` : ""} ${who}`;
    case "readyCheckStarted":
      return `Ready check started${s("prompt") ? ` -- "${s("prompt")}"` : ""}, roster ${s("total")} ${who}`;
    case "readyCheckClosed":
      return `Ready check ${s("status")} -- ${s("ready")} ready / ${s("responded")} responded / ${s("total")} ${who}`;
    case "briefingLock":
      return `Briefing lock ${e.locked ? "engaged" : "released"} ${who}`;
    case "annotationArchive":
      return `Annotations ${e.archived ? "archived (live-render fade)" : "restored"} ${who}`;
  }
}

function incidentSection(
  records: IncidentRecord[],
  time: (iso: string) => string,
) {
  const out: string[] = [];
  for (const [kind, title] of [
    ["casualty", "Casualties"],
    ["resource", "Resources"],
  ]) {
    const of = records.filter((r) => r.incidentKind === kind);
    if (of.length === 0) continue;
    const bySeverity = new Map<string, number>();
    for (const r of of)
      bySeverity.set(r.severity, (bySeverity.get(r.severity) ?? 0) + r.count);
    const total = of.reduce((sum, r) => sum + r.count, 0);
    out.push(
      `- **${title}:** ${total} across ${plural(of.length, "record", "records")} (${[...bySeverity].map(([sev, n]) => `${sev} ${n}`).join(", ")})`,
    );
    for (const r of of)
      out.push(
        `  - ${r.label} (${r.severity}${r.count > 1 ? ` ×${r.count}` : ""}) -- ${
          r.resolvedAt
            ? `resolved ${time(r.resolvedAt)} (reported ${time(r.reportedAt)})`
            : "unresolved at export"
        }`,
      );
  }
  return out;
}

/**
 * The report as Markdown. `time` writes a timestamp in the reader's locale;
 * `nameOf` turns an account id into a display name.
 */
export function reportMarkdown(
  report: AfterActionReport,
  nameOf: (id: string) => string,
  formatTime: (iso: string) => string,
): string {
  const time = (iso: string) => (iso ? formatTime(iso) : "-");
  const name = (id: string | null) => (id ? nameOf(id) : "system");
  const { meta } = report;
  const lines: string[] = [
    `# After-Action Report -- ${meta.boardName}`,
    "",
    `- **Board:** \`${meta.boardId}\``,
    `- **Generated:** ${time(meta.generatedAt)}`,
    `- **Final phase:** ${phaseWords(meta.finalPhase)}`,
    `- **Events covered:** ${meta.eventWindow.count} (seq ${meta.eventWindow.fromSeq}-${meta.eventWindow.toSeq})`,
    "",
    "## Outcome",
    "",
  ];
  for (const line of outcomeLines(report.outcome, () => "", time)) {
    lines.push(`- **${line.label}:** ${line.value}`);
    for (const sub of line.sub) lines.push(`  - ${sub}`);
  }
  lines.push("");
  const actors = actorLines(report.actors, nameOf);
  if (actors.length > 0) {
    lines.push("## Actors", "");
    for (const a of actors) lines.push(`- **${a.label}:** ${a.value}`);
    lines.push("");
  }
  const label = labelsOf(report.segments);
  for (const segment of report.segments) {
    lines.push(
      segment.enteredAt
        ? `## ${phaseWords(segment.phase)} -- entered ${time(segment.enteredAt)} by ${name(segment.enteredBy)}`
        : `## ${phaseWords(segment.phase)}`,
    );
    if (segment.entries.length === 0)
      lines.push("_No mission-log entries in this phase._", "");
    else {
      for (const e of segment.entries)
        lines.push(`- ${time(e.at)} -- ${markdownEntry(e, label, name)}`);
      lines.push("");
    }
  }
  const records = incidentRecords(report.segments);
  if (records.length > 0)
    lines.push(
      "## Casualties & resources",
      "",
      ...incidentSection(records, time),
      "",
    );
  return lines.join("\n");
}
