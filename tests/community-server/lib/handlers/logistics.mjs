// ops.logistics.*: items, counts, reservations, requests and their decisions,
// transfers through their stages, locations, requirements, and the reads
// (readiness, ledger, history). Every change goes out as an "opsEvent";
// revision-guarded writes refuse a stale `expectedRevision` with 409. The
// server keeps no rules of who may do what beyond a signed-in account.
import { badRequest, notFound, RpcError } from "../errors.mjs";
import { make } from "../state/ops-records.mjs";
import { addLedger, logisticsState } from "../state/logistics.mjs";
import { nextId } from "../state/store.mjs";

const text = (v, fallback = "") => (typeof v === "string" ? v : fallback);
const amount = (v) =>
  typeof v === "number" && Number.isFinite(v) && v > 0 ? v : 0;

function need(params) {
  if (!params || typeof params !== "object")
    throw badRequest("params: required");
  return params;
}

function byId(store, list, id, what) {
  const record = store.ops[list].find((r) => r.id === id);
  if (!record) throw notFound(what);
  return record;
}

function checkRevision(params, record) {
  const current = record.revision ?? 0;
  if (
    typeof params.expectedRevision === "number" &&
    params.expectedRevision !== current
  )
    throw new RpcError(
      409,
      `stale revision: expected ${params.expectedRevision}, current ${current}`,
    );
}

const bump = (record, patch) => ({
  ...record,
  ...patch,
  updatedAt: new Date().toISOString(),
  revision: (record.revision ?? 0) + 1,
});

const CLOSED_REQUEST = new Set([
  "completed",
  "cancelled",
  "expired",
  "denied",
  "failed",
]);
const CLOSED_TRANSFER = new Set([
  "completed",
  "cancelled",
  "failed",
  "lost",
  "abandoned",
]);
const DECISIONS = new Set([
  "approved",
  "partially_approved",
  "denied",
  "clarification_required",
]);

function putPosition(store, pushOps, position) {
  pushOps({ type: "upsertPosition", position });
  return position;
}

// The position of an item at a location, made empty when there is none.
function positionAt(store, itemId, locationId) {
  return (
    store.ops.positions.find(
      (p) => p.itemId === itemId && p.locationId === locationId,
    ) ??
    make.position({
      id: nextId(store, "pos"),
      itemId,
      locationId,
      custodianId: "",
      quantity: 0,
      reserved: 0,
      checkedOut: 0,
      status: "available",
      revision: 0,
    })
  );
}

function upsertRequest(store, pushOps, request) {
  if (CLOSED_REQUEST.has(request.status))
    logisticsState(store).closedRequests.unshift(request);
  pushOps({ type: "upsertLogRequest", request });
  return request;
}

// A delivered transfer: stock leaves the source and arrives at the destination.
function deliver(store, transfer, delivered, actorId, pushOps) {
  const given = new Map(
    (Array.isArray(delivered) ? delivered : []).map((d) => [
      d.reservationId,
      amount(d.quantity),
    ]),
  );
  const lines = transfer.lines.map((line) => {
    const owed = line.quantity - line.deliveredQuantity;
    const q = Math.min(owed, given.get(line.reservationId) ?? 0);
    if (q <= 0) return line;
    const reservation = store.ops.reservations.find(
      (r) => r.id === line.reservationId,
    );
    const from =
      reservation &&
      store.ops.positions.find((p) => p.id === reservation.positionId);
    if (from) {
      putPosition(
        store,
        pushOps,
        bump(from, {
          quantity: Math.max(0, from.quantity - q),
          reserved: Math.max(0, from.reserved - q),
        }),
      );
      addLedger(store, {
        action: "transfer_out",
        itemId: line.itemId,
        quantityBefore: from.quantity,
        quantityAfter: Math.max(0, from.quantity - q),
        actorId,
      });
    }
    const to = positionAt(store, line.itemId, transfer.destinationLocationId);
    putPosition(store, pushOps, bump(to, { quantity: to.quantity + q }));
    addLedger(store, {
      action: "transfer_in",
      itemId: line.itemId,
      quantityBefore: to.quantity,
      quantityAfter: to.quantity + q,
      actorId,
    });
    if (reservation)
      pushOps({
        type: "upsertReservation",
        reservation: bump(reservation, { status: "delivered" }),
      });
    return { ...line, deliveredQuantity: line.deliveredQuantity + q };
  });
  return lines;
}

function readiness(store, operationId) {
  const rows = store.ops.requirements
    .filter((r) => r.operationId === operationId)
    .map((requirement) => {
      const requests = store.ops.logRequests.filter(
        (r) => r.requirementId === requirement.id,
      );
      const sum = (list, pick) => list.reduce((n, x) => n + pick(x), 0);
      const requested = sum(
        requests.filter(
          (r) => r.status === "submitted" || r.status === "under_review",
        ),
        (r) => r.quantity,
      );
      const approved = sum(
        requests.filter(
          (r) => r.status === "approved" || r.status === "partially_approved",
        ),
        (r) => r.approvedQuantity || r.quantity,
      );
      const ids = new Set(requests.map((r) => r.id));
      const reserved = sum(
        store.ops.reservations.filter((x) => ids.has(x.requestId)),
        (x) => x.quantity,
      );
      const staged = requirement.stagingLocationId
        ? sum(
            store.ops.positions.filter(
              (p) =>
                p.itemId === requirement.itemId &&
                p.locationId === requirement.stagingLocationId,
            ),
            (p) => Math.max(0, p.quantity - p.reserved - p.checkedOut),
          )
        : 0;
      const covered = Math.min(
        requirement.quantity,
        staged + reserved + approved + requested,
      );
      const missing = Math.max(0, requirement.quantity - covered);
      const state =
        staged >= requirement.quantity
          ? "staged"
          : reserved > 0
            ? "reserved"
            : approved > 0
              ? "approved"
              : requested > 0
                ? "requested"
                : "missing";
      return {
        requirement,
        state,
        missing,
        requested,
        approved,
        reserved,
        inTransit: 0,
        staged,
        disputed: 0,
      };
    });
  const total = rows.reduce((n, r) => n + r.requirement.quantity, 0);
  const staged = rows.reduce(
    (n, r) => n + Math.min(r.staged, r.requirement.quantity),
    0,
  );
  return { ratio: total > 0 ? staged / total : 1, rows };
}

export const methods = {
  "ops.logistics.item.upsert": (params, { store, account, pushOps }) => {
    const p = need(params);
    if (!text(p.name).trim()) throw badRequest("name: required");
    const fields = {
      name: text(p.name).trim(),
      category: text(p.category),
      tracking: p.tracking === "serialized" ? "serialized" : "fungible",
      unitLabel: text(p.unitLabel, "units") || "units",
      availability: text(p.availability, "always"),
      lowStock: amount(p.lowStock),
      notes: text(p.notes),
      catalogEntityId: text(p.catalogEntityId),
    };
    const item = p.id
      ? bump(byId(store, "items", p.id, "item"), fields)
      : make.item({
          ...fields,
          id: nextId(store, "item"),
          ownerKind: p.ownerKind === "member" ? "member" : "org",
          ownerId: p.ownerKind === "member" ? account.id : "",
          createdAt: new Date().toISOString(),
          updatedAt: new Date().toISOString(),
          revision: 1,
        });
    pushOps({ type: "upsertItem", item });
    return item;
  },
  "ops.logistics.adjust": (params, { store, account, pushOps }) => {
    const p = need(params);
    const item = byId(store, "items", p.itemId, "item");
    byId(store, "locations", p.locationId, "location");
    if (typeof p.quantity !== "number" || p.quantity < 0)
      throw badRequest("quantity: must be 0 or more");
    if (item.tracking === "serialized" && p.quantity !== 0 && p.quantity !== 1)
      throw badRequest("quantity: a serialized item counts as 0 or 1");
    const before = positionAt(store, item.id, p.locationId);
    const position = putPosition(
      store,
      pushOps,
      bump(before, {
        quantity: p.quantity,
        custodianId: text(p.custodianId),
      }),
    );
    addLedger(store, {
      action: "correction",
      itemId: item.id,
      quantityBefore: before.quantity,
      quantityAfter: p.quantity,
      reason: text(p.reason),
      actorId: account.id,
    });
    return position;
  },
  "ops.logistics.reserve": (params, { store, account, pushOps }) => {
    const p = need(params);
    const position = byId(store, "positions", p.positionId, "position");
    const available = Math.max(
      0,
      position.quantity - position.reserved - position.checkedOut,
    );
    const q = amount(p.quantity);
    if (q <= 0 || q > available)
      throw badRequest(`quantity: between 0 and ${available}`);
    const request = p.requestId
      ? byId(store, "logRequests", p.requestId, "request")
      : null;
    putPosition(
      store,
      pushOps,
      bump(position, { reserved: position.reserved + q }),
    );
    const now = new Date().toISOString();
    const reservation = make.reservation({
      id: nextId(store, "res"),
      requestId: request?.id ?? "",
      positionId: position.id,
      itemId: position.itemId,
      quantity: q,
      destinationLocationId: text(p.destinationLocationId),
      assigneeId: text(p.assigneeId),
      operationId: request?.operationId ?? "",
      status: "reserved",
      createdAt: now,
      updatedAt: now,
      revision: 1,
    });
    pushOps({ type: "upsertReservation", reservation });
    addLedger(store, {
      action: "reserve",
      itemId: position.itemId,
      quantityBefore: position.quantity,
      quantityAfter: position.quantity,
      actorId: account.id,
    });
    if (
      request &&
      (request.status === "approved" || request.status === "partially_approved")
    )
      upsertRequest(store, pushOps, bump(request, { status: "allocated" }));
    return reservation;
  },
  "ops.logistics.reservation.setStatus": (
    params,
    { store, account, pushOps },
  ) => {
    const p = need(params);
    const reservation = byId(store, "reservations", p.id, "reservation");
    if (p.status === "released") {
      const position = store.ops.positions.find(
        (x) => x.id === reservation.positionId,
      );
      if (position)
        putPosition(
          store,
          pushOps,
          bump(position, {
            reserved: Math.max(0, position.reserved - reservation.quantity),
          }),
        );
      addLedger(store, {
        action: "release",
        itemId: reservation.itemId,
        quantityBefore: position?.quantity ?? 0,
        quantityAfter: position?.quantity ?? 0,
        actorId: account.id,
      });
    }
    const next = bump(reservation, { status: text(p.status) });
    pushOps({ type: "upsertReservation", reservation: next });
    return next;
  },
  "ops.logistics.request.create": (params, { store, account, pushOps }) => {
    const p = need(params);
    if (amount(p.quantity) <= 0) throw badRequest("quantity: must be above 0");
    if (!text(p.itemId) && !text(p.category).trim())
      throw badRequest("itemId: an item or a category is required");
    const now = new Date().toISOString();
    return upsertRequest(
      store,
      pushOps,
      make.logRequest({
        id: nextId(store, "lr"),
        operationId: text(p.operationId),
        requirementId: text(p.requirementId),
        kind: text(p.kind, "item"),
        itemId: text(p.itemId),
        category: text(p.category),
        quantity: amount(p.quantity),
        neededBy: text(p.neededBy),
        destinationLocationId: text(p.destinationLocationId),
        priority: text(p.priority, "normal"),
        notes: text(p.notes),
        substitutesOk: p.substitutesOk === true,
        requesterId: account.id,
        status: "submitted",
        approvedQuantity: 0,
        approverId: "",
        decisionNote: "",
        fulfillerId: "",
        createdAt: now,
        updatedAt: now,
        revision: 1,
      }),
    );
  },
  // An approval with approvedQuantity 0 grants the whole request. Older
  // callers name the new status as `status`.
  "ops.logistics.request.decide": (params, { store, account, pushOps }) => {
    const p = need(params);
    const request = byId(store, "logRequests", p.id, "request");
    checkRevision(p, request);
    const decision = text(p.decision) || text(p.status);
    if (!DECISIONS.has(decision)) throw badRequest("decision: unknown");
    const given =
      typeof p.approvedQuantity === "number" ? p.approvedQuantity : 0;
    const approvedQuantity =
      decision === "approved" && given === 0
        ? request.quantity
        : decision === "partially_approved" || decision === "approved"
          ? given
          : 0;
    return upsertRequest(
      store,
      pushOps,
      bump(request, {
        status: decision,
        approvedQuantity,
        approverId: account.id,
        decisionNote: text(p.note, text(p.decisionNote)),
        fulfillerId: text(p.fulfillerId, request.fulfillerId),
      }),
    );
  },
  "ops.logistics.transfer.create": (params, { store, account, pushOps }) => {
    const p = need(params);
    byId(store, "locations", p.destinationLocationId, "destination");
    const ids = Array.isArray(p.reservationIds) ? p.reservationIds : [];
    if (ids.length === 0) throw badRequest("reservationIds: at least one");
    const reservations = ids.map((id) =>
      byId(store, "reservations", id, "reservation"),
    );
    const now = new Date().toISOString();
    const transfer = make.transfer({
      id: nextId(store, "tr"),
      operationId: text(p.operationId),
      sourceLocationId: text(p.sourceLocationId),
      destinationLocationId: p.destinationLocationId,
      carrierAssetId: text(p.carrierAssetId),
      carrierLabel: text(p.carrierLabel),
      crewIds: Array.isArray(p.crewIds)
        ? p.crewIds.filter((x) => typeof x === "string")
        : [],
      escortUnitId: text(p.escortUnitId),
      status: "draft",
      notes: text(p.notes),
      eta: text(p.eta),
      lines: reservations.map((r) =>
        make.transferLine({
          reservationId: r.id,
          itemId: r.itemId,
          quantity: r.quantity,
          deliveredQuantity: 0,
        }),
      ),
      createdBy: account.id,
      createdAt: now,
      updatedAt: now,
      revision: 1,
    });
    pushOps({ type: "upsertTransfer", transfer });
    return transfer;
  },
  "ops.logistics.transfer.setStatus": (params, { store, account, pushOps }) => {
    const p = need(params);
    const transfer = byId(store, "transfers", p.id, "transfer");
    checkRevision(p, transfer);
    const status = text(p.status);
    if (!status) throw badRequest("status: required");
    const lines =
      status === "completed"
        ? deliver(store, transfer, p.delivered, account.id, pushOps)
        : transfer.lines;
    const next = bump(transfer, { status, lines });
    if (CLOSED_TRANSFER.has(status))
      logisticsState(store).closedTransfers.unshift(next);
    pushOps({ type: "upsertTransfer", transfer: next });
    return next;
  },
  "ops.logistics.location.upsert": (params, { store, pushOps }) => {
    const p = need(params);
    if (!text(p.name).trim()) throw badRequest("name: required");
    const fields = {
      name: text(p.name).trim(),
      kind: text(p.kind, "org_storage"),
      parentId: text(p.parentId),
    };
    if (p.id) {
      const location = bump(byId(store, "locations", p.id, "location"), {
        ...fields,
        archived: p.archived === true,
      });
      if (location.archived)
        pushOps({ type: "removeLocation", id: location.id });
      else pushOps({ type: "upsertLocation", location });
      return location;
    }
    const location = make.location({
      ...fields,
      id: nextId(store, "loc"),
      notes: "",
      archived: false,
      revision: 1,
    });
    pushOps({ type: "upsertLocation", location });
    return location;
  },
  "ops.logistics.requirement.upsert": (params, { store, pushOps }) => {
    const p = need(params);
    byId(store, "operations", p.operationId, "operation");
    if (amount(p.quantity) <= 0) throw badRequest("quantity: must be above 0");
    const item = store.ops.items.find((i) => i.id === p.itemId);
    const fields = {
      operationId: p.operationId,
      itemId: text(p.itemId),
      category: item?.category ?? "",
      label: text(p.label).trim() || item?.name || "",
      quantity: amount(p.quantity),
      priority: text(p.priority, "normal"),
      stagingLocationId: text(p.stagingLocationId),
    };
    const requirement = p.id
      ? bump(byId(store, "requirements", p.id, "requirement"), fields)
      : make.requirement({
          ...fields,
          id: nextId(store, "rq"),
          notes: "",
          revision: 1,
        });
    pushOps({ type: "upsertRequirement", requirement });
    return requirement;
  },
  "ops.logistics.requirement.remove": (params, { store, pushOps }) => {
    const p = need(params);
    byId(store, "requirements", p.id, "requirement");
    pushOps({ type: "removeRequirement", id: p.id });
    return null;
  },
  "ops.logistics.readiness": (params, { store }) =>
    readiness(store, text(need(params).operationId)),
  "ops.logistics.ledger": (params, { store }) => {
    const p = params ?? {};
    const after = typeof p.after === "number" ? p.after : 0;
    const limit = typeof p.limit === "number" ? p.limit : 200;
    const entries = logisticsState(store)
      .ledger.filter(
        (e) => e.seq > after && (!p.itemId || e.itemId === p.itemId),
      )
      .slice(-limit);
    return { entries: structuredClone(entries) };
  },
  "ops.logistics.history": (params, { store }) => {
    const limit = typeof params?.limit === "number" ? params.limit : 50;
    const state = logisticsState(store);
    return {
      requests: structuredClone(state.closedRequests.slice(0, limit)),
      transfers: structuredClone(state.closedTransfers.slice(0, limit)),
    };
  },
};
