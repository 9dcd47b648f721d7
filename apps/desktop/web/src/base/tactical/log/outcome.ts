/**
 * What a mission log adds up to: the outcome per objective, ready check,
 * countdown, lock and accountability record, and who did how much.
 */
import {
  type KindGroup,
  type MissionLogEntry,
  type MissionLogSegment,
  entriesOf,
  groupOf,
} from "./missionLog";

export interface IncidentRecord {
  incidentId: string;
  label: string;
  incidentKind: string;
  severity: string;
  count: number;
  reportedAt: string;
  resolvedAt: string;
}

export interface CountdownOutcome {
  countdownId: string;
  label: string;
  lastAction: string;
}

export interface Outcome {
  finalPhase: string;
  objectives: {
    total: number;
    removed: number;
    byStatus: { status: string; count: number }[];
    items: {
      objectiveId: string;
      label: string;
      finalStatus: string;
      removed: boolean;
    }[];
  };
  readyCheck: {
    status: string;
    total: number;
    responded: number | null;
    ready: number | null;
  } | null;
  hHour: CountdownOutcome | null;
  supplementaryTimers: CountdownOutcome[];
  briefingLock: { locked: boolean } | null;
  casualties: IncidentTotals | null;
  resources: IncidentTotals | null;
  window: { firstAt: string; lastAt: string } | null;
}

export interface IncidentTotals {
  records: number;
  total: number;
  unresolved: number;
}

export interface ActorSummary {
  actorId: string;
  byGroup: { group: KindGroup; count: number }[];
  phaseChanges: number;
  total: number;
}

export interface Actors {
  actors: ActorSummary[];
  unattributedEntries: number;
}

const STATUS_ORDER = [
  "complete",
  "failed",
  "blocked",
  "active",
  "pending",
  "unknown",
];

export const finalPhase = (log: readonly MissionLogSegment[]) =>
  log.length > 0 ? log[log.length - 1].phase : "planning";

/** Accountability records as the log leaves them, in report order. */
export function incidentRecords(
  log: readonly MissionLogSegment[],
): IncidentRecord[] {
  const records = new Map<string, IncidentRecord>();
  for (const e of entriesOf(log)) {
    const id = String(e.incidentId ?? "");
    if (e.kind === "incidentReported")
      records.set(id, {
        incidentId: id,
        label: String(e.label),
        incidentKind: String(e.incidentKind),
        severity: String(e.severity),
        count: Number(e.count),
        reportedAt: e.at,
        resolvedAt: "",
      });
    else if (e.kind === "incidentStatus") {
      const r = records.get(id);
      if (r) r.resolvedAt = e.toStatus === "resolved" ? e.at : "";
    } else if (e.kind === "incidentRemoved") records.delete(id);
  }
  return [...records.values()];
}

function totals(records: IncidentRecord[]): IncidentTotals | null {
  if (records.length === 0) return null;
  return {
    records: records.length,
    total: records.reduce((sum, r) => sum + r.count, 0),
    unresolved: records.filter((r) => r.resolvedAt === "").length,
  };
}

export function buildOutcome(log: readonly MissionLogSegment[]): Outcome {
  const objectives = new Map<
    string,
    { label: string; finalStatus: string; removed: boolean }
  >();
  const objective = (id: string) => {
    let o = objectives.get(id);
    if (!o)
      objectives.set(id, (o = { label: "", finalStatus: "", removed: false }));
    return o;
  };
  const countdowns = new Map<string, CountdownOutcome>();
  let readyCheck: Outcome["readyCheck"] = null;
  let briefingLock: Outcome["briefingLock"] = null;
  let firstAt = "";
  let lastAt = "";
  const seen = (at: string) => {
    if (!at) return;
    if (!firstAt) firstAt = at;
    lastAt = at;
  };
  for (const segment of log) {
    seen(segment.enteredAt);
    for (const e of segment.entries) {
      seen(e.at);
      const id = String(e.objectiveId ?? "");
      switch (e.kind) {
        case "objectiveCreated": {
          const o = objective(id);
          o.label = String(e.label);
          o.finalStatus = String(e.status);
          break;
        }
        case "objectiveStatus":
          objective(id).finalStatus = String(e.toStatus);
          break;
        case "objectiveRemoved":
          objective(id).removed = true;
          break;
        case "objectiveAssignment":
          objective(id);
          break;
        case "countdown": {
          const key = String(e.countdownId);
          const c = countdowns.get(key) ?? {
            countdownId: key,
            label: "",
            lastAction: "",
          };
          c.lastAction = String(e.action);
          if (e.label) c.label = String(e.label);
          countdowns.set(key, c);
          break;
        }
        case "readyCheckStarted":
          readyCheck = {
            status: "running",
            total: Number(e.total),
            responded: null,
            ready: null,
          };
          break;
        case "readyCheckClosed":
          readyCheck = {
            status: String(e.status),
            total: Number(e.total),
            responded: Number(e.responded),
            ready: Number(e.ready),
          };
          break;
        case "briefingLock":
          briefingLock = { locked: e.locked === true };
          break;
        default:
      }
    }
  }
  const items = [...objectives].map(([objectiveId, o]) => ({
    objectiveId,
    label: o.label,
    finalStatus: o.finalStatus,
    removed: o.removed,
  }));
  const counts = new Map<string, number>();
  for (const i of items)
    if (!i.removed) {
      const status = i.finalStatus || "unknown";
      counts.set(status, (counts.get(status) ?? 0) + 1);
    }
  const rank = (s: string) => {
    const i = STATUS_ORDER.indexOf(s);
    return i < 0 ? STATUS_ORDER.length : i;
  };
  const byStatus = [...counts]
    .map(([status, count]) => ({ status, count }))
    .sort(
      (a, b) =>
        rank(a.status) - rank(b.status) ||
        (a.status < b.status ? -1 : a.status > b.status ? 1 : 0),
    );
  const records = incidentRecords(log);
  return {
    finalPhase: finalPhase(log),
    objectives: {
      total: items.length,
      removed: items.filter((i) => i.removed).length,
      byStatus,
      items,
    },
    readyCheck,
    hHour: countdowns.get("") ?? null,
    supplementaryTimers: [...countdowns.values()].filter(
      (c) => c.countdownId !== "",
    ),
    briefingLock,
    casualties: totals(records.filter((r) => r.incidentKind === "casualty")),
    resources: totals(records.filter((r) => r.incidentKind === "resource")),
    window: firstAt ? { firstAt, lastAt } : null,
  };
}

const COUNTED_GROUPS: KindGroup[] = [
  "objective",
  "accountability",
  "countdown",
  "readyCheck",
  "briefingLock",
];

export function buildActors(log: readonly MissionLogSegment[]): Actors {
  const order: string[] = [];
  const groups = new Map<string, Map<KindGroup, number>>();
  const phaseChanges = new Map<string, number>();
  let unattributedEntries = 0;
  const meet = (id: string) => {
    if (groups.has(id)) return;
    order.push(id);
    groups.set(id, new Map());
  };
  const count = (e: MissionLogEntry) => {
    if (e.actorId === null) {
      unattributedEntries++;
      return;
    }
    meet(e.actorId);
    const group = groupOf(e.kind);
    if (!COUNTED_GROUPS.includes(group)) return;
    const g = groups.get(e.actorId)!;
    g.set(group, (g.get(group) ?? 0) + 1);
  };
  for (const segment of log) {
    if (segment.enteredAt !== "") {
      meet(segment.enteredBy);
      phaseChanges.set(
        segment.enteredBy,
        (phaseChanges.get(segment.enteredBy) ?? 0) + 1,
      );
    }
    segment.entries.forEach(count);
  }
  const ids = [
    ...order.filter((id) => id !== ""),
    ...order.filter((id) => id === ""),
  ];
  const actors = ids.map((actorId) => {
    const g = groups.get(actorId)!;
    const byGroup = COUNTED_GROUPS.filter((group) => g.has(group)).map(
      (group) => ({ group, count: g.get(group)! }),
    );
    const changes = phaseChanges.get(actorId) ?? 0;
    return {
      actorId,
      byGroup,
      phaseChanges: changes,
      total: changes + byGroup.reduce((sum, b) => sum + b.count, 0),
    };
  });
  return { actors, unattributedEntries };
}
