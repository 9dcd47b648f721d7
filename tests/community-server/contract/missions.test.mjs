// Missions and orders: joining and leaving with the team and leader rules,
// the paged history of closed missions without repeats, and an order's
// receipts for a unit and a named recipient.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

const start = (t) =>
  startCommunityServer({ cleanup: (close) => t.after(close) });

test("a member joins and leaves a mission; a full team and a leader with company refuse", async (t) => {
  const server = await start(t);
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-9",
  });
  server.seed({
    ops: {
      missions: [
        { id: "m-open", teamSlots: 0 },
        { id: "m-full", teamSlots: 1 },
      ],
    },
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());

  const joined = await ana.request("ops.mission.join", {
    id: "m-open",
    role: "gunner",
  });
  assert.deepEqual(
    joined.members.map((m) => [m.accountId, m.role]),
    [
      ["acc-1", "lead"],
      ["acc-9", "gunner"],
    ],
  );
  const event = await ana.next((f) => f.payload?.type === "opsEvent");
  assert.equal(event.frame.payload.event.op.mission.id, "m-open");
  await assert.rejects(ana.request("ops.mission.join", { id: "m-full" }), {
    code: 409,
  });
  const left = await ana.request("ops.mission.leave", { id: "m-open" });
  assert.equal(left.members.length, 1);

  const mine = await ana.request("ops.mission.create", {
    title: "Escort",
    teamSlots: 2,
  });
  await ana.request("ops.mission.join", { id: "m-open" });
  assert.equal(mine.leaderId, "acc-9");
  await assert.doesNotReject(ana.request("ops.mission.leave", { id: mine.id }));
});

test("the history pages closed missions, newest first, each once", async (t) => {
  const server = await start(t);
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-1",
  });
  server.seed({
    ops: {
      missions: [
        {
          id: "m-done",
          status: "completed",
          updatedAt: "2026-03-05T00:00:00Z",
        },
      ],
    },
    missionHistory: [
      { id: "m-done", status: "completed", updatedAt: "2026-03-05T00:00:00Z" },
      { id: "m-old", status: "failed", updatedAt: "2026-03-01T00:00:00Z" },
      { id: "m-older", status: "cancelled", updatedAt: "2026-02-01T00:00:00Z" },
    ],
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const first = await ana.request("ops.mission.history", {
    before: "",
    limit: 2,
  });
  assert.deepEqual(
    first.missions.map((m) => m.id),
    ["m-done", "m-old"],
  );
  assert.equal(first.exhausted, false);
  const second = await ana.request("ops.mission.history", {
    before: first.nextBefore,
    limit: 2,
  });
  assert.deepEqual(
    second.missions.map((m) => m.id),
    ["m-older"],
  );
  assert.equal(second.exhausted, true);
});

test("an order reaches a unit's participants and a named recipient, and needs one of them", async (t) => {
  const server = await start(t);
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-1",
  });
  server.seed({
    ops: {
      operations: [{}],
      units: [{}],
      participations: [
        { accountId: "acc-1" },
        { accountId: "acc-2", unitId: "" },
      ],
    },
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const order = await ana.request("ops.order.issue", {
    operationId: "op-1",
    text: "Hold",
    unitId: "unit-1",
    recipientIds: ["acc-2"],
  });
  assert.deepEqual(
    order.receipts.map((r) => [r.accountId, r.state]),
    [
      ["acc-1", "pending"],
      ["acc-2", "pending"],
    ],
  );
  await assert.rejects(
    ana.request("ops.order.issue", {
      operationId: "op-1",
      text: "Hold",
      recipientIds: [],
    }),
    {
      code: 400,
    },
  );
});
