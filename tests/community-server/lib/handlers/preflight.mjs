// preflight.*: readiness evaluations, what-if plans, stored runs,
// overrides, qualification requirements, the matcher and its policy. Every
// change tells the pages with a "preflightChanged" event naming the operation.
import { badRequest, notFound } from "../errors.mjs";
import { evaluate, match, preflightOf } from "../state/preflight.mjs";

const text = (v) => (typeof v === "string" ? v : "");
const SCOPES = new Set(["leader", "member", "station"]);

function operationIdOf(params, store) {
  const operationId = text(params?.operationId);
  if (!operationId) throw badRequest("operationId: required");
  if (!store.ops.operations.some((o) => o.id === operationId))
    throw notFound("operation");
  return operationId;
}

const changed = (emit, operationId) =>
  emit(null, { type: "preflightChanged", operationId });

export const methods = {
  "preflight.evaluate": (params, { store, account }) => {
    const operationId = operationIdOf(params, store);
    const scenario =
      params.scenario && typeof params.scenario === "object"
        ? params.scenario
        : null;
    return evaluate(store, operationId, {
      scenario,
      by: scenario ? account.id : "",
    });
  },
  "preflight.snapshot": (params, { store, account, emit }) => {
    const operationId = operationIdOf(params, store);
    const runs = preflightOf(store).runs;
    const list = runs.get(operationId) ?? [];
    const run = {
      ...evaluate(store, operationId, { by: account.id }),
      version: list.length + 1,
    };
    runs.set(operationId, [...list, run]);
    changed(emit, operationId);
    return run;
  },
  "preflight.runs": (params, { store }) => {
    const operationId = operationIdOf(params, store);
    return (preflightOf(store).runs.get(operationId) ?? [])
      .map(
        ({
          version,
          verdict,
          trigger,
          by,
          computedAt,
          blockers,
          warnings,
        }) => ({
          version,
          verdict,
          trigger,
          by,
          computedAt,
          blockers,
          warnings,
        }),
      )
      .reverse();
  },
  "preflight.run": (params, { store }) => {
    const operationId = operationIdOf(params, store);
    const run = (preflightOf(store).runs.get(operationId) ?? []).find(
      (r) => r.version === params.version,
    );
    if (!run) throw notFound("preflight run");
    return structuredClone(run);
  },
  "preflight.overrides": (params, { store }) => {
    const operationId = operationIdOf(params, store);
    return [
      ...(preflightOf(store).overrides.get(operationId) ?? new Map()),
    ].map(([findingId, o]) => ({
      findingId,
      ...o,
    }));
  },
  "preflight.override.set": (params, { store, account, emit }) => {
    const operationId = operationIdOf(params, store);
    const findingId = text(params.findingId);
    const reason = text(params.reason).trim();
    if (!findingId) throw badRequest("findingId: required");
    if (!reason) throw badRequest("reason: required");
    if (reason.length > 400) throw badRequest("reason: at most 400 characters");
    const overrides = preflightOf(store).overrides;
    if (!overrides.has(operationId)) overrides.set(operationId, new Map());
    const record = { by: account.id, at: new Date().toISOString(), reason };
    overrides.get(operationId).set(findingId, record);
    changed(emit, operationId);
    return record;
  },
  "preflight.override.revoke": (params, { store, emit }) => {
    const operationId = operationIdOf(params, store);
    preflightOf(store)
      .overrides.get(operationId)
      ?.delete(text(params.findingId));
    changed(emit, operationId);
    return null;
  },
  "preflight.requirement.set": (params, { store, emit }) => {
    const operationId = operationIdOf(params, store);
    const scope = text(params.scope);
    if (!SCOPES.has(scope))
      throw badRequest("scope: must be leader, member or station");
    const qualificationId = text(params.qualificationId);
    if (!store.ops.qualifications.some((q) => q.id === qualificationId))
      throw badRequest("qualificationId: unknown");
    const state = preflightOf(store);
    const list = state.requirements.get(operationId) ?? [];
    const id = text(params.id) || `preq-${++state.counter}`;
    const requirement = {
      id,
      unitId: text(params.unitId),
      scope,
      station: scope === "station" ? text(params.station).trim() : "",
      qualificationId,
      minCount:
        scope === "member" && Number.isInteger(params.minCount)
          ? Math.max(0, params.minCount)
          : 0,
    };
    state.requirements.set(operationId, [
      ...list.filter((r) => r.id !== id),
      requirement,
    ]);
    changed(emit, operationId);
    return requirement;
  },
  "preflight.requirement.remove": (params, { store, emit }) => {
    const operationId = operationIdOf(params, store);
    const state = preflightOf(store);
    state.requirements.set(
      operationId,
      (state.requirements.get(operationId) ?? []).filter(
        (r) => r.id !== text(params.id),
      ),
    );
    changed(emit, operationId);
    return null;
  },
  "preflight.policy.get": (_, { store }) =>
    structuredClone(preflightOf(store).policy),
  "preflight.policy.set": (params, { store }) => {
    const state = preflightOf(store);
    if (params && typeof params === "object") {
      if (typeof params.fairnessEnabled === "boolean")
        state.policy.fairnessEnabled = params.fairnessEnabled;
      if (params.weights && typeof params.weights === "object")
        state.policy.weights = { ...state.policy.weights, ...params.weights };
    }
    return structuredClone(state.policy);
  },
  "preflight.match": (params, { store }) => {
    const operationId = operationIdOf(params, store);
    return match(store, {
      operationId,
      unitId: text(params.unitId),
      eventAssetId: text(params.eventAssetId),
      station: text(params.station),
      limit: Number.isInteger(params.limit) ? params.limit : 0,
    });
  },
  "preflight.match.feedback": (params, { store }) => {
    const feedback = preflightOf(store).feedback;
    if (params?.accepted === true) feedback.accepted += 1;
    else feedback.rejected += 1;
    return { ...feedback };
  },
};
