// Debriefs: the durable events of an operation read from the snapshot (its
// status history, roster, check-ins, orders, receipts and requests), and the
// annotations members add. `cap` limits how many events one read scans.
import { createHash } from "node:crypto";

export function createDebriefState() {
  return { annotations: new Map(), cap: Infinity, counter: 0 };
}

export const debriefOf = (store) => (store.debrief ??= createDebriefState());

const label = (key, args = {}) => ({ key, args });

function phaseOf(op, at) {
  if (op.completedAt && at >= op.completedAt) return "post";
  if (op.startedAt && at >= op.startedAt) return "live";
  return "pre";
}

// Every event of the operation, oldest first, numbered from 1.
export function timelineOf(store, op) {
  const ops = store.ops;
  const raw = [];
  const add = (at, kind, fields) =>
    raw.push({
      at,
      kind,
      subjectId: "",
      accountId: "",
      actorId: "",
      detail: "",
      provenance: "observed",
      ...fields,
    });
  for (const l of ops.lifecycle.filter(
    (x) => x.operationId === op.id && x.kind === "status",
  ))
    add(l.at, "status", {
      actorId: l.actorId,
      subjectId: op.id,
      label: label("dbf.status.changed", {
        from: l.fromStatus,
        to: l.toStatus,
      }),
      detail: l.detail,
    });
  for (const p of ops.participations.filter((x) => x.operationId === op.id)) {
    add(p.joinedAt, "roster", {
      accountId: p.accountId,
      actorId: p.accountId,
      label: label("dbf.roster.joined"),
    });
    if (p.checkedInAt)
      add(p.checkedInAt, "checkin", {
        accountId: p.accountId,
        actorId: p.accountId,
        label: label("dbf.checkin"),
      });
  }
  for (const o of ops.orders.filter((x) => x.operationId === op.id)) {
    add(o.issuedAt, "order", {
      subjectId: o.id,
      actorId: o.issuedBy,
      label: label("dbf.order.issued", { text: o.text }),
    });
    for (const r of o.receipts.filter((x) => x.state !== "pending"))
      add(r.updatedAt, "receipt", {
        subjectId: o.id,
        accountId: r.accountId,
        actorId: r.accountId,
        label: label("dbf.receipt", { state: r.state }),
        detail: r.note,
        provenance: "reported",
      });
  }
  for (const r of ops.requests.filter((x) => x.operationId === op.id))
    add(r.createdAt, "request", {
      subjectId: r.id,
      accountId: r.requesterId,
      actorId: r.requesterId,
      label: label("dbf.request.raised", { kind: r.kind }),
      detail: r.note,
      provenance: r.source === "adapter" ? "reported" : "observed",
    });
  raw.sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : 0));
  return raw.map((e, i) => ({ seq: i + 1, phase: phaseOf(op, e.at), ...e }));
}

export function summaryOf(store, op) {
  const ops = store.ops;
  const people = ops.participations.filter((p) => p.operationId === op.id);
  const orders = ops.orders.filter((o) => o.operationId === op.id);
  const requests = ops.requests.filter((r) => r.operationId === op.id);
  const receipts = orders.flatMap((o) => o.receipts);
  const events = timelineOf(store, op);
  const notes = debriefOf(store).annotations.get(op.id) ?? [];
  const rsvp = (v) => people.filter((p) => p.rsvp === v).length;
  return {
    name: op.name,
    status: op.status,
    scheduledAt: op.scheduledAt,
    startedAt: op.startedAt,
    completedAt: op.completedAt,
    confirmed: rsvp("yes"),
    tentative: rsvp("maybe"),
    declined: rsvp("no"),
    unanswered: people.length - rsvp("yes") - rsvp("maybe") - rsvp("no"),
    checkedIn: people.filter((p) => p.checkedInAt).length,
    ordersIssued: orders.length,
    receiptsAcknowledged: receipts.filter((r) =>
      ["acknowledged", "in_progress", "completed"].includes(r.state),
    ).length,
    receiptsExpected: receipts.length,
    requestsResolved: requests.filter((r) => r.status === "resolved").length,
    requests: requests.length,
    assetsCommitted: ops.eventAssets.filter((a) => a.operationId === op.id)
      .length,
    units: ops.units.filter((u) => u.operationId === op.id).length,
    noShows: people
      .filter((p) => p.rsvp === "yes" && !p.checkedInAt && op.startedAt)
      .map((p) => p.accountId),
    walkIns: people
      .filter((p) => p.rsvp !== "yes" && p.checkedInAt)
      .map((p) => p.accountId),
    preflightRuns: [],
    actionsOpen: notes.filter((n) => n.kind === "action" && n.status === "open")
      .length,
    annotations: notes.length,
    lifecycle: ops.lifecycle.filter((l) => l.operationId === op.id),
    events: events.length,
    firstSeq: events.length ? 1 : 0,
    lastSeq: events.length,
    computedAt: new Date().toISOString(),
    sourceNote: label("dbf.summary.source", { events: events.length }),
  };
}

export const contentHash = (content) =>
  createHash("sha256").update(JSON.stringify(content)).digest("hex");
