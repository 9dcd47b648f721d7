// ops.*: the whole snapshot, and the writes the tests need. Revision-guarded
// writes refuse a stale `expectedRevision` with 409; every change goes out as
// an "opsEvent" with the next seq of the "ops" stream.
import { badRequest, notFound, RpcError } from "../errors.mjs";
import { LISTS, make } from "../state/ops-records.mjs";
import { nextId } from "../state/store.mjs";

const listInfo = (list) => LISTS.find((l) => l.list === list);

function pick(params, fields) {
  const out = {};
  for (const f of fields) if (params[f] !== undefined) out[f] = params[f];
  return out;
}

// method → the list it writes, how the record is found (and made, when it
// may not exist yet) and which parameters it takes.
const GUARDED = {
  "ops.participation.set": {
    list: "participations",
    find: (p, self) => (r) =>
      r.operationId === p.operationId && r.accountId === (p.accountId ?? self),
    create: (p, self) =>
      make.participation({
        operationId: p.operationId,
        accountId: p.accountId ?? self,
        unitId: "",
        role: "",
        callsign: "",
        rsvp: "none",
        joinedAt: new Date().toISOString(),
        revision: 0,
      }),
    fields: [
      "rsvp",
      "callsign",
      "unitId",
      "role",
      "crewStation",
      "operationalState",
      "location",
      "currentAssetId",
      "fuelPct",
      "ammoPct",
      "hullPct",
    ],
    apply: (r, p, now) => {
      if (p.checkedIn !== undefined) r.checkedInAt = p.checkedIn ? now : "";
    },
  },
  "ops.mission.setStatus": { list: "missions", fields: ["status"] },
  "ops.mission.setProgress": { list: "missions", fields: ["progress"] },
  "ops.order.setStatus": { list: "orders", fields: ["status"] },
  "ops.order.receipt": {
    list: "orders",
    fields: [],
    apply: (r, p, now, self) => {
      const receipt = {
        accountId: self,
        state: p.state ?? "acknowledged",
        note: p.note ?? "",
        updatedAt: now,
      };
      const at = r.receipts.findIndex((x) => x.accountId === self);
      r.receipts =
        at < 0
          ? [...r.receipts, receipt]
          : r.receipts.map((x, i) => (i === at ? receipt : x));
    },
  },
  "ops.request.setStatus": {
    list: "requests",
    fields: ["status", "handlerId"],
  },
  "ops.logistics.request.setStatus": {
    list: "logRequests",
    fields: ["status"],
  },
  "ops.logistics.transfer.update": {
    list: "transfers",
    fields: [
      "carrierAssetId",
      "carrierLabel",
      "crewIds",
      "escortUnitId",
      "notes",
      "eta",
      "lines",
    ],
  },
};

function guarded(method, rule) {
  return (params, { store, account, pushOps }) => {
    if (!params || typeof params !== "object")
      throw badRequest("params: required");
    const self = account.id;
    const list = store.ops[rule.list];
    const matches = rule.find
      ? rule.find(params, self)
      : (r) => r.id === params.id;
    let record = list.find(matches);
    if (!record && !rule.create) throw notFound(rule.list.replace(/s$/, ""));
    const current = record?.revision ?? 0;
    if (
      typeof params.expectedRevision === "number" &&
      params.expectedRevision !== current
    ) {
      throw new RpcError(
        409,
        `stale revision: expected ${params.expectedRevision}, current ${current}`,
      );
    }
    const now = new Date().toISOString();
    const next = {
      ...(record ?? rule.create(params, self)),
      ...pick(params, rule.fields),
    };
    rule.apply?.(next, params, now, self);
    next.revision = current + 1;
    if ("updatedAt" in next) next.updatedAt = now;
    const { suffix, dataKey } = listInfo(rule.list);
    pushOps({ type: `upsert${suffix}`, [dataKey]: next });
    return next;
  };
}

export const methods = {
  "ops.snapshot": (_, { store }) => structuredClone(store.ops),
  "ops.request.create": (params, { store, account, pushOps }) => {
    if (!params?.operationId) throw badRequest("operationId: required");
    const now = new Date().toISOString();
    const request = make.request({
      ...pick(params, [
        "operationId",
        "kind",
        "unitId",
        "location",
        "priority",
        "note",
        "expiresAt",
      ]),
      id: nextId(store, "req"),
      requesterId: account.id,
      status: "open",
      source: params.source ?? "app",
      handlerId: "",
      createdAt: now,
      updatedAt: now,
      revision: 1,
    });
    pushOps({ type: "upsertRequest", request });
    return request;
  },
  ...Object.fromEntries(
    Object.entries(GUARDED).map(([m, rule]) => [m, guarded(m, rule)]),
  ),
};
