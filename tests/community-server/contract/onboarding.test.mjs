// Setup: derived and manual step states, archetype preview and apply, and
// the organisation's steps kept for managers.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("steps are marked and skipped; apply creates the archetype's records and a rehearsal", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ana",
    password: "correct horse",
    roleIds: ["role-admin"],
  });
  server.addAccount({ username: "bea", password: "correct horse" });
  const ana = await signedIn(server);
  const bea = await signedIn(server, "bea");
  t.after(() => (ana.close(), bea.close()));

  const state = await ana.request("onboarding.state", null);
  assert.deepEqual([state.orgTotal, state.meTotal], [10, 8]);
  const status = (s, id) => s.find((x) => x.id === id).status;
  assert.equal(status(state.org.steps, "identity"), "done");

  const skipped = await bea.request("onboarding.member.step", {
    step: "media",
    status: "skipped",
    note: "no mic",
  });
  assert.deepEqual(
    [
      status(skipped.me.steps, "media"),
      skipped.me.steps.find((s) => s.id === "media").note,
    ],
    ["skipped", "no mic"],
  );
  const reopened = await bea.request("onboarding.member.step", {
    step: "media",
    status: "pending",
  });
  assert.equal(status(reopened.me.steps, "media"), "pending");
  await assert.rejects(
    bea.request("onboarding.org.apply", { archetype: "fleet" }),
    { code: 403 },
  );

  const preview = await ana.request("onboarding.org.preview", {
    archetype: "fleet",
  });
  assert.equal(preview.title, "Star Citizen Fleet");
  assert.deepEqual(preview.existingQualifications, ["Medic"]);
  await ana.request("onboarding.org.apply", { archetype: "fleet" });
  await ana.next((f) => f.payload?.type === "onboardingChanged");
  const applied = await ana.request("onboarding.state", null);
  assert.equal(applied.org.archetype, "fleet");
  assert.equal(status(applied.org.steps, "structure"), "done");
  const ops = await ana.request("ops.snapshot", null);
  const rehearsal = ops.operations.find(
    (o) => o.id === applied.facts.rehearsalOperationId,
  );
  assert.equal(rehearsal.name, "Fleet rehearsal");
  assert.equal(
    ops.units.filter((u) => u.operationId === rehearsal.id).length,
    3,
  );
  await assert.rejects(
    ana.request("onboarding.org.preview", { archetype: "pirates" }),
    { code: 400 },
  );
});
