// Analytics: a report for a period, the policy (written only with manage
// rights), snapshots in the trend, and the purge that clears them.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("reports, policy, trend and purge follow the member's rights", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.seed({
    roles: [
      {
        id: "role-admin",
        name: "Admin",
        color: "",
        position: 0,
        capabilities: ["administrator"],
      },
      {
        id: "role-lead",
        name: "Lead",
        color: "",
        position: 1,
        capabilities: ["manageOperations"],
      },
      {
        id: "role-member",
        name: "Member",
        color: "",
        position: 2,
        capabilities: [],
      },
    ],
  });
  server.addAccount({
    username: "ada",
    password: "correct horse",
    roleIds: ["role-admin"],
  });
  server.addAccount({
    username: "lee",
    password: "correct horse",
    roleIds: ["role-lead"],
  });
  server.addAccount({ username: "bea", password: "correct horse" });
  const [ada, lee, bea] = await Promise.all(
    ["ada", "lee", "bea"].map((u) => signedIn(server, u)),
  );
  t.after(() => [ada, lee, bea].forEach((c) => c.close()));
  const period = { from: "2026-01-01T00:00:00Z", to: "2026-12-31T23:59:59Z" };

  await assert.rejects(bea.request("analytics.report", period), { code: 403 });
  const report = await lee.request("analytics.report", period);
  assert.ok(
    report.metrics.every(
      (m) => typeof m.key === "string" && "value" in m && m.definition.key,
    ),
  );
  await assert.rejects(lee.request("analytics.policy.set", { minCohort: 3 }), {
    code: 403,
  });
  await assert.rejects(ada.request("analytics.policy.set", { minCohort: 0 }), {
    code: 400,
  });
  const policy = await ada.request("analytics.policy.set", {
    ...(await lee.request("analytics.policy.get")),
    minCohort: 3,
  });
  assert.deepEqual([policy.minCohort, policy.revision], [3, 1]);

  await ada.request("analytics.snapshot", period);
  assert.equal(
    (await lee.request("analytics.trend", { limit: 24 })).points.length,
    1,
  );
  await ada.request("analytics.purge");
  assert.deepEqual(
    (await ada.request("analytics.trend", { limit: 24 })).points,
    [],
  );
});
