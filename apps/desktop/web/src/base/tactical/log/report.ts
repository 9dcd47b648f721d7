/**
 * The after-action report: the whole mission log with its outcome and
 * actors, as canonical JSON or as Markdown, and the lines the Log panel
 * shows for the outcome and the actors.
 */
import {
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

type Translate = (key: string, values?: Record<string, unknown>) => string;

/**
 * The words of the outcome and actor lines and of the Markdown report, in
 * the reader's language: "tac.log.label.…" labels, "tac.log.line.…" values
 * and "tac.aar.…" report texts. Recorded words (statuses, severities) read
 * as recorded when the catalogue has none for them.
 */
export interface ReportWords {
  label(key: string): string;
  text(key: string, values: Record<string, string | number>): string;
  /** A text of the Markdown report. */
  report(key: string, values?: Record<string, string | number>): string;
  /** A status, phase, group or severity as recorded, in words. */
  word(kind: "status" | "phase" | "group" | "severity", value: string): string;
}

export function reportWords(t: Translate): ReportWords {
  const orElse = (key: string, fallback: string) => {
    const text = t(key);
    return text === key ? fallback : text;
  };
  return {
    label: (key) => t(`tac.log.label.${key}`),
    text: (key, values) => t(`tac.log.line.${key}`, values),
    report: (key, values) => t(`tac.aar.${key}`, values),
    word: (kind, value) =>
      kind === "phase"
        ? orElse(`tac.phase.${value}`, phaseWords(value))
        : kind === "group"
          ? t(`tac.log.group.${value}`)
          : kind === "severity"
            ? orElse(`tac.severity.${value}`, value)
            : orElse(`tac.log.status.${value}`, value),
  };
}

function countdownState(c: CountdownOutcome, w: ReportWords): string {
  return ["completed", "cancelled", "paused"].includes(c.lastAction)
    ? w.word("status", c.lastAction)
    : w.text("stillRunning", {});
}

function incidentLine(
  key: string,
  t: IncidentTotals,
  w: ReportWords,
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
  time: ((iso: string) => string) | undefined,
  w: ReportWords,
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
  w: ReportWords,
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
  w: ReportWords,
): string {
  const s = (key: string) => String(e[key] ?? "");
  const status = (key: string) => w.word("status", s(key));
  const actor = name(e.actorId);
  // "objective" or "incident": whose assignment changed, and how.
  const assigned = (subject: string, id: string) => {
    const from = s("fromUnitId") || s("fromWingId");
    const to = s("toUnitId") || s("toWingId");
    const how = to ? (from ? "reassigned" : "assigned") : "unassigned";
    return w.report(`${subject}.${how}`, { label: label(id), from, to, actor });
  };
  switch (e.kind) {
    case "objectiveCreated":
      return w.report("objective.created", {
        label: s("label") || s("objectiveId"),
      });
    case "objectiveRemoved":
      return w.report("objective.removed", {
        label: label(s("objectiveId")),
      });
    case "objectiveAssignment":
      return assigned("objective", s("objectiveId"));
    case "objectiveStatus":
      return w.report("objective.status", {
        label: label(s("objectiveId")),
        from: status("fromStatus"),
        to: status("toStatus"),
        actor,
      });
    case "incidentReported": {
      const count = Number(e.count);
      return w.report(
        s("incidentKind") === "casualty"
          ? "incident.casualty"
          : "incident.resource",
        {
          label: s("label") || s("incidentId"),
          severity: w.word("severity", s("severity")),
          count: count > 1 ? ` ×${count}` : "",
        },
      );
    }
    case "incidentRemoved":
      return w.report("incident.removed", { label: label(s("incidentId")) });
    case "incidentAssignment":
      return assigned("incident", s("incidentId"));
    case "incidentStatus":
      return w.report("incident.status", {
        label: label(s("incidentId")),
        from: status("fromStatus"),
        to: status("toStatus"),
        actor,
      });
    case "countdown":
      return w.report(`countdown.${s("action")}`, {
        label: s("label")
          ? w.report("countdown.label", { label: s("label") })
          : "",
        actor,
      });
    case "readyCheckStarted":
      return w.report("readyCheck.started", {
        prompt: s("prompt")
          ? w.report("readyCheck.prompt", { prompt: s("prompt") })
          : "",
        total: s("total"),
        actor,
      });
    case "readyCheckClosed":
      return w.report("readyCheck.closed", {
        status: status("status"),
        ready: s("ready"),
        responded: s("responded"),
        total: s("total"),
        actor,
      });
    case "briefingLock":
      return w.report(e.locked ? "lock.engaged" : "lock.released", { actor });
    case "annotationArchive":
      return w.report(e.archived ? "archive.archived" : "archive.restored", {
        actor,
      });
  }
}

function incidentSection(
  records: IncidentRecord[],
  time: (iso: string) => string,
  w: ReportWords,
) {
  const out: string[] = [];
  for (const kind of ["casualty", "resource"] as const) {
    const of = records.filter((r) => r.incidentKind === kind);
    if (of.length === 0) continue;
    const bySeverity = new Map<string, number>();
    for (const r of of)
      bySeverity.set(r.severity, (bySeverity.get(r.severity) ?? 0) + r.count);
    const title = w.label(kind === "casualty" ? "casualties" : "resources");
    out.push(
      `- **${title}:** ${w.report("incidents.total", {
        total: of.reduce((sum, r) => sum + r.count, 0),
        records: of.length,
        list: [...bySeverity]
          .map(([severity, sum]) =>
            w.report("incidents.severity", {
              severity: w.word("severity", severity),
              sum,
            }),
          )
          .join(", "),
      })}`,
    );
    for (const r of of) {
      const values = {
        label: r.label,
        severity: w.word("severity", r.severity),
        count: r.count > 1 ? ` ×${r.count}` : "",
        resolved: r.resolvedAt ? time(r.resolvedAt) : "",
        reported: time(r.reportedAt),
      };
      out.push(
        `  - ${w.report(r.resolvedAt ? "incidents.resolved" : "incidents.unresolved", values)}`,
      );
    }
  }
  return out;
}

/**
 * The report as Markdown in the reader's language: `words` from the
 * catalogue, `formatTime` writes a timestamp in the reader's locale and
 * `nameOf` turns an account id into a display name.
 */
export function reportMarkdown(
  report: AfterActionReport,
  nameOf: (id: string) => string,
  formatTime: (iso: string) => string,
  w: ReportWords,
): string {
  const time = (iso: string) => (iso ? formatTime(iso) : "-");
  const name = (id: string | null) => (id ? nameOf(id) : w.report("system"));
  const { meta } = report;
  const lines: string[] = [
    `# ${w.report("title", { board: meta.boardName })}`,
    "",
    `- **${w.report("board")}:** \`${meta.boardId}\``,
    `- **${w.report("generated")}:** ${time(meta.generatedAt)}`,
    `- **${w.label("finalPhase")}:** ${w.word("phase", meta.finalPhase)}`,
    `- **${w.report("events")}:** ${w.report("eventsCovered", {
      count: meta.eventWindow.count,
      from: meta.eventWindow.fromSeq,
      to: meta.eventWindow.toSeq,
    })}`,
    "",
    `## ${w.report("outcome")}`,
    "",
  ];
  for (const line of outcomeLines(report.outcome, () => "", time, w)) {
    lines.push(`- **${line.label}:** ${line.value}`);
    for (const sub of line.sub) lines.push(`  - ${sub}`);
  }
  lines.push("");
  const actors = actorLines(report.actors, nameOf, w);
  if (actors.length > 0) {
    lines.push(`## ${w.report("actors")}`, "");
    for (const a of actors) lines.push(`- **${a.label}:** ${a.value}`);
    lines.push("");
  }
  const label = labelsOf(report.segments);
  for (const segment of report.segments) {
    const phase = w.word("phase", segment.phase);
    lines.push(
      segment.enteredAt
        ? `## ${w.report("entered", {
            phase,
            time: time(segment.enteredAt),
            name: name(segment.enteredBy),
          })}`
        : `## ${phase}`,
    );
    if (segment.entries.length === 0)
      lines.push(`_${w.report("noEntries")}_`, "");
    else {
      for (const e of segment.entries)
        lines.push(
          `- ${w.report("entry", {
            time: time(e.at),
            text: markdownEntry(e, label, name, w),
          })}`,
        );
      lines.push("");
    }
  }
  const records = incidentRecords(report.segments);
  if (records.length > 0)
    lines.push(
      `## ${w.report("incidents")}`,
      "",
      ...incidentSection(records, time, w),
      "",
    );
  return lines.join("\n");
}
