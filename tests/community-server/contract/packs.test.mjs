// Packs: a manifest previews with its conflicts and integrity, installs only
// with accepted conflicts, creates ordinary records, exports with a hash the
// preview accepts, and uninstalls.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("a pack previews, installs with accepted conflicts, exports and uninstalls", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ada",
    password: "correct horse",
    roleIds: ["role-admin"],
  });
  const ada = await signedIn(server, "ada");
  t.after(() => ada.close());

  await assert.rejects(ada.request("packs.preview", { manifest: "{nope" }), {
    code: 400,
  });
  const manifest = JSON.stringify({
    schema: "corvalen.pack/1",
    id: "fleet-night",
    name: "Night fleet",
    version: "1.0.0",
    publisher: "Test Wing",
    contents: {
      qualifications: [{ name: "Medic", category: "support" }],
      operations: [
        { name: "Night run", units: [{ name: "Alpha" }, { name: "Bravo" }] },
      ],
      knowledge: [{ title: "Night SOP", kind: "sop", body: "fly low" }],
      automation: [
        {
          name: "Tell leaders",
          definition: { trigger: "orderIssued", conditions: [], actions: [] },
        },
      ],
    },
  });
  const preview = await ada.request("packs.preview", { manifest });
  assert.deepEqual(preview.conflicts, [
    { key: "pack.conflict.qualification", args: { name: "Medic" } },
  ]);
  assert.equal(preview.creates.length, 6);
  await assert.rejects(
    ada.request("packs.install", { manifest, acceptConflicts: false }),
    { code: 409 },
  );
  const record = await ada.request("packs.install", {
    manifest,
    acceptConflicts: true,
  });
  assert.equal(record.status, "installed");
  const snapshot = await ada.request("ops.snapshot");
  assert.equal(
    snapshot.units.filter((u) => u.operationId === record.created[1].id).length,
    2,
  );
  assert.equal(server.core.store.automation.rules[0].status, "disabled");

  const exported = await ada.request("packs.export", {
    id: "night-2",
    name: "Night 2",
    version: "1.0.0",
    publisher: "Test Wing",
    operationIds: [record.created[1].id],
    knowledgeIds: [],
    trackIds: [],
    ruleIds: [],
  });
  assert.match(exported.integrity, /^sha256:[0-9a-f]{64}$/);
  assert.deepEqual(
    (await ada.request("packs.preview", { manifest: JSON.stringify(exported) }))
      .errors,
    [],
  );
  const tampered = {
    ...exported,
    contents: { ...exported.contents, tracks: [{ name: "x" }] },
  };
  assert.deepEqual(
    (await ada.request("packs.preview", { manifest: JSON.stringify(tampered) }))
      .errors,
    [{ key: "pack.err.integrity", args: {} }],
  );

  await ada.request("packs.uninstall", { id: record.id });
  assert.equal((await ada.request("packs.installs"))[0].status, "uninstalled");
});
