// analytics.*: a period report computed from the operations snapshot, the
// privacy policy, stored snapshots for the trend, adoption counters and the
// purge. Writes other than the policy need "administrator" or "manageServer".
import { badRequest, RpcError } from "../errors.mjs";
import { analyticsOf } from "../state/analytics.mjs";
import { capabilitiesOf, nextId } from "../state/store.mjs";

function rights(store, account) {
  const caps = capabilitiesOf(store, account);
  const manage =
    caps.includes("administrator") || caps.includes("manageServer");
  return { manage, view: manage || caps.includes("manageOperations") };
}

function need(store, account, what) {
  if (!rights(store, account)[what])
    throw new RpcError(403, "analytics are for operations leaders");
}

const label = (key, args = {}) => ({ key, args });

function report(store, from, to) {
  if (typeof from !== "string" || typeof to !== "string")
    throw badRequest("from, to: required");
  const { policy } = analyticsOf(store);
  const inPeriod = (at) => at && at >= from && at <= to;
  const ops = store.ops.operations;
  const completed = ops.filter(
    (o) =>
      o.status === "completed" && (inPeriod(o.completedAt) || !o.completedAt),
  );
  const ended = ops.filter((o) => ["aborted", "cancelled"].includes(o.status));
  const confirmed = store.ops.participations.filter(
    (p) => p.rsvp === "yes" && completed.some((o) => o.id === p.operationId),
  );
  const members = new Set(confirmed.map((p) => p.accountId)).size;
  const cohortMetric = (key, value, unit) =>
    members < policy.minCohort
      ? {
          key,
          value: null,
          unit,
          reason: "cohortTooSmall",
          cohort: members,
          n: completed.length,
          definition: label(`anl.def.${key}`),
        }
      : {
          key,
          value,
          unit,
          reason: "",
          cohort: members,
          n: completed.length,
          definition: label(`anl.def.${key}`),
        };
  const checkedIn = confirmed.filter((p) => p.checkedInAt).length;
  return {
    from,
    to,
    computedAt: new Date().toISOString(),
    operations: completed.length,
    membersInvolved: members,
    policy: { minCohort: policy.minCohort },
    sourceNote: label("anl.source"),
    metrics: [
      {
        key: "operationsCompleted",
        value: completed.length,
        unit: "",
        reason: "",
        cohort: 0,
        n: completed.length,
        definition: label("anl.def.operationsCompleted"),
      },
      {
        key: "operationsAbortedOrCancelled",
        value: ended.length,
        unit: "",
        reason: "",
        cohort: 0,
        n: ended.length,
        definition: label("anl.def.operationsAbortedOrCancelled"),
      },
      cohortMetric(
        "rsvpToAttendance",
        confirmed.length ? checkedIn / confirmed.length : null,
        "ratio",
      ),
      cohortMetric(
        "noShowRate",
        confirmed.length
          ? (confirmed.length - checkedIn) / confirmed.length
          : null,
        "ratio",
      ),
      {
        key: "requestTurnaroundMinutes",
        value: null,
        unit: "minutes",
        reason: "noData",
        cohort: 0,
        n: 0,
        definition: label("anl.def.requestTurnaroundMinutes"),
      },
    ],
  };
}

export const methods = {
  "analytics.report": (p, { store, account }) => {
    need(store, account, "view");
    return report(store, p?.from, p?.to);
  },
  "analytics.snapshot": (p, { store, account }) => {
    need(store, account, "manage");
    const r = report(store, p?.from, p?.to);
    const snapshot = {
      snapshotId: nextId(store, "snap"),
      from: r.from,
      to: r.to,
      metrics: r.metrics,
    };
    analyticsOf(store).snapshots.push(snapshot);
    return snapshot;
  },
  "analytics.trend": (p, { store, account }) => {
    need(store, account, "view");
    const limit = Number.isInteger(p?.limit) ? p.limit : 24;
    return {
      note: label("anl.trend.note"),
      points: structuredClone(analyticsOf(store).snapshots.slice(-limit)),
    };
  },
  "analytics.policy.get": (_p, { store, account }) => {
    need(store, account, "view");
    return structuredClone(analyticsOf(store).policy);
  },
  "analytics.policy.set": (p, { store, account }) => {
    need(store, account, "manage");
    const a = analyticsOf(store);
    const minCohort = Number.isInteger(p?.minCohort)
      ? p.minCohort
      : a.policy.minCohort;
    if (minCohort < 1) throw badRequest("minCohort: at least 1");
    a.policy = {
      minCohort,
      retentionDays: Number.isInteger(p?.retentionDays)
        ? p.retentionDays
        : a.policy.retentionDays,
      telemetryEnabled:
        typeof p?.telemetryEnabled === "boolean"
          ? p.telemetryEnabled
          : a.policy.telemetryEnabled,
      revision: a.policy.revision + 1,
      updatedBy: account.id,
      updatedAt: new Date().toISOString(),
    };
    return structuredClone(a.policy);
  },
  "analytics.adoption": (_p, { store, account }) => {
    need(store, account, "manage");
    return structuredClone(analyticsOf(store).adoption);
  },
  "analytics.purge": (_p, { store, account }) => {
    need(store, account, "manage");
    const a = analyticsOf(store);
    a.snapshots = [];
    a.adoption = [];
    return null;
  },
};
