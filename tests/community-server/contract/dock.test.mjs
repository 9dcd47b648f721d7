// The dock: assembled per member from the operations data, its next step
// follows the member's own writes, and a seeded answer still wins.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("the dock carries the running operation's card whose next step moves once it is done", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-ana",
  });
  server.seed({
    ops: {
      operations: [
        {
          id: "op-1",
          status: "live",
          startedAt: "2026-03-01T18:00:00Z",
          commanderId: "acc-x",
        },
      ],
      participations: [
        { accountId: "acc-ana", unitId: "", rsvp: "yes", checkedInAt: "" },
      ],
      units: [{}],
      orders: [{ receipts: [{ accountId: "acc-ana", state: "pending" }] }],
    },
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());

  const dock = await ana.request("dock.snapshot", null);
  assert.equal(dock.viewerId, "acc-ana");
  assert.deepEqual(
    dock.active.map((c) => c.operationId),
    ["op-1"],
  );
  const card = dock.active[0];
  const next = card.checks.find((c) => c.applicable && !c.done);
  assert.equal(next.key, "assignment");
  assert.deepEqual(dock.needsAction.map((i) => i.action.type).sort(), [
    "ackOrder",
    "checkIn",
  ]);
  // The card's check-in action and the needs-action one are the same text.
  const checkin = card.checks.find((c) => c.key === "checkin");
  assert.ok(
    dock.needsAction.some(
      (i) => JSON.stringify(i.action) === JSON.stringify(checkin.action),
    ),
  );

  await ana.request("ops.participation.set", {
    operationId: "op-1",
    checkedIn: true,
    unitId: "unit-1",
  });
  const after = await ana.request("dock.snapshot", null);
  const checks = Object.fromEntries(
    after.active[0].checks.map((c) => [c.key, c.done]),
  );
  assert.equal(checks.checkin, true);
  assert.equal(checks.assignment, true);
  assert.ok(!after.needsAction.some((i) => i.action.type === "checkIn"));

  server.seed({ loads: { "dock.snapshot": { ...after, active: [] } } });
  assert.deepEqual((await ana.request("dock.snapshot", null)).active, []);
});

test("a commander's risk of open requests opens the requests tab", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-ana",
  });
  server.seed({
    ops: {
      operations: [
        {
          id: "op-1",
          status: "live",
          startedAt: "2026-03-01T18:00:00Z",
          commanderId: "acc-ana",
        },
      ],
      requests: [{ operationId: "op-1", status: "open" }],
    },
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const dock = await ana.request("dock.snapshot", null);
  const risk = dock.risks.find((r) => r.id === "requests:op-1");
  assert.equal(risk.urgency, "critical");
  assert.deepEqual(
    { type: risk.action.type, tab: risk.action.tab },
    { type: "openOperation", tab: "requests" },
  );
});
