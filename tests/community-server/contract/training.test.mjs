// Training: a manager writes a track; a member enrols and marks steps; the
// endorsement queue holds them until endorsed; the last endorsement completes
// the track and grants its qualification into the operations snapshot.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("a track is written, enrolled, marked, endorsed and awarded", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ada",
    password: "correct horse",
    roleIds: ["role-admin"],
  });
  server.addAccount({ username: "bea", password: "correct horse" });
  const ada = await signedIn(server, "ada");
  const bea = await signedIn(server, "bea");
  t.after(() => (ada.close(), bea.close()));

  const qual = await ada.request("ops.qualification.upsert", {
    name: "Pilot",
    category: "flight",
  });
  assert.match(qual.id, /^qual_[0-9a-f-]{36}$/);
  await assert.rejects(
    bea.request("training.track.set", { name: "x", steps: [{ title: "a" }] }),
    { code: 403 },
  );
  const track = await ada.request("training.track.set", {
    id: "",
    name: "Pilot basics",
    awardsQualificationId: qual.id,
    steps: [{ title: "Solo", evidenceRequired: true }, { title: "Landing" }],
  });
  const [solo, landing] = track.steps.map((s) => s.id);

  await bea.request("training.enroll", { trackId: track.id });
  await assert.rejects(
    bea.request("training.step.mark", {
      trackId: track.id,
      stepId: solo,
      evidence: " ",
    }),
    {
      code: 400,
    },
  );
  await bea.request("training.step.mark", {
    trackId: track.id,
    stepId: solo,
    evidence: "video",
  });
  await bea.request("training.step.mark", {
    trackId: track.id,
    stepId: landing,
    evidence: "",
  });
  await bea.next((f) => f.payload?.type === "trainingChanged");
  let state = await ada.request("training.state");
  assert.deepEqual(
    state.endorsementQueue.map((q) => [q.stepId, q.evidence]),
    [
      [solo, "video"],
      [landing, ""],
    ],
  );

  await ada.request("training.step.endorse", {
    trackId: track.id,
    accountId: state.enrollments[0].accountId,
    stepId: solo,
    approve: true,
    note: "",
  });
  await ada.request("training.step.endorse", {
    trackId: track.id,
    accountId: state.enrollments[0].accountId,
    stepId: landing,
    approve: true,
    note: "clean",
  });
  state = await ada.request("training.state");
  assert.equal(state.enrollments[0].status, "completed");
  assert.deepEqual(state.endorsementQueue, []);
  const snapshot = await ada.request("ops.snapshot");
  assert.ok(
    snapshot.memberQualifications.some(
      (m) =>
        m.qualificationId === qual.id &&
        m.accountId === state.enrollments[0].accountId,
    ),
  );
  await assert.rejects(
    ada.request("ops.qualification.grant", {
      accountId: state.enrollments[0].accountId,
      qualificationId: qual.id,
    }),
    (e) => e.code === 409 && e.message.includes(qual.id),
  );
});
