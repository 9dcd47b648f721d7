// reset(): one server serves a file of tests, each starting from the store a
// fresh server has, with no fault or journal left from the test before.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("a reset server answers like a fresh one", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ada",
    password: "correct horse",
    roleIds: ["role-admin"],
  });
  const before = await signedIn(server, "ada");
  const fresh = await before.request("analytics.policy.get", null);
  await before.request("analytics.policy.set", { minCohort: 9 });
  server.seed({ knowledge: { docs: [{ id: "d1", title: "Night ops" }] } });
  server.fault("deny", {
    method: "knowledge.list",
    code: 503,
    message: "down",
  });
  before.close();

  server.reset();
  assert.deepEqual(server.received().requests, []);
  assert.equal(server.core.store.accounts.size, 0);
  server.addAccount({
    username: "ada",
    password: "correct horse",
    roleIds: ["role-admin"],
  });
  const after = await signedIn(server, "ada");
  t.after(() => after.close());
  assert.deepEqual((await after.request("knowledge.list", null)).docs, []);
  assert.deepEqual(await after.request("analytics.policy.get", null), fresh);
});
