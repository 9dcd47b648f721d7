// Knowledge: write, move, publish with acknowledgement, supersede; the
// report counts who acknowledged the published revision; changes go out as
// "knowledgeChanged".
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("a briefing is written, published, acknowledged and superseded", async (t) => {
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

  await assert.rejects(ada.request("knowledge.set", { id: "", title: " " }), {
    code: 400,
  });
  const doc = await ada.request("knowledge.set", {
    id: "",
    title: "Night ops",
    kind: "briefing",
    body: "one",
    tags: ["ops"],
    requiresAck: true,
  });
  await bea.next((f) => f.payload?.type === "knowledgeChanged");
  assert.equal(doc.status, "draft");
  // A member who is not the author may not publish.
  await assert.rejects(
    bea.request("knowledge.setStatus", { id: doc.id, status: "published" }),
    { code: 403 },
  );
  const published = await ada.request("knowledge.setStatus", {
    id: doc.id,
    status: "published",
  });
  assert.equal(published.publishedRevision, published.revision);

  const ack = await bea.request("knowledge.ack", { id: doc.id });
  assert.deepEqual([ack.docId, ack.revision], [doc.id, published.revision]);
  const report = await ada.request("knowledge.ackReport", { id: doc.id });
  assert.equal(report.acknowledged.length, 1);
  assert.equal(report.pending.length, 1);
  assert.equal(report.revision, published.revision);

  const next = await ada.request("knowledge.supersede", {
    oldId: doc.id,
    title: "Night ops v2",
    body: "two",
  });
  const { docs } = await ada.request("knowledge.list");
  assert.deepEqual(
    docs.map((d) => [d.title, d.status, d.supersedesId, d.supersededById]),
    [
      ["Night ops", "superseded", "", next.id],
      ["Night ops v2", "published", doc.id, ""],
    ],
  );
  const history = await ada.request("knowledge.revisions", { id: doc.id });
  assert.deepEqual(
    history.map((r) => r.status),
    ["draft", "published", "superseded"],
  );
});
