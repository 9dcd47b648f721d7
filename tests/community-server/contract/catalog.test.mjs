// The reference catalogue: member reads, the manager-only administration,
// and sync runs that finish on their own without any outside traffic.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

const start = (t) =>
  startCommunityServer({ cleanup: (close) => t.after(close) });

async function admin(server) {
  server.addAccount({
    username: "root",
    password: "correct horse",
    roleIds: ["role-admin"],
  });
  return signedIn(server, "root");
}

test("members search by name or maker within kinds, and read an entity with its prices", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());

  const patches = await ana.request("catalog.patches");
  assert.ok(patches.some((p) => p.isDefault && p.promotedSnapshotId));
  const drake = await ana.request("catalog.search", {
    query: "drake",
    kinds: ["ship"],
    limit: 1,
  });
  assert.equal(drake.total, 2);
  assert.equal(drake.hits.length, 1);
  assert.deepEqual(Object.keys(drake.hits[0]).sort(), [
    "id",
    "kind",
    "manufacturer",
    "name",
    "openConflicts",
    "summary",
  ]);

  const laranite = await ana.request("catalog.get", { id: "ent-laranite" });
  assert.equal(laranite.kind, "commodity");
  assert.ok(Array.isArray(laranite.provenance));
  const prices = await ana.request("catalog.prices", {
    entityId: "ent-laranite",
    patch: "",
  });
  assert.deepEqual(
    prices.rows.map((r) => [r.kind, r.price]),
    [
      ["buy", 27.5],
      ["sell", 31.25],
      ["sell", 30],
    ],
  );
  assert.deepEqual(await ana.call("catalog.get", { id: "ent-nothing" }), {
    error: { code: 404, message: "entity not found" },
  });
  assert.equal(
    (await ana.call("catalog.snapshots", { patch: "4.1" })).error.code,
    403,
  );
});

test("a sync run reports running once, then succeeds with a candidate and a catalogSync event", async (t) => {
  const server = await start(t);
  const root = await admin(server);
  t.after(() => root.close());

  const secret = await root.request("catalog.providerSecret", {
    providerId: "uex",
  });
  assert.deepEqual(Object.keys(secret).sort(), ["configured", "hint"]);

  const run = await root.request("catalog.sync", {
    providerId: "scwiki",
    patch: "4.1",
    kinds: [],
    dryRun: false,
  });
  assert.equal(run.state, "running");
  assert.equal(
    (await root.call("catalog.sync", { providerId: "scwiki" })).error.code,
    400,
  );
  const first = await root.request("catalog.syncRuns", {
    providerId: "",
    limit: 20,
  });
  assert.equal(first.runs[0].state, "running");
  assert.equal(first.httpEnabled, true);
  const from = root.frames.length;
  const second = await root.request("catalog.syncRuns", {
    providerId: "",
    limit: 20,
  });
  assert.equal(second.runs[0].state, "succeeded");
  const { frame } = await root.next(
    (f) => f.kind === "event" && f.payload?.type === "catalogSync",
    { from },
  );
  assert.equal(frame.payload.snapshotId, second.runs[0].snapshotId);

  const snapshots = await root.request("catalog.snapshots", { patch: "4.1" });
  const candidate = snapshots.find((s) => s.id === second.runs[0].snapshotId);
  assert.equal(candidate.state, "candidate");
  await root.request("catalog.promote", { id: candidate.id });
  const after = await root.request("catalog.snapshots", { patch: "4.1" });
  assert.deepEqual(
    after.filter((s) => s.state === "promoted").map((s) => s.id),
    [candidate.id],
  );
});

test("import validates a bundle, refuses text that is not JSON, and the conflict resolves", async (t) => {
  const server = await start(t);
  const root = await admin(server);
  t.after(() => root.close());

  const bundle = JSON.stringify({
    patch: "4.1",
    providerId: "manual",
    entities: [
      { name: "Nomad", kind: "ship", manufacturer: "Consolidated Outland" },
    ],
  });
  const valid = await root.request("catalog.validate", { bundle });
  assert.deepEqual(valid.perKind, { ship: 1 });
  assert.equal(
    (await root.call("catalog.validate", { bundle: "{" })).error.message,
    "the bundle is not valid JSON",
  );
  const report = await root.request("catalog.import", {
    bundle,
    promote: false,
  });
  assert.equal(report.created, 1);
  assert.equal(report.snapshot.state, "candidate");

  const [conflict] = await root.request("catalog.conflicts", {
    patch: "4.1",
    state: "open",
    limit: 200,
  });
  await root.request("catalog.resolveConflict", {
    id: conflict.id,
    choice: "keep",
  });
  assert.deepEqual(
    await root.request("catalog.conflicts", {
      patch: "4.1",
      state: "open",
      limit: 200,
    }),
    [],
  );
});

test("a seeded run held running stays so on every read until seeded finished", async (t) => {
  const server = await start(t);
  const root = await admin(server);
  t.after(() => root.close());
  const run = {
    id: "run-1",
    state: "running",
    providerId: "uex",
    dryRun: false,
    reads: 0,
    log: [],
  };
  server.seed({ catalog: { runs: [{ ...run, held: true }] } });
  for (let i = 0; i < 3; i += 1) {
    const { runs } = await root.request("catalog.syncRuns", {
      providerId: "",
      limit: 20,
    });
    assert.deepEqual(
      runs.map((r) => [r.id, r.state, "held" in r]),
      [["run-1", "running", false]],
    );
  }
  server.seed({ catalog: { runs: [{ ...run, state: "succeeded" }] } });
  const { runs } = await root.request("catalog.syncRuns", {
    providerId: "",
    limit: 20,
  });
  assert.equal(runs[0].state, "succeeded");
});
