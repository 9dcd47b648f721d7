// Debriefs: the timeline read from the snapshot in phases and pages, the
// history cap, annotations with their rights and versions, and an export
// whose hash depends only on its content.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

const OPS = {
  operations: [
    {
      status: "completed",
      startedAt: "2026-03-02T19:00:00Z",
      completedAt: "2026-03-02T21:00:00Z",
    },
  ],
  participations: [
    {
      accountId: "acc-1",
      joinedAt: "2026-03-01T10:00:00Z",
      checkedInAt: "2026-03-02T18:50:00Z",
    },
    { accountId: "acc-2", joinedAt: "2026-03-01T11:00:00Z", rsvp: "yes" },
  ],
  orders: [{ issuedAt: "2026-03-02T19:10:00Z", receipts: [] }],
  requests: [{ createdAt: "2026-03-02T21:30:00Z" }],
  lifecycle: [],
};

test("the timeline comes in phases and pages, and says when the cap cut it short", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-1",
  });
  server.seed({ ops: OPS });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const all = await ana.request("debrief.timeline", {
    operationId: "op-1",
    after: 0,
    limit: 100,
  });
  assert.deepEqual(
    all.entries.map((e) => [e.kind, e.phase]),
    [
      ["roster", "pre"],
      ["roster", "pre"],
      ["checkin", "pre"],
      ["order", "live"],
      ["request", "post"],
    ],
  );
  const page = await ana.request("debrief.timeline", {
    operationId: "op-1",
    after: 0,
    limit: 2,
  });
  assert.equal(page.exhausted, false);
  const rest = await ana.request("debrief.timeline", {
    operationId: "op-1",
    after: page.nextAfter,
    limit: 2,
    kinds: ["order", "request"],
  });
  assert.deepEqual(
    rest.entries.map((e) => e.kind),
    ["order", "request"],
  );
  const summary = await ana.request("debrief.summary", { operationId: "op-1" });
  assert.deepEqual([summary.checkedIn, summary.noShows], [1, ["acc-2"]]);

  server.seed({ debriefCap: 3 });
  const capped = await ana.request("debrief.timeline", { operationId: "op-1" });
  assert.equal(capped.truncated, true);
  assert.equal(capped.scanned, 3);
});

test("annotations keep versions and rights; exports leave private notes out and hash their content", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-1",
  });
  server.addAccount({
    username: "bea",
    password: "correct horse",
    id: "acc-2",
  });
  server.seed({
    ops: {
      ...OPS,
      operations: [{ ...OPS.operations[0], commanderId: "acc-1" }],
    },
  });
  const ana = await signedIn(server);
  const bea = await signedIn(server, "bea");
  t.after(() => ana.close());
  t.after(() => bea.close());

  const action = await ana.request("debrief.annotation.set", {
    operationId: "op-1",
    kind: "action",
    title: "Fuel",
    assigneeId: "acc-2",
  });
  assert.equal(action.status, "open");
  const done = await bea.request("debrief.annotation.set", {
    operationId: "op-1",
    ...action,
    status: "done",
  });
  assert.deepEqual(
    [done.revision, done.authorId, done.history.length],
    [2, "acc-1", 2],
  );
  await assert.rejects(
    bea.request("debrief.annotation.remove", {
      operationId: "op-1",
      id: action.id,
    }),
    { code: 403 },
  );
  await ana.request("debrief.annotation.set", {
    operationId: "op-1",
    kind: "note",
    title: "Secret",
    visibility: "private",
  });
  assert.equal(
    (await bea.request("debrief.annotations", { operationId: "op-1" })).length,
    1,
  );

  const one = await ana.request("debrief.export", {
    operationId: "op-1",
    audience: "org",
  });
  const two = await ana.request("debrief.export", {
    operationId: "op-1",
    audience: "org",
  });
  assert.equal(one.annotations.length, 1);
  assert.equal(one.redactions[0].key, "dbf.export.redacted.private");
  assert.equal(one.contentHash, two.contentHash);
  await assert.rejects(
    bea.request("debrief.export", { operationId: "op-1", audience: "public" }),
    { code: 403 },
  );
});
