// Automation: a rule fires on a published document; its free action is
// performed with a notice, its gated one waits for approval; the dry run
// replays recent triggers; versions roll back.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

const action = (kind, text, extra = {}) => ({
  kind,
  target: "manageOperations",
  targets: [],
  text,
  detail: "",
  delayMinutes: 0,
  requiresApproval: false,
  ...extra,
});

test("a rule runs on a trigger, holds its gated action and is approved", async (t) => {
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

  const definition = {
    schema: "corvalen.rule/1",
    trigger: "knowledgePublished",
    conditions: [{ field: "kind", op: "in", value: "briefing, sop" }],
    actions: [
      action("notifyRole", "Read it"),
      action("requestApproval", "Mark it"),
      action("notifyMembers", "Later"),
    ],
    quotaPerHour: 60,
    maxRetries: 1,
  };
  await assert.rejects(
    ada.request("automation.rule.set", {
      id: "",
      name: "x",
      definition: { ...definition, actions: [] },
    }),
    {
      code: 400,
    },
  );
  const rule = await ada.request("automation.rule.set", {
    id: "",
    name: "Briefings",
    description: "",
    definition,
  });

  const doc = await ada.request("knowledge.set", {
    id: "",
    title: "Night",
    kind: "briefing",
    body: "",
  });
  await ada.request("knowledge.setStatus", { id: doc.id, status: "published" });
  const { frame } = await ada.next(
    (f) => f.payload?.type === "automationNotice",
  );
  assert.equal(frame.payload.text, "Read it");
  const state = await ada.request("automation.state");
  assert.equal(
    state.approvals.length,
    2,
    "the approval request and what follows it wait",
  );

  const dry = await ada.request("automation.dryRun", {
    definition,
    hours: 168,
  });
  assert.equal(dry.triggersScanned, 1);
  assert.deepEqual(
    dry.executions.map((e) => e.outcome),
    ["dryRun", "dryRun", "dryRun"],
  );
  const other = await ada.request("automation.dryRun", {
    definition: {
      ...definition,
      conditions: [{ field: "kind", op: "eq", value: "reference" }],
    },
    hours: 168,
  });
  assert.deepEqual(other.executions, []);

  await ada.request("automation.approve", {
    id: state.approvals[0].id,
    approve: true,
  });
  const log = await ada.request("automation.executions", {
    id: rule.id,
    limit: 100,
  });
  assert.deepEqual(
    log.map((e) => e.outcome),
    ["approved", "awaitingApproval", "awaitingApproval", "performed"],
  );

  await ada.request("automation.rule.set", {
    id: rule.id,
    name: "Renamed",
    description: "",
    definition,
  });
  await ada.request("automation.rule.rollback", { id: rule.id, revision: 1 });
  const versions = await ada.request("automation.rule.revisions", {
    id: rule.id,
  });
  assert.deepEqual(
    versions.map((v) => [v.revision, v.name]),
    [
      [1, "Briefings"],
      [2, "Renamed"],
      [3, "Briefings"],
    ],
  );
});
