// position.*: members of an operation share their position with it, pushed
// to those who may see it as "positionUpdate" events on the "position"
// stream. Following an operation needs a participation in it, its command
// or the community's manage-operations permission: anyone else gets 403, an
// operation that does not exist 404. A row shared with scope "unit" is seen
// by the member's unit and by leadership only; when a member's last session
// closes, their rows turn "disconnected".
import { badRequest, forbidden, notFound, RpcError } from "../errors.mjs";
import { accountById, capabilitiesOf, positionsOf } from "../state/store.mjs";
import { bool, number, object, oneOf, optional, text } from "../validate.mjs";

const FRAME = /^(space|planetary|local):[A-Za-z0-9_.-]{1,96}$/;
const SOURCES = ["manual", "replay", "simulated", "adapter"];

const observationShape = {
  frameId: text({ max: 120 }),
  x: number({ min: -1e12, max: 1e12 }),
  y: number({ min: -1e12, max: 1e12 }),
  z: number({ min: -1e12, max: 1e12, fallback: 0 }),
  headingDeg: number({ min: 0, max: 359.999999, fallback: null }),
  source: text({ max: 40, fallback: "adapter" }),
};

function operationOf(store, operationId) {
  if (typeof operationId !== "string" || !operationId)
    throw badRequest("operationId: required");
  const operation = store.ops.operations.find((o) => o.id === operationId);
  if (!operation) throw notFound("operation");
  return operation;
}

const participationOf = (store, operationId, accountId) =>
  store.ops.participations.find(
    (p) => p.operationId === operationId && p.accountId === accountId,
  );

function leads(store, operation, account) {
  const caps = capabilitiesOf(store, account);
  return (
    operation.commanderId === account.id ||
    caps.includes("administrator") ||
    caps.includes("manageOperations")
  );
}

const mayFollow = (store, operation, account) =>
  Boolean(account) &&
  (leads(store, operation, account) ||
    Boolean(participationOf(store, operation.id, account.id)));

function follow(store, operationId, account) {
  const operation = operationOf(store, operationId);
  if (!mayFollow(store, operation, account))
    throw forbidden("not a participant of this operation");
  return operation;
}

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

// Whether `viewer` sees the row of a member who still takes part.
function sees(store, operation, entry, viewer, row) {
  if (!viewer) return false;
  if (row.accountId === viewer.id) return true;
  const owner = accountById(store, row.accountId);
  if (owner && !mayFollow(store, operation, owner)) return false;
  if (!mayFollow(store, operation, viewer)) return false;
  if (share(entry, row.accountId, operation.id).scope !== "unit") return true;
  if (leads(store, operation, viewer)) return true;
  const mine = participationOf(store, operation.id, viewer.id)?.unitId ?? "";
  return mine !== "" && mine === row.unitId;
}

function pushRow(store, emit, operation, entry, row) {
  emit(
    "position",
    {
      type: "positionUpdate",
      update: { operationId: operation.id, kind: "upsert", row },
    },
    (id) => sees(store, operation, entry, accountById(store, id), row),
  );
}

function pushRemoval(store, emit, operation, accountId) {
  emit(
    "position",
    {
      type: "positionUpdate",
      update: { operationId: operation.id, kind: "remove", accountId },
    },
    (id) => mayFollow(store, operation, accountById(store, id)),
  );
}

// The member's rows in every operation turn "disconnected", as a server
// does when it notices the member gone.
export function positionsDisconnected(store, emit, accountId) {
  for (const [operationId, entry] of store.positions) {
    const operation = store.ops.operations.find((o) => o.id === operationId);
    if (!operation) continue;
    entry.rows = entry.rows.map((row) => {
      if (row.accountId !== accountId || row.state === "disconnected")
        return row;
      const next = { ...row, state: "disconnected" };
      pushRow(store, emit, operation, entry, next);
      return next;
    });
  }
}

export const methods = {
  "position.list": (params, { store, account }) => {
    const operation = follow(store, params?.operationId, account);
    const entry = positionsOf(store, operation.id);
    return {
      operationId: operation.id,
      rows: entry.rows.filter((row) =>
        sees(store, operation, entry, account, row),
      ),
      status: share(entry, account.id, operation.id),
      serverNowMs: Date.now(),
    };
  },
  "position.share.set": (params, { store, account, emit }) => {
    const operation = follow(store, params?.operationId, account);
    const p = object({
      enabled: bool(),
      paused: bool({ fallback: false }),
      scope: optional(oneOf(["operation", "unit"])),
    })(params, "params");
    const entry = positionsOf(store, operation.id);
    const current = share(entry, account.id, operation.id);
    const next = {
      ...current,
      enabled: p.enabled,
      paused: p.paused,
      scope: p.scope ?? current.scope,
    };
    entry.shares.set(account.id, next);
    const row = entry.rows.find((r) => r.accountId === account.id);
    if (row && !next.enabled) {
      entry.rows = entry.rows.filter((r) => r !== row);
      pushRemoval(store, emit, operation, account.id);
    } else if (row) {
      const state = next.paused ? "paused" : "live";
      const changed = { ...row, state };
      entry.rows = entry.rows.map((r) => (r === row ? changed : r));
      if (row.state !== state || current.scope !== next.scope)
        pushRow(store, emit, operation, entry, changed);
    }
    return next;
  },
  "position.report": (params, { store, account, emit }) => {
    const operation = follow(store, params?.operationId, account);
    const sent = object(observationShape)(params.observation, "observation");
    if (!FRAME.test(sent.frameId))
      throw badRequest(`observation.frameId: not a frame id: ${sent.frameId}`);
    const entry = positionsOf(store, operation.id);
    const status = share(entry, account.id, operation.id);
    if (!status.enabled || status.paused)
      throw new RpcError(409, "position sharing is off");
    const participation = participationOf(store, operation.id, account.id);
    const row = {
      accountId: account.id,
      operationId: operation.id,
      unitId: participation?.unitId ?? "",
      callsign: participation?.callsign ?? "",
      state: "live",
      receivedAt: Date.now(),
      observation: {
        ...params.observation,
        ...sent,
        source: SOURCES.includes(sent.source) ? sent.source : "adapter",
      },
    };
    entry.rows = [...entry.rows.filter((r) => r.accountId !== account.id), row];
    pushRow(store, emit, operation, entry, row);
    return { accepted: true, sequence: params.observation.sequence ?? null };
  },
};
