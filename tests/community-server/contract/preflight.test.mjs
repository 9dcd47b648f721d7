// Readiness: findings with stable ids, overrides with a reason, requirements,
// what-if plans on a copy, stored runs and the crew ranking.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("an evaluation's blockers can be overridden with a reason, and a plan is judged on a copy", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-1",
    roleIds: ["role-admin"],
  });
  server.seed({
    ops: {
      operations: [{ commanderId: "" }],
      units: [{}],
      participations: [{ unitId: "" }],
    },
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());

  const first = await ana.request("preflight.evaluate", {
    operationId: "op-1",
  });
  assert.equal(first.verdict, "noGo");
  const blocker = first.findings.find((f) => f.severity === "blocker");
  assert.equal(blocker.id, "commander:missing");
  assert.equal(first.checks.logistics, "skipped");

  await assert.rejects(
    ana.request("preflight.override.set", {
      operationId: "op-1",
      findingId: blocker.id,
      reason: "  ",
    }),
    { code: 400 },
  );
  await ana.request("preflight.override.set", {
    operationId: "op-1",
    findingId: blocker.id,
    reason: "Ana leads",
  });
  const changed = await ana.next((f) => f.payload?.type === "preflightChanged");
  assert.equal(changed.frame.payload.operationId, "op-1");
  const second = await ana.request("preflight.evaluate", {
    operationId: "op-1",
  });
  assert.equal(second.verdict, "goWithOverrides");
  assert.equal(
    second.findings.find((f) => f.id === blocker.id).overrideRecord.reason,
    "Ana leads",
  );

  const plan = {
    assign: [{ accountId: "acc-1", unitId: "unit-1", role: "pilot" }],
    stations: [],
    rsvp: [],
    label: "Plan",
  };
  const whatIf = await ana.request("preflight.evaluate", {
    operationId: "op-1",
    scenario: plan,
  });
  assert.equal(whatIf.trigger, "whatIf");
  assert.ok(second.findings.some((f) => f.id === "roster:unassigned"));
  assert.ok(!whatIf.findings.some((f) => f.id === "roster:unassigned"));

  const run = await ana.request("preflight.snapshot", { operationId: "op-1" });
  assert.equal(run.version, 1);
  assert.deepEqual(
    (await ana.request("preflight.runs", { operationId: "op-1" })).map(
      (r) => r.version,
    ),
    [1],
  );
  assert.equal(
    (await ana.request("preflight.run", { operationId: "op-1", version: 1 }))
      .verdict,
    "goWithOverrides",
  );
});

test("the matcher ranks members with unknown factors as null, and requirements shape what it asks for", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-1",
    roleIds: ["role-admin"],
  });
  server.addAccount({
    username: "bea",
    password: "correct horse",
    id: "acc-2",
  });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  await ana.request("preflight.requirement.set", {
    operationId: "op-1",
    id: "",
    unitId: "",
    scope: "station",
    station: "gunner",
    qualificationId: "qual-1",
    minCount: 5,
  });
  const result = await ana.request("preflight.match", {
    operationId: "op-1",
    unitId: "",
    role: "",
    eventAssetId: "ea-1",
    station: "gunner",
    limit: 0,
  });
  assert.equal(result.considered, 2);
  assert.deepEqual(result.requiredQualifications, ["qual-1"]);
  const [top] = result.candidates;
  assert.equal(top.accountId, "acc-1");
  assert.equal(top.factors.find((f) => f.key === "availability").score, null);
  const stored = (
    await ana.request("preflight.evaluate", { operationId: "op-1" })
  ).requirements;
  assert.deepEqual(
    stored.map((r) => [r.scope, r.station, r.minCount]),
    [["station", "gunner", 0]],
  );
  assert.deepEqual(
    await ana.request("preflight.match.feedback", { accepted: true }),
    { accepted: 1, rejected: 0 },
  );
});
