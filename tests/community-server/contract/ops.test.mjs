// Operations: the snapshot, change events with the next seq, guarded writes
// with their revision check, the action list, positions and voice.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

const start = (t, options) =>
  startCommunityServer({ cleanup: (close) => t.after(close), ...options });

const LISTS = [
  "operations",
  "units",
  "participations",
  "missions",
  "assetDefinitions",
  "orders",
  "requests",
  "commsGroups",
  "qualifications",
  "memberQualifications",
  "eventAssets",
  "locations",
  "items",
  "positions",
  "logRequests",
  "reservations",
  "transfers",
  "requirements",
  "roomTemplates",
  "lifecycle",
];

test("ops.snapshot holds a seq and every list; a pushed change comes as opsEvent with the next seq", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const snapshot = await ana.request("ops.snapshot", null);
  assert.deepEqual(Object.keys(snapshot), ["seq", ...LISTS]);
  for (const list of LISTS) assert.equal(snapshot[list].length, 1, list);

  const seq = server.pushOps({
    type: "upsertUnit",
    unit: { ...snapshot.units[0], name: "Bravo", revision: 2 },
  });
  assert.equal(seq, snapshot.seq + 1);
  const { frame } = await ana.next((f) => f.payload?.type === "opsEvent");
  assert.deepEqual(
    [frame.stream, frame.seq, frame.payload.event.seq],
    ["ops", seq, seq],
  );
  assert.equal(frame.payload.event.op.unit.name, "Bravo");
  server.fault("skipSeq", { stream: "ops" });
  assert.equal(server.pushOps({ type: "removeUnit", id: "unit-1" }), seq + 2);
  const after = await ana.request("ops.snapshot");
  assert.equal(after.seq, seq + 2);
  assert.deepEqual(after.units, []);

  // Seeded records are completed from the sample, so a test names only what matters.
  server.seed({ ops: { seq: 40, orders: [{ id: "ord-9", revision: 7 }] } });
  const seeded = await ana.request("ops.snapshot");
  assert.equal(seeded.seq, 40);
  assert.deepEqual(seeded.operations, []);
  assert.equal(seeded.orders[0].status, "issued");
  assert.equal(server.pushOps({ type: "removeOrder", id: "ord-9" }), 41);
});

test("a guarded write with a stale revision is refused with 409; a current one raises the revision", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const { seq } = await ana.request("ops.snapshot");
  const stale = await ana.call("ops.order.setStatus", {
    id: "ord-1",
    status: "completed",
    expectedRevision: 0,
    idempotencyKey: "k1",
  });
  assert.equal(stale.error.code, 409);
  assert.match(stale.error.message, /stale/);
  const order = await ana.request("ops.order.setStatus", {
    id: "ord-1",
    status: "completed",
    expectedRevision: 1,
    idempotencyKey: "k2",
  });
  assert.deepEqual([order.status, order.revision], ["completed", 2]);
  const { frame } = await ana.next((f) => f.payload?.type === "opsEvent");
  assert.deepEqual(frame.payload.event, {
    seq: seq + 1,
    op: { type: "upsertOrder", order },
  });
  // The same key again changes nothing and answers the same record.
  assert.deepEqual(
    await ana.request("ops.order.setStatus", {
      id: "ord-1",
      status: "completed",
      expectedRevision: 1,
      idempotencyKey: "k2",
    }),
    order,
  );
  assert.equal((await ana.request("ops.snapshot")).seq, seq + 1);

  assert.equal(
    (
      await ana.call("ops.mission.setProgress", {
        id: "mis-x",
        progress: 5,
        expectedRevision: 0,
      })
    ).error.code,
    404,
  );
  // A participation that does not exist yet is made, at expectedRevision 0.
  const mine = await ana.request("ops.participation.set", {
    operationId: "op-1",
    rsvp: "maybe",
    checkedIn: true,
    expectedRevision: 0,
  });
  assert.deepEqual(
    [mine.accountId, mine.rsvp, mine.revision, mine.checkedInAt !== ""],
    [ana.welcome && server.core.store.accounts.get("ana").id, "maybe", 1, true],
  );
  const receipt = await ana.request("ops.order.receipt", {
    id: "ord-1",
    state: "acknowledged",
    expectedRevision: 2,
  });
  assert.equal(receipt.receipts.at(-1).state, "acknowledged");

  const request = await ana.request("ops.request.create", {
    operationId: "op-1",
    kind: "repair",
    idempotencyKey: "ops.request.create#x",
    source: "app",
  });
  assert.deepEqual(
    [request.kind, request.status, request.source],
    ["repair", "open", "app"],
  );
  assert.deepEqual(server.received().idempotencyKeys.at(-1), {
    method: "ops.request.create",
    key: "ops.request.create#x",
    source: "app",
  });
});

test("actions.available lists actions whose press is a guarded write the server accepts", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const list = await ana.request("actions.available", {
    operationId: "op-1",
    targetType: "",
    targetId: "",
  });
  assert.deepEqual(Object.keys(list).sort(), [
    "actions",
    "generatedAt",
    "opsSeq",
    "query",
    "viewerId",
  ]);
  const ack = list.actions.find((a) => a.targetId === "ord-1");
  const answer = await ana.request(ack.rpc.method, {
    ...ack.rpc.params,
    expectedRevision: ack.expectedRevision,
    idempotencyKey: `${ack.id}@1#n.1`,
  });
  assert.equal(answer.revision, ack.expectedRevision + 1);
  assert.equal(
    (
      await ana.call(ack.rpc.method, {
        ...ack.rpc.params,
        expectedRevision: ack.expectedRevision,
        idempotencyKey: "other",
      })
    ).error.code,
    409,
  );
  assert.deepEqual(
    (
      await ana.request("actions.available", {
        targetType: "nothing",
        targetId: "",
      })
    ).actions,
    [],
  );
  server.seed({
    actions: [{ id: "custom", targetType: "order", targetId: "ord-1" }],
  });
  assert.deepEqual((await ana.request("actions.available", {})).actions, [
    { id: "custom", targetType: "order", targetId: "ord-1" },
  ]);
});

test("positions: sharing, reports as events, and a refusal a test switches on", async (t) => {
  const server = await start(t);
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-1",
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const observation = {
    frameId: "space:stanton",
    x: 1,
    y: 2,
    z: 0,
    sequence: 1,
  };
  assert.equal(
    (await ana.call("position.report", { operationId: "op-1", observation }))
      .error.code,
    409,
  );
  const share = await ana.request("position.share.set", {
    operationId: "op-1",
    enabled: true,
  });
  assert.deepEqual(share, {
    operationId: "op-1",
    enabled: true,
    paused: false,
    scope: "operation",
  });
  await ana.request("position.report", { operationId: "op-1", observation });
  const { frame } = await ana.next((f) => f.payload?.type === "positionUpdate");
  assert.equal(frame.stream, "position");
  const listed = await ana.request("position.list", { operationId: "op-1" });
  assert.deepEqual(
    listed.rows.map((r) => r.observation),
    [{ ...observation, headingDeg: null, source: "adapter" }],
  );
  server.fault("deny", {
    method: "position.list",
    code: 403,
    message: "not a member",
  });
  assert.equal(
    (await ana.call("position.list", { operationId: "op-1" })).error.code,
    403,
  );
});

test("voice.token answers 501 until a test configures voice", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());
  assert.equal(
    (await ana.call("voice.token", { channelId: "ch-general" })).error.code,
    501,
  );
  const voice = {
    url: "ws://127.0.0.1:7880",
    token: "lk-token",
    iceServers: [{ urls: "stun:127.0.0.1:3478" }],
  };
  server.setVoice(voice);
  assert.deepEqual(
    await ana.request("voice.token", { channelId: "ch-general" }),
    voice,
  );
});
