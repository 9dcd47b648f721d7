// position.*: who shares their position in an operation, and their reports,
// pushed to others as "positionUpdate" events on the "position" stream.
import { badRequest, RpcError } from "../errors.mjs";
import { positionsOf } from "../state/store.mjs";

function share(entry, accountId, operationId) {
  return (
    entry.shares.get(accountId) ?? {
      operationId,
      enabled: false,
      paused: false,
      scope: "operation",
    }
  );
}

export const methods = {
  "position.list": (params, { store, account }) => {
    if (!params?.operationId) throw badRequest("operationId: required");
    const entry = positionsOf(store, params.operationId);
    return {
      operationId: params.operationId,
      rows: entry.rows,
      status: share(entry, account.id, params.operationId),
      serverNowMs: Date.now(),
    };
  },
  "position.share.set": (params, { store, account }) => {
    if (!params?.operationId) throw badRequest("operationId: required");
    const entry = positionsOf(store, params.operationId);
    const current = share(entry, account.id, params.operationId);
    const next = {
      ...current,
      enabled: Boolean(params.enabled),
      paused: Boolean(params.paused),
      scope: params.scope ?? current.scope,
    };
    entry.shares.set(account.id, next);
    if (!next.enabled) entry.rows = entry.rows.filter((r) => r.accountId !== account.id);
    return next;
  },
  "position.report": (params, { store, account, emit }) => {
    if (
      !params?.operationId ||
      typeof params.observation !== "object" ||
      params.observation === null
    ) {
      throw badRequest("operationId and observation: required");
    }
    const entry = positionsOf(store, params.operationId);
    const status = share(entry, account.id, params.operationId);
    if (!status.enabled || status.paused) throw new RpcError(409, "position sharing is off");
    const row = {
      accountId: account.id,
      operationId: params.operationId,
      observation: params.observation,
      receivedAt: Date.now(),
      state: "live",
    };
    entry.rows = [...entry.rows.filter((r) => r.accountId !== account.id), row];
    emit("position", {
      type: "positionUpdate",
      update: { operationId: params.operationId, kind: "upsert", row },
    });
    return { accepted: true, sequence: params.observation.sequence ?? null };
  },
};
