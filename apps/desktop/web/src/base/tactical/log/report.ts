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

type Translate = (key: string, values?: Record<string, unknown>) => string;

/**
 * The words of the outcome and actor lines. The exported report keeps the
 * English ones; the Log panel passes its catalogue, whose English texts are
 * these same words.
 */
export interface LineWords {
  label(key: string): string;
  text(key: string, values: Record<string, string | number>): string;
  /** A status, phase or group as recorded, in words. */
  word(kind: "status" | "phase" | "group", value: string): string;
}

const ENGLISH_LABELS: Record<string, string> = {
  finalPhase: "Final phase",
  objectives: "Objectives",
  readyCheck: "Ready check",
  hHour: "H-hour",
  timers: "Timers",
  briefingLock: "Briefing lock",
  casualties: "Casualties",
  resources: "Resources",
  window: "Window",
  unattributed: "Unattributed",
  system: "system",
};

const GROUP_LABELS = Object.fromEntries(KIND_GROUPS) as Record<string, string>;

const ENGLISH_TEXTS: Record<
  string,
  (v: Record<string, string | number>) => string
> = {
  none: () => "none recorded",
  objectives: (v) => `${v.total} -- ${v.list}`,
  removedTail: (v) => `; ${v.n} removed`,
  statusCount: (v) => `${v.count} ${v.status}`,
  item: (v) => `${v.label} -- ${v.state}`,
  removed: () => "removed",
  stillRunning: () => "still running",
  readyRunning: (v) => `still running -- roster ${v.total}`,
  readyClosed: (v) =>
    `${v.status} -- ${v.ready} ready / ${v.responded} responded / ${v.total}`,
  engaged: () => "engaged",
  released: () => "released",
  incidents: (v) =>
    `${v.total} across ${plural(Number(v.records), "record", "records")} -- ${v.unresolved} unresolved`,
  window: (v) => `${v.from} -> ${v.to}`,
  actor: (v) => `${plural(Number(v.total), "action", "actions")} -- ${v.list}`,
  groupCount: (v) => `${v.group} ${v.count}`,
  phaseChanges: (v) => `Phase changes ${v.count}`,
  unattributed: (v) =>
    `${plural(Number(v.count), "entry", "entries")} without a recorded actor`,
};

export const ENGLISH_LINE_WORDS: LineWords = {
  label: (key) => ENGLISH_LABELS[key] ?? key,
  text: (key, values) => ENGLISH_TEXTS[key]?.(values) ?? key,
  word: (kind, value) =>
    kind === "phase"
      ? phaseWords(value)
      : kind === "group"
        ? GROUP_LABELS[value]
        : value,
};

/** The line words from a catalogue: "tac.log.label.…" and "tac.log.line.…" keys. */
export function catalogueLineWords(t: Translate): LineWords {
  const orElse = (key: string, fallback: string) => {
    const text = t(key);
    return text === key ? fallback : text;
  };
  return {
    label: (key) => t(`tac.log.label.${key}`),
    text: (key, values) => t(`tac.log.line.${key}`, values),
    word: (kind, value) =>
      kind === "phase"
        ? orElse(`tac.phase.${value}`, phaseWords(value))
        : kind === "group"
          ? t(`tac.log.group.${value}`)
          : orElse(`tac.log.status.${value}`, value),
  };
}

function countdownState(c: CountdownOutcome, w: LineWords): string {
  return ["completed", "cancelled", "paused"].includes(c.lastAction)
    ? w.word("status", c.lastAction)
    : w.text("stillRunning", {});
}

function incidentLine(
  key: string,
  t: IncidentTotals,
  w: LineWords,
): ReportLine {
  return {
    label: w.label(key),
    value: w.text("incidents", {
      total: t.total,
      records: t.records,
      unresolved: t.unresolved,
    }),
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
  w: LineWords = ENGLISH_LINE_WORDS,
): ReportLine[] {
  const lines: ReportLine[] = [
    {
      label: w.label("finalPhase"),
      value: w.word("phase", outcome.finalPhase),
      sub: [],
    },
  ];
  const o = outcome.objectives;
  if (o.total === 0)
    lines.push({
      label: w.label("objectives"),
      value: w.text("none", {}),
      sub: [],
    });
  else
    lines.push({
      label: w.label("objectives"),
      value:
        w.text("objectives", {
          total: o.total,
          list: o.byStatus
            .map((b) =>
              w.text("statusCount", {
                count: b.count,
                status: w.word("status", b.status),
              }),
            )
            .join(", "),
        }) + (o.removed > 0 ? w.text("removedTail", { n: o.removed }) : ""),
      sub: o.items.map((i) =>
        w.text("item", {
          label: i.label || nameOf(i.objectiveId) || i.objectiveId,
          state: i.removed
            ? w.text("removed", {})
            : w.word("status", i.finalStatus || "unknown"),
        }),
      ),
    });
  const rc = outcome.readyCheck;
  if (rc)
    lines.push({
      label: w.label("readyCheck"),
      value:
        rc.status === "running"
          ? w.text("readyRunning", { total: rc.total })
          : w.text("readyClosed", {
              status: w.word("status", rc.status),
              ready: String(rc.ready),
              responded: String(rc.responded),
              total: rc.total,
            }),
      sub: [],
    });
  if (outcome.hHour)
    lines.push({
      label: w.label("hHour"),
      value: countdownState(outcome.hHour, w),
      sub: [],
    });
  if (outcome.supplementaryTimers.length > 0)
    lines.push({
      label: w.label("timers"),
      value: String(outcome.supplementaryTimers.length),
      sub: outcome.supplementaryTimers.map((t) =>
        w.text("item", {
          label: t.label || t.countdownId,
          state: countdownState(t, w),
        }),
      ),
    });
  if (outcome.briefingLock)
    lines.push({
      label: w.label("briefingLock"),
      value: w.text(outcome.briefingLock.locked ? "engaged" : "released", {}),
      sub: [],
    });
  if (outcome.casualties)
    lines.push(incidentLine("casualties", outcome.casualties, w));
  if (outcome.resources)
    lines.push(incidentLine("resources", outcome.resources, w));
  if (outcome.window && time)
    lines.push({
      label: w.label("window"),
      value: w.text("window", {
        from: time(outcome.window.firstAt),
        to: time(outcome.window.lastAt),
      }),
      sub: [],
    });
  return lines;
}

export function actorLines(
  actors: Actors,
  nameOf: (id: string) => string,
  w: LineWords = ENGLISH_LINE_WORDS,
): ReportLine[] {
  const lines = actors.actors.map((a) => ({
    label: a.actorId === "" ? w.label("system") : nameOf(a.actorId),
    value: w.text("actor", {
      total: a.total,
      list: [
        ...a.byGroup.map((b) =>
          w.text("groupCount", {
            group: w.word("group", b.group),
            count: b.count,
          }),
        ),
        ...(a.phaseChanges > 0
          ? [w.text("phaseChanges", { count: a.phaseChanges })]
          : []),
      ].join(", "),
    }),
    sub: [],
  }));
  if (actors.unattributedEntries > 0)
    lines.push({
      label: w.label("unattributed"),
      value: w.text("unattributed", { count: actors.unattributedEntries }),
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
