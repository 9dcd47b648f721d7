// The position feed behind the radar: who may follow an operation, who sees
// whose row (unit scope, leadership), the events each of them gets, and the
// row states a pause, a stop and a lost connection leave.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn, TestClient } from "./client.mjs";

const PEOPLE = ["ana", "bob", "cy", "lead", "eve"];

// op-1: ana and bob in unit-1, cy in unit-2, lead commands it, eve is no
// part of it.
async function operation(t) {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
    seed: {
      accounts: PEOPLE.map((name) => ({
        username: name,
        password: "correct horse",
        id: `acc-${name}`,
      })),
      ops: {
        operations: [{ id: "op-1", commanderId: "acc-lead" }],
        units: [{ id: "unit-1" }, { id: "unit-2", name: "Bravo" }],
        participations: [
          { accountId: "acc-ana", unitId: "unit-1", callsign: "Echo" },
          { accountId: "acc-bob", unitId: "unit-1", callsign: "Fox" },
          { accountId: "acc-cy", unitId: "unit-2", callsign: "Golf" },
        ],
      },
    },
  });
  const clients = {};
  for (const name of PEOPLE) clients[name] = await signedIn(server, name);
  t.after(() => Object.values(clients).forEach((c) => c.close()));
  return { server, ...clients };
}

const observation = {
  frameId: "planetary:stanton.crusader.daymar",
  x: 10,
  y: 20,
  z: 5,
  headingDeg: 90,
  source: "manual",
};
const updates = (client) =>
  client.frames
    .filter((f) => f.payload?.type === "positionUpdate")
    .map((f) => f.payload.update);

test("following an operation needs a part in it; a unit-scoped row is seen by the unit and leadership", async (t) => {
  const { server, ana, bob, cy, lead, eve } = await operation(t);
  assert.equal(
    (await eve.call("position.list", { operationId: "op-1" })).error.code,
    403,
  );
  assert.equal(
    (await ana.call("position.list", { operationId: "op-9" })).error.code,
    404,
  );
  assert.equal(
    (
      await eve.call("position.share.set", {
        operationId: "op-1",
        enabled: true,
      })
    ).error.code,
    403,
  );

  await ana.request("position.share.set", {
    operationId: "op-1",
    enabled: true,
    scope: "unit",
  });
  const bad = await ana.call("position.report", {
    operationId: "op-1",
    observation: { ...observation, frameId: "moon" },
  });
  assert.deepEqual(bad.error, {
    code: 400,
    message: "observation.frameId: not a frame id: moon",
  });
  assert.equal(
    (
      await ana.call("position.report", {
        operationId: "op-1",
        observation: { x: 1 },
      })
    ).error.code,
    400,
  );
  await ana.request("position.report", { operationId: "op-1", observation });

  const { frame } = await bob.next((f) => f.payload?.type === "positionUpdate");
  assert.equal(frame.stream, "position");
  const { row } = frame.payload.update;
  assert.deepEqual(
    { ...row, receivedAt: typeof row.receivedAt },
    {
      accountId: "acc-ana",
      operationId: "op-1",
      unitId: "unit-1",
      callsign: "Echo",
      state: "live",
      receivedAt: "number",
      observation,
    },
  );
  await lead.next((f) => f.payload?.type === "positionUpdate");
  const listed = await cy.request("position.list", { operationId: "op-1" });
  assert.deepEqual(listed.rows, []);
  assert.deepEqual(listed.status, {
    operationId: "op-1",
    enabled: false,
    paused: false,
    scope: "operation",
  });
  assert.equal(typeof listed.serverNowMs, "number");
  assert.deepEqual(
    (await lead.request("position.list", { operationId: "op-1" })).rows.map(
      (r) => r.accountId,
    ),
    ["acc-ana"],
  );
  assert.deepEqual(updates(cy), []);
  assert.deepEqual(updates(eve), []);

  // A resume replays a row only to those who were told of it.
  const resume = async (client) => {
    client.close();
    await client.untilClosed();
    const again = await TestClient.open(server.wsUrl);
    t.after(() => again.close());
    const session = client.welcome.payload.session.id;
    await again.hello({
      auth: client.token,
      resume: { session, cursors: [{ stream: "position", seq: 0 }] },
    });
    await again.call("server.info");
    return again;
  };
  assert.deepEqual(updates(await resume(cy)), []);
  const bobAgain = await resume(bob);
  assert.deepEqual(
    updates(bobAgain).map((u) => u.row.accountId),
    ["acc-ana"],
  );

  // Leaving the operation withdraws access.
  await lead.request("ops.participation.remove", {
    operationId: "op-1",
    accountId: "acc-bob",
  });
  assert.equal(
    (await bobAgain.call("position.list", { operationId: "op-1" })).error.code,
    403,
  );
});

test("a row turns paused, goes away when sharing stops, and turns disconnected when its member is gone", async (t) => {
  const { ana, cy } = await operation(t);
  await ana.request("position.share.set", {
    operationId: "op-1",
    enabled: true,
  });
  await ana.request("position.report", { operationId: "op-1", observation });
  await ana.request("position.share.set", {
    operationId: "op-1",
    enabled: true,
    paused: true,
  });
  assert.equal(
    (await ana.call("position.report", { operationId: "op-1", observation }))
      .error.code,
    409,
  );
  await ana.request("position.share.set", {
    operationId: "op-1",
    enabled: false,
  });
  await cy.next((f) => f.payload?.update?.kind === "remove");
  assert.deepEqual(
    updates(cy).map((u) => [u.kind, u.row?.state ?? u.accountId]),
    [
      ["upsert", "live"],
      ["upsert", "paused"],
      ["remove", "acc-ana"],
    ],
  );

  await ana.request("position.share.set", {
    operationId: "op-1",
    enabled: true,
  });
  await ana.request("position.report", { operationId: "op-1", observation });
  ana.close();
  await cy.next((f) => f.payload?.update?.row?.state === "disconnected");
  const [row] = (await cy.request("position.list", { operationId: "op-1" }))
    .rows;
  assert.equal(row.state, "disconnected");
});
