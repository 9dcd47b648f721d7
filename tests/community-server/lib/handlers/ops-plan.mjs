// ops.* writes that plan and run an operation: the operation itself, its
// units, the member's participation leaving, the room plan. Each change goes
// out as an "opsEvent" with the next seq; the server keeps no rules of who
// may do what beyond a signed-in account.
import { badRequest, notFound, RpcError } from "../errors.mjs";
import { ownedShip } from "../state/hangar.mjs";
import { make } from "../state/ops-records.mjs";
import { nextId } from "../state/store.mjs";
import { tacticalOf } from "../tactical/board.mjs";

const OPERATION_MOVES = {
  draft: ["published", "cancelled"],
  published: ["draft", "staging", "cancelled"],
  staging: ["published", "live", "cancelled"],
  live: ["completing", "aborted"],
  completing: ["live", "completed", "aborted"],
  completed: ["archived"],
  cancelled: ["archived"],
  aborted: ["archived"],
  archived: [],
};

// What goes with a deleted operation on the server.
const OWNED = [
  "units",
  "participations",
  "orders",
  "requests",
  "commsGroups",
  "eventAssets",
  "requirements",
  "roomTemplates",
  "lifecycle",
];

const text = (v, fallback = "") => (typeof v === "string" ? v : fallback);

function pick(params, fields) {
  const out = {};
  for (const f of fields) if (params[f] !== undefined) out[f] = params[f];
  return out;
}

function byId(store, list, id, what) {
  const record = store.ops[list].find((r) => r.id === id);
  if (!record) throw notFound(what);
  return record;
}

// An operation is linked to a board by naming it, unlinked by an empty id.
function boardLink(store, p) {
  const id = text(p.tacticalBoardId);
  if (id && !tacticalOf(store).boards.has(id))
    throw badRequest(`tacticalBoardId: no tactical board ${id}`);
  return id;
}

function requireParams(params) {
  if (!params || typeof params !== "object")
    throw badRequest("params: required");
  return params;
}

function changed(record, patch) {
  return {
    ...record,
    ...patch,
    updatedAt: new Date().toISOString(),
    revision: (record.revision ?? 0) + 1,
  };
}

const UNIT_FIELDS = [
  "name",
  "kind",
  "parentId",
  "leaderId",
  "supportRadius",
  "notes",
  "position",
];
const TEMPLATE_FIELDS = [
  "name",
  "kind",
  "channelKind",
  "membership",
  "unitId",
  "memberIds",
  "appearsAt",
  "retention",
  "autoJoin",
  "position",
  "notes",
];

export function hangarOf(store, accountId) {
  store.hangar ??= new Map();
  if (!store.hangar.has(accountId))
    store.hangar.set(accountId, [ownedShip(accountId, 0)]);
  return store.hangar.get(accountId);
}

function ownedAsset(store, id) {
  for (const list of (store.hangar ?? new Map()).values()) {
    const found = list.find((a) => a.id === id);
    if (found) return found;
  }
  throw notFound("owned asset");
}

export const methods = {
  "ops.hangar.list": (params, { store, account }) =>
    structuredClone(hangarOf(store, params?.accountId ?? account.id)),
  "ops.hangar.contributable": (_params, { store, account }) => {
    hangarOf(store, account.id);
    return [...store.hangar.values()]
      .flat()
      .filter((a) => a.contributable && a.ownerId !== account.id)
      .map((a) => structuredClone(a));
  },
  "ops.eventAsset.commit": (params, { store, account, pushOps }) => {
    const p = requireParams(params);
    byId(store, "operations", p.operationId, "operation");
    const ship = ownedAsset(store, p.ownedAssetId);
    const now = new Date().toISOString();
    const asset = make.eventAsset({
      id: nextId(store, "ea"),
      operationId: p.operationId,
      ownedAssetId: ship.id,
      definitionId: ship.definitionId,
      label: [ship.definitionName, ship.nickname].filter(Boolean).join(" · "),
      unitId: text(p.unitId),
      status: "committed",
      crew: [],
      committedBy: account.id,
      createdAt: now,
      updatedAt: now,
      revision: 1,
    });
    pushOps({ type: "upsertEventAsset", asset });
    return asset;
  },
  "ops.eventAsset.update": (params, { store, pushOps }) => {
    const p = requireParams(params);
    const asset = changed(
      byId(store, "eventAssets", p.id, "event asset"),
      pick(p, ["status", "unitId", "crew", "loadout"]),
    );
    pushOps({ type: "upsertEventAsset", asset });
    return asset;
  },
  "ops.eventAsset.remove": (params, { store, pushOps }) => {
    const p = requireParams(params);
    byId(store, "eventAssets", p.id, "event asset");
    pushOps({ type: "removeEventAsset", id: p.id });
    return null;
  },
  "ops.operation.create": (params, { store, account, pushOps }) => {
    const p = requireParams(params);
    const name = text(p.name).trim();
    if (!name) throw badRequest("name: required");
    const now = new Date().toISOString();
    const operation = make.operation({
      id: nextId(store, "op"),
      name,
      kind: text(p.kind).trim() || "operation",
      description: text(p.description),
      status: "draft",
      scheduledAt: text(p.scheduledAt),
      tacticalBoardId: boardLink(store, p),
      commanderId: account.id,
      autoStart: text(p.autoStart),
      autoJoin: text(p.autoJoin, "prompt"),
      createdBy: account.id,
      createdAt: now,
      updatedAt: now,
      revision: 1,
    });
    pushOps({ type: "upsertOperation", operation });
    return operation;
  },
  "ops.operation.update": (params, { store, pushOps }) => {
    const p = requireParams(params);
    if (p.tacticalBoardId !== undefined) boardLink(store, p);
    const operation = changed(
      byId(store, "operations", p.id, "operation"),
      pick(p, [
        "name",
        "kind",
        "description",
        "scheduledAt",
        "tacticalBoardId",
        "autoStart",
        "autoJoin",
      ]),
    );
    pushOps({ type: "upsertOperation", operation });
    return operation;
  },
  "ops.operation.setStatus": (params, { store, account, pushOps }) => {
    const p = requireParams(params);
    const current = byId(store, "operations", p.id, "operation");
    if (current.status === p.status)
      return { changed: false, operation: current };
    if (!OPERATION_MOVES[current.status]?.includes(p.status))
      throw new RpcError(
        409,
        `cannot move from ${current.status} to ${p.status}`,
      );
    const now = new Date().toISOString();
    const patch = { status: p.status };
    if (p.status === "live" && !current.startedAt) patch.startedAt = now;
    if (p.status === "completed") patch.completedAt = now;
    const operation = changed(current, patch);
    pushOps({ type: "upsertOperation", operation });
    const entry = {
      seq: store.ops.lifecycle.reduce((m, e) => Math.max(m, e.seq), 0) + 1,
      operationId: operation.id,
      at: now,
      actorId: account.id,
      kind: "status",
      fromStatus: current.status,
      toStatus: operation.status,
      reason: "manual",
      detail: "",
    };
    pushOps({ type: "lifecycle", entry });
    return { changed: true, operation };
  },
  "ops.operation.delete": (params, { store, pushOps }) => {
    const p = requireParams(params);
    byId(store, "operations", p.id, "operation");
    pushOps({ type: "removeOperation", id: p.id });
    for (const list of OWNED)
      store.ops[list] = store.ops[list].filter((r) => r.operationId !== p.id);
    return null;
  },
  "ops.comms.recompile": (params, { store }) => {
    byId(store, "operations", requireParams(params).operationId, "operation");
    return null;
  },
  "ops.participation.remove": (params, { store, account, pushOps }) => {
    const p = requireParams(params);
    const accountId = p.accountId ?? account.id;
    const found = store.ops.participations.some(
      (r) => r.operationId === p.operationId && r.accountId === accountId,
    );
    if (!found) throw notFound("participation");
    pushOps({
      type: "removeParticipation",
      operationId: p.operationId,
      accountId,
    });
    return null;
  },
  "ops.unit.create": (params, { store, pushOps }) => {
    const p = requireParams(params);
    byId(store, "operations", p.operationId, "operation");
    if (!text(p.name).trim()) throw badRequest("name: required");
    const now = new Date().toISOString();
    const unit = make.unit({
      parentId: "",
      leaderId: "",
      supportRadius: 0,
      notes: "",
      position: store.ops.units.filter((u) => u.operationId === p.operationId)
        .length,
      ...pick(p, ["operationId", ...UNIT_FIELDS]),
      id: nextId(store, "unit"),
      createdAt: now,
      updatedAt: now,
      revision: 1,
    });
    pushOps({ type: "upsertUnit", unit });
    return unit;
  },
  "ops.unit.update": (params, { store, pushOps }) => {
    const p = requireParams(params);
    const unit = changed(
      byId(store, "units", p.id, "unit"),
      pick(p, UNIT_FIELDS),
    );
    pushOps({ type: "upsertUnit", unit });
    return unit;
  },
  "ops.unit.delete": (params, { store, pushOps }) => {
    const p = requireParams(params);
    byId(store, "units", p.id, "unit");
    pushOps({ type: "removeUnit", id: p.id });
    for (const r of store.ops.participations.filter((r) => r.unitId === p.id))
      pushOps({
        type: "upsertParticipation",
        participation: changed(r, { unitId: "" }),
      });
    return null;
  },
  "ops.roomTemplate.create": (params, { store, pushOps }) => {
    const p = requireParams(params);
    byId(store, "operations", p.operationId, "operation");
    const now = new Date().toISOString();
    const template = make.roomTemplate({
      unitId: "",
      memberIds: [],
      autoJoin: "",
      notes: "",
      ...pick(p, ["operationId", ...TEMPLATE_FIELDS]),
      id: nextId(store, "room"),
      createdAt: now,
      updatedAt: now,
      revision: 1,
    });
    pushOps({ type: "upsertRoomTemplate", template });
    return template;
  },
  "ops.roomTemplate.remove": (params, { store, pushOps }) => {
    const p = requireParams(params);
    byId(store, "roomTemplates", p.id, "room template");
    pushOps({ type: "removeRoomTemplate", id: p.id });
    return null;
  },
};
