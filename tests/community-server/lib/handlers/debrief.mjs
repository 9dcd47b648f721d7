// debrief.*: the summary and filtered timeline of an operation, annotations
// with their versions and rights, and the export for an audience.
import { badRequest, forbidden, notFound } from "../errors.mjs";
import {
  contentHash,
  debriefOf,
  summaryOf,
  timelineOf,
} from "../state/debrief.mjs";

const KINDS = new Set(["bookmark", "note", "lesson", "action"]);
const LEADER_ONLY = new Set(["leaders", "private"]);
const DEFAULTS = { atSeq: 0, visibility: "org" };

function operation(store, params) {
  if (!params?.operationId) throw badRequest("operationId: required");
  const op = store.ops.operations.find((o) => o.id === params.operationId);
  if (!op) throw notFound("operation");
  return op;
}

const leads = (store, op, accountId) =>
  op.commanderId === accountId ||
  store.ops.units.some(
    (u) => u.operationId === op.id && u.leaderId === accountId,
  );

function visibleTo(store, op, accountId) {
  return (debriefOf(store).annotations.get(op.id) ?? []).filter(
    (a) =>
      a.visibility === "org" ||
      a.authorId === accountId ||
      (a.visibility === "leaders" && leads(store, op, accountId)),
  );
}

function filtered(store, op, params) {
  const phases = Array.isArray(params.phases) ? params.phases : [];
  const kinds = Array.isArray(params.kinds) ? params.kinds : [];
  const unitMembers = params.unitId
    ? new Set(
        store.ops.participations
          .filter((p) => p.operationId === op.id && p.unitId === params.unitId)
          .map((p) => p.accountId),
      )
    : null;
  return timelineOf(store, op).filter(
    (e) =>
      (phases.length === 0 || phases.includes(e.phase)) &&
      (kinds.length === 0 || kinds.includes(e.kind)) &&
      (!params.accountId || e.accountId === params.accountId) &&
      (!unitMembers || unitMembers.has(e.accountId)),
  );
}

export const methods = {
  "debrief.summary": (params, { store }) =>
    summaryOf(store, operation(store, params)),
  "debrief.timeline": (params, { store }) => {
    const op = operation(store, params);
    const cap = debriefOf(store).cap;
    const all = timelineOf(store, op);
    const scanned = Math.min(all.length, cap);
    const matching = filtered(store, op, params).filter((e) => e.seq <= cap);
    const after = Number(params.after) || 0;
    const limit = Math.max(1, Math.min(500, Number(params.limit) || 200));
    const rest = matching.filter((e) => e.seq > after);
    const entries = rest.slice(0, limit);
    return {
      entries,
      total: matching.length,
      scanned,
      truncated: all.length > cap,
      nextAfter: entries.length ? entries[entries.length - 1].seq : after,
      exhausted: rest.length <= limit,
    };
  },
  "debrief.annotations": (params, { store, account }) =>
    visibleTo(store, operation(store, params), account.id),
  "debrief.annotation.set": (params, { store, account, emit }) => {
    const op = operation(store, params);
    if (!KINDS.has(params.kind)) throw badRequest("kind: unknown");
    const state = debriefOf(store);
    const list = state.annotations.get(op.id) ?? [];
    const now = new Date().toISOString();
    const old = params.id ? list.find((a) => a.id === params.id) : null;
    if (params.id && !old) throw notFound("annotation");
    if (
      old &&
      old.authorId !== account.id &&
      !leads(store, op, account.id) &&
      old.assigneeId !== account.id
    )
      throw forbidden();
    const revision = (old?.revision ?? 0) + 1;
    const fields = [
      "kind",
      "atSeq",
      "at",
      "title",
      "body",
      "visibility",
      "status",
      "assigneeId",
      "dueAt",
      "linkKind",
      "linkId",
      "mediaUrl",
    ];
    const next = {
      id: old?.id ?? `ann-${++state.counter}`,
      ...Object.fromEntries(
        fields.map((f) => [f, params[f] ?? old?.[f] ?? DEFAULTS[f] ?? ""]),
      ),
      authorId: old?.authorId ?? account.id,
      updatedAt: now,
      revision,
      history: [
        ...(old?.history ?? []),
        {
          revision,
          at: now,
          by: account.id,
          title: params.title ?? "",
          body: params.body ?? "",
          status: params.status ?? "",
        },
      ],
    };
    if (next.kind === "action" && !next.status) next.status = "open";
    state.annotations.set(
      op.id,
      old ? list.map((a) => (a.id === old.id ? next : a)) : [...list, next],
    );
    emit(null, { type: "debriefChanged", id: op.id });
    return next;
  },
  "debrief.annotation.remove": (params, { store, account, emit }) => {
    const op = operation(store, params);
    const state = debriefOf(store);
    const list = state.annotations.get(op.id) ?? [];
    const old = list.find((a) => a.id === params.id);
    if (!old) throw notFound("annotation");
    if (old.authorId !== account.id && !leads(store, op, account.id))
      throw forbidden();
    state.annotations.set(
      op.id,
      list.filter((a) => a.id !== old.id),
    );
    emit(null, { type: "debriefChanged", id: op.id });
    return { ok: true };
  },
  "debrief.export": (params, { store, account }) => {
    const op = operation(store, params);
    const audience = params.audience === "public" ? "public" : "org";
    if (audience === "public" && !leads(store, op, account.id))
      throw forbidden();
    const all = debriefOf(store).annotations.get(op.id) ?? [];
    const annotations = all.filter((a) => !LEADER_ONLY.has(a.visibility));
    const redactions = [];
    if (annotations.length < all.length)
      redactions.push({
        key: "dbf.export.redacted.private",
        args: { count: all.length - annotations.length },
      });
    let entries = timelineOf(store, op);
    const includedKinds =
      audience === "public"
        ? ["status", "order"]
        : [...new Set(entries.map((e) => e.kind))];
    if (audience === "public") {
      entries = entries
        .filter((e) => includedKinds.includes(e.kind))
        .map((e) => ({ ...e, accountId: "", actorId: "", detail: "" }));
      redactions.push(
        { key: "dbf.export.redacted.people", args: {} },
        { key: "dbf.export.redacted.text", args: {} },
      );
    }
    const summary = summaryOf(store, op);
    const content = { audience, entries, annotations, includedKinds };
    return {
      summary,
      audience,
      redactions,
      entries,
      annotations,
      includedKinds,
      contentHash: contentHash(content),
    };
  },
};
