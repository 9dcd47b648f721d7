// Logistics writes: a count, a request approved in full by quantity 0, a
// reservation carried by a transfer to delivery, and the reads that follow.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

const start = (t) =>
  startCommunityServer({ cleanup: (close) => t.after(close) });

test("a count, a full approval, a reservation and a delivered transfer move stock and the ledger", async (t) => {
  const server = await start(t);
  server.seed({
    ops: {
      seq: 10,
      operations: [{ id: "op-1" }],
      locations: [
        { id: "loc-a", name: "Depot" },
        { id: "loc-b", name: "Outpost" },
      ],
      items: [
        { id: "item-1", lowStock: 0 },
        { id: "gun", tracking: "serialized" },
      ],
    },
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());

  const position = await ana.request("ops.logistics.adjust", {
    itemId: "item-1",
    locationId: "loc-a",
    custodianId: "",
    quantity: 10,
    reason: "stocktake",
  });
  assert.equal(position.quantity, 10);
  await assert.rejects(
    ana.request("ops.logistics.adjust", {
      itemId: "gun",
      locationId: "loc-a",
      quantity: 2,
    }),
    /serialized/,
  );

  const request = await ana.request("ops.logistics.request.create", {
    operationId: "op-1",
    kind: "item",
    itemId: "item-1",
    category: "",
    quantity: 6,
    destinationLocationId: "loc-b",
    priority: "high",
    substitutesOk: false,
  });
  await assert.rejects(
    ana.request("ops.logistics.request.decide", {
      id: request.id,
      decision: "approved",
      approvedQuantity: 0,
      expectedRevision: 7,
    }),
    /stale revision/,
  );
  const approved = await ana.request("ops.logistics.request.decide", {
    id: request.id,
    decision: "approved",
    approvedQuantity: 0,
    expectedRevision: 1,
  });
  assert.deepEqual(
    [approved.status, approved.approvedQuantity],
    ["approved", 6],
  );

  const reservation = await ana.request("ops.logistics.reserve", {
    positionId: position.id,
    quantity: 6,
    requestId: request.id,
    destinationLocationId: "loc-b",
    assigneeId: "",
  });
  const transfer = await ana.request("ops.logistics.transfer.create", {
    sourceLocationId: "loc-a",
    destinationLocationId: "loc-b",
    reservationIds: [reservation.id],
  });
  const done = await ana.request("ops.logistics.transfer.setStatus", {
    id: transfer.id,
    status: "completed",
    delivered: [{ reservationId: reservation.id, quantity: 4 }],
    expectedRevision: transfer.revision,
  });
  assert.equal(done.lines[0].deliveredQuantity, 4);

  const snapshot = server.opsSnapshot();
  const at = (loc) =>
    snapshot.positions.find(
      (p) => p.itemId === "item-1" && p.locationId === loc,
    );
  assert.deepEqual(
    [at("loc-a").quantity, at("loc-a").reserved, at("loc-b").quantity],
    [6, 2, 4],
  );

  const { entries } = await ana.request("ops.logistics.ledger", {
    after: 0,
    limit: 500,
  });
  assert.deepEqual(
    entries.map((e) => e.action),
    ["correction", "reserve", "transfer_out", "transfer_in"],
  );
  const history = await ana.request("ops.logistics.history", { limit: 50 });
  assert.deepEqual(
    history.transfers.map((x) => x.id),
    [transfer.id],
  );
});
