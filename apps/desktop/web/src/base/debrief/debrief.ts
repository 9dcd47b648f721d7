/**
 * Debriefs of an operation: the client of the server's debrief namespace,
 * the timeline grouped by phase, who may do what with an annotation, and the
 * Markdown export.
 */
import { defineArea } from "../server/area";
import {
  AreaStore,
  type EventHandlers,
  type RequestHooks,
} from "../server/domain";
import { offlineError, toOpsError } from "../server/errors";
import { isObject, num, text, texts } from "../records";

type Obj = Record<string, unknown>;

export interface Label {
  key: string;
  args: Record<string, unknown>;
}

const label = (v: unknown): Label =>
  isObject(v)
    ? { key: text(v.key), args: isObject(v.args) ? { ...v.args } : {} }
    : { key: "", args: {} };

export const PHASES = ["pre", "staging", "live", "post"] as const;
export const ENTRY_KINDS = [
  "status",
  "roster",
  "assignment",
  "checkin",
  "state",
  "report",
  "order",
  "receipt",
  "request",
  "asset",
  "logistics",
  "comms",
  "preflight",
] as const;

export interface TimelineEntry {
  seq: number;
  at: string;
  phase: string;
  kind: string;
  subjectId: string;
  accountId: string;
  actorId: string;
  label: Label;
  detail: string;
  provenance: string;
}

export function asEntry(r: Obj): TimelineEntry {
  return {
    seq: num(r.seq),
    at: text(r.at),
    phase: text(r.phase),
    kind: text(r.kind),
    subjectId: text(r.subjectId),
    accountId: text(r.accountId),
    actorId: text(r.actorId),
    label: label(r.label),
    detail: text(r.detail),
    provenance: text(r.provenance),
  };
}

export interface TimelinePage {
  entries: TimelineEntry[];
  total: number;
  scanned: number;
  truncated: boolean;
  nextAfter: number;
  exhausted: boolean;
}

export function asPage(r: unknown): TimelinePage {
  const o = isObject(r) ? r : {};
  return {
    entries: Array.isArray(o.entries)
      ? o.entries.filter(isObject).map(asEntry)
      : [],
    total: num(o.total),
    scanned: num(o.scanned),
    truncated: o.truncated === true,
    nextAfter: num(o.nextAfter),
    exhausted: o.exhausted !== false,
  };
}

export interface AnnotationVersion {
  revision: number;
  at: string;
  by: string;
  title: string;
  body: string;
  status: string;
}

export interface Annotation {
  id: string;
  kind: string;
  atSeq: number;
  at: string;
  title: string;
  body: string;
  visibility: string;
  status: string;
  assigneeId: string;
  dueAt: string;
  linkKind: string;
  linkId: string;
  mediaUrl: string;
  authorId: string;
  updatedAt: string;
  revision: number;
  history: AnnotationVersion[];
}

export function asAnnotation(r: Obj): Annotation {
  return {
    id: text(r.id),
    kind: text(r.kind),
    atSeq: num(r.atSeq),
    at: text(r.at),
    title: text(r.title),
    body: text(r.body),
    visibility: text(r.visibility) || "org",
    status: text(r.status),
    assigneeId: text(r.assigneeId),
    dueAt: text(r.dueAt),
    linkKind: text(r.linkKind),
    linkId: text(r.linkId),
    mediaUrl: text(r.mediaUrl),
    authorId: text(r.authorId),
    updatedAt: text(r.updatedAt),
    revision: num(r.revision),
    history: Array.isArray(r.history)
      ? r.history.filter(isObject).map((h) => ({
          revision: num(h.revision),
          at: text(h.at),
          by: text(h.by),
          title: text(h.title),
          body: text(h.body),
          status: text(h.status),
        }))
      : [],
  };
}

export interface DebriefSummary {
  name: string;
  status: string;
  scheduledAt: string;
  startedAt: string;
  completedAt: string;
  planned: {
    confirmed: number;
    tentative: number;
    declined: number;
    unanswered: number;
  };
  checkedIn: number;
  ordersIssued: number;
  receiptsAcknowledged: number;
  receiptsExpected: number;
  requestsResolved: number;
  requests: number;
  assetsCommitted: number;
  units: number;
  noShows: string[];
  walkIns: string[];
  preflightRuns: { version: number; verdict: string }[];
  actionsOpen: number;
  annotations: number;
  lifecycle: Obj[];
  events: number;
  firstSeq: number;
  lastSeq: number;
  computedAt: string;
  sourceNote: Label;
}

export function asSummary(r: unknown): DebriefSummary {
  const o = isObject(r) ? r : {};
  const planned = isObject(o.planned) ? o.planned : o;
  return {
    name: text(o.name),
    status: text(o.status),
    scheduledAt: text(o.scheduledAt),
    startedAt: text(o.startedAt),
    completedAt: text(o.completedAt),
    planned: {
      confirmed: num(planned.confirmed),
      tentative: num(planned.tentative),
      declined: num(planned.declined),
      unanswered: num(planned.unanswered),
    },
    checkedIn: num(o.checkedIn),
    ordersIssued: num(o.ordersIssued),
    receiptsAcknowledged: num(o.receiptsAcknowledged),
    receiptsExpected: num(o.receiptsExpected),
    requestsResolved: num(o.requestsResolved),
    requests: num(o.requests),
    assetsCommitted: num(o.assetsCommitted),
    units: num(o.units),
    noShows: texts(o.noShows),
    walkIns: texts(o.walkIns),
    preflightRuns: Array.isArray(o.preflightRuns)
      ? o.preflightRuns
          .filter(isObject)
          .map((p) => ({ version: num(p.version), verdict: text(p.verdict) }))
      : [],
    actionsOpen: num(o.actionsOpen),
    annotations: num(o.annotations),
    lifecycle: Array.isArray(o.lifecycle) ? o.lifecycle.filter(isObject) : [],
    events: num(o.events),
    firstSeq: num(o.firstSeq),
    lastSeq: num(o.lastSeq),
    computedAt: text(o.computedAt),
    sourceNote: label(o.sourceNote),
  };
}

export interface DebriefExport {
  summary: DebriefSummary;
  audience: string;
  redactions: Label[];
  entries: TimelineEntry[];
  annotations: Annotation[];
  includedKinds: string[];
  contentHash: string;
}

export function asExport(r: unknown): DebriefExport {
  const o = isObject(r) ? r : {};
  return {
    summary: asSummary(o.summary),
    audience: text(o.audience),
    redactions: Array.isArray(o.redactions) ? o.redactions.map(label) : [],
    entries: Array.isArray(o.entries)
      ? o.entries.filter(isObject).map(asEntry)
      : [],
    annotations: Array.isArray(o.annotations)
      ? o.annotations.filter(isObject).map(asAnnotation)
      : [],
    includedKinds: texts(o.includedKinds),
    contentHash: text(o.contentHash),
  };
}

// ---- the client ------------------------------------------------------------------

export interface TimelineOptions {
  after?: number;
  limit?: number;
  phases?: string[];
  kinds?: string[];
  unitId?: string;
  accountId?: string;
  assetId?: string;
}

export interface AnnotationInput {
  id?: string;
  kind: string;
  atSeq?: number;
  at?: string;
  title?: string;
  body?: string;
  visibility?: string;
  status?: string;
  assigneeId?: string;
  dueAt?: string;
  linkKind?: string;
  linkId?: string;
  mediaUrl?: string;
}

export class DebriefClient extends AreaStore {
  readonly annotations = new Map<string, Annotation[]>();
  readonly summaries = new Map<string, DebriefSummary>();

  constructor(hooks: RequestHooks) {
    super(hooks);
  }

  readonly events: EventHandlers = {
    debriefChanged: (p) => this.changed(p.id),
  };

  private async call(method: string, params: Obj): Promise<unknown> {
    if (!this.hooks.isOnline()) throw offlineError();
    try {
      return await this.hooks.request(method, params);
    } catch (error) {
      throw toOpsError(error);
    }
  }

  async timeline(
    operationId: string,
    o: TimelineOptions = {},
  ): Promise<TimelinePage> {
    return asPage(
      await this.call("debrief.timeline", {
        operationId,
        after: o.after ?? 0,
        limit: o.limit ?? 200,
        phases: o.phases ?? [],
        kinds: o.kinds ?? [],
        unitId: o.unitId ?? "",
        accountId: o.accountId ?? "",
        assetId: o.assetId ?? "",
      }),
    );
  }

  async summary(operationId: string): Promise<DebriefSummary> {
    const summary = asSummary(
      await this.call("debrief.summary", { operationId }),
    );
    this.summaries.set(operationId, summary);
    this.hooks.emit();
    return summary;
  }

  async loadAnnotations(operationId: string): Promise<Annotation[]> {
    const answer = await this.call("debrief.annotations", { operationId });
    const list = Array.isArray(answer)
      ? answer.filter(isObject).map(asAnnotation)
      : [];
    this.annotations.set(operationId, list);
    this.hooks.emit();
    return list;
  }

  async setAnnotation(operationId: string, a: AnnotationInput): Promise<void> {
    await this.call("debrief.annotation.set", {
      operationId,
      id: a.id ?? "",
      kind: a.kind,
      atSeq: a.atSeq ?? 0,
      at: a.at ?? "",
      title: a.title ?? "",
      body: a.body ?? "",
      visibility: a.visibility ?? "org",
      status: a.status ?? "",
      assigneeId: a.assigneeId ?? "",
      dueAt: a.dueAt ?? "",
      linkKind: a.linkKind ?? "",
      linkId: a.linkId ?? "",
      mediaUrl: a.mediaUrl ?? "",
    });
    await this.loadAnnotations(operationId);
  }

  async removeAnnotation(operationId: string, id: string): Promise<void> {
    await this.call("debrief.annotation.remove", { operationId, id });
    await this.loadAnnotations(operationId);
  }

  async export(operationId: string, audience: string): Promise<DebriefExport> {
    return asExport(
      await this.call("debrief.export", { operationId, audience }),
    );
  }

  changed(operationId: unknown): void {
    if (typeof operationId === "string" && this.annotations.has(operationId))
      this.loadAnnotations(operationId).catch(() => {});
  }

  /** The connection's name for `changed`. */
  onChanged(operationId: unknown): void {
    this.changed(operationId);
  }

  reset(): void {
    this.annotations.clear();
    this.summaries.clear();
    this.hooks.emit();
  }
}

// ---- the tab's rules --------------------------------------------------------------

export interface PhaseGroup {
  phase: string;
  entries: TimelineEntry[];
}

/** Runs of consecutive entries of the same phase; a phase may head several runs. */
export function groupByPhase(entries: readonly TimelineEntry[]): PhaseGroup[] {
  const groups: PhaseGroup[] = [];
  for (const e of entries) {
    const last = groups[groups.length - 1];
    if (last && last.phase === e.phase) last.entries.push(e);
    else groups.push({ phase: e.phase, entries: [e] });
  }
  return groups;
}

export interface AnnotationRights {
  edit: boolean;
  remove: boolean;
  settle: boolean;
}

export function annotationRights(
  a: Annotation,
  selfId: string,
  leadership: boolean,
): AnnotationRights {
  const author = selfId !== "" && a.authorId === selfId;
  const owner = author || leadership;
  const assignee = selfId !== "" && a.assigneeId === selfId;
  return {
    edit: owner && a.kind !== "bookmark",
    remove: owner,
    settle: a.kind === "action" && a.status === "open" && (owner || assignee),
  };
}

/** A bookmark needs nothing; every other kind a title or details. */
export const canSaveAnnotation = (kind: string, title: string, body: string) =>
  kind === "bookmark" || title.trim() !== "" || body.trim() !== "";

/** Audiences offered: "public" only to leadership. */
export const audiences = (leadership: boolean) =>
  leadership ? ["org", "public"] : ["org"];

/** Only web addresses open outside the program. */
export function safeExternalUrl(url: string): string | null {
  try {
    const u = new URL(url.trim());
    return u.protocol === "http:" || u.protocol === "https:" ? u.href : null;
  } catch {
    return null;
  }
}

// ---- Markdown export ---------------------------------------------------------------

export interface MarkdownText {
  /**
   * A timeline or redaction label rendered with the catalogue; with an
   * account, its name fills the label's name as on the timeline.
   */
  render(label: Label, accountId?: string): string;
  phase(phase: string): string;
  /** Local date and time of an instant; "—" for none. */
  date(at: string): string;
  name(accountId: string): string;
}

export function debriefMarkdown(x: DebriefExport, m: MarkdownText): string {
  const s = x.summary;
  const date = (at: string) => (at ? m.date(at) : "—");
  const lines: string[] = [
    `# ${s.name} — debrief (${x.audience})`,
    "",
    `Status: ${s.status} · Scheduled ${date(s.scheduledAt)} · Started ${date(s.startedAt)} · Completed ${date(s.completedAt)}`,
    `Planned: ${s.planned.confirmed} confirmed, ${s.planned.tentative} tentative, ${s.planned.declined} declined, ${s.planned.unanswered} unanswered · Actual: ${s.checkedIn} checked in`,
    `Orders ${s.ordersIssued} (acknowledged ${s.receiptsAcknowledged}/${s.receiptsExpected}) · Requests ${s.requestsResolved}/${s.requests} resolved · Assets ${s.assetsCommitted} · Units ${s.units}`,
    `Source: ${s.events} durable events (seq ${s.firstSeq}–${s.lastSeq}), computed ${date(s.computedAt)}`,
  ];
  if (x.redactions.length > 0)
    lines.push(
      `Redactions: ${x.redactions.map((r) => m.render(r)).join(", ")}`,
    );
  lines.push("", "## Timeline");
  for (const group of groupByPhase(x.entries)) {
    lines.push("", `### ${m.phase(group.phase)}`);
    for (const e of group.entries) {
      let line = `- ${date(e.at)} · ${m.render(e.label, e.accountId).trim()}`;
      if (e.detail) line += ` — ${e.detail}`;
      if (e.accountId) line += ` (${m.name(e.accountId)})`;
      line += ` [${e.provenance}]`;
      lines.push(line);
    }
  }
  if (x.annotations.length > 0) {
    lines.push("", "## Notes, lessons, actions");
    for (const a of x.annotations) {
      let line = `- **${a.kind}** ${a.title}`;
      if (a.body) line += `: ${a.body}`;
      if (a.status) line += ` [${a.status}]`;
      if (a.authorId) line += ` — ${m.name(a.authorId)}`;
      lines.push(line);
    }
  }
  lines.push("", `_content hash ${x.contentHash.slice(0, 12)}_`);
  return lines.join("\n");
}

/** The export's texts from the catalogue and its date format; a time zone pins the dates. */
export function markdownText(
  t: (key: string, values?: Record<string, unknown>) => string,
  dateTime: (at: string, options?: Intl.DateTimeFormatOptions) => string,
  nameOf: (accountId: string) => string,
  timeZone?: string,
): MarkdownText {
  return {
    render: (l, accountId) =>
      l.key
        ? t(l.key, accountId ? { ...l.args, name: nameOf(accountId) } : l.args)
        : "",
    phase: (p) => t(`dbf.phase.${p}`),
    date: (at) =>
      dateTime(at, {
        dateStyle: "medium",
        timeStyle: "short",
        ...(timeZone ? { timeZone } : {}),
      }) || "—",
    name: nameOf,
  };
}

export const debriefArea = defineArea({
  name: "debrief",
  create: (c) => c.add(new DebriefClient(c.hooks)),
});
