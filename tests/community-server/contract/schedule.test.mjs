// The schedule: its own seq and "scheduleEvent", weekly series laid out in
// their zone's wall time, near occurrences turned into operations, blackouts,
// the waitlist and the staffing projection.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

test("a weekly series keeps its wall time in its zone, and its near occurrence is staffed", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.seed({ ops: { seq: 3, operations: [] } });
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const before = await ana.request("schedule.snapshot", null);
  assert.equal(before.seq, 0);

  // Two Mondays either side of the change to summer time in Berlin.
  const series = await ana.request("schedule.series.create", {
    name: "Patrol",
    kind: "patrol",
    tz: "Europe/Berlin",
    freq: "weekly",
    interval: 1,
    byWeekday: [1],
    startLocal: "2026-03-23T20:00",
    durationMinutes: 90,
    count: 2,
    capacity: 1,
    reminderMinutes: [60],
  });
  const { frame } = await ana.next((f) => f.payload?.type === "scheduleEvent");
  assert.deepEqual(
    [frame.stream, frame.payload.event.seq, frame.payload.event.op.type],
    ["schedule", 1, "upsertSeries"],
  );
  const snapshot = await ana.request("schedule.snapshot", null);
  assert.deepEqual(
    snapshot.occurrences
      .filter((o) => o.seriesId === series.id)
      .map((o) => o.scheduledAt),
    ["2026-03-23T19:00:00.000Z", "2026-03-30T18:00:00.000Z"],
  );
  assert.equal(snapshot.seq, 3);

  // One starting soon becomes an operation at once.
  const soon = new Date(Date.now() + 2 * 86_400_000).toISOString().slice(0, 10);
  const near = await ana.request("schedule.series.create", {
    name: "Soon",
    tz: "UTC",
    freq: "once",
    startLocal: `${soon}T20:00`,
    capacity: 1,
  });
  const occurrence = (
    await ana.request("schedule.snapshot", null)
  ).occurrences.find((o) => o.seriesId === near.id);
  assert.equal(occurrence.status, "materialized");
  const operation = server
    .opsSnapshot()
    .operations.find((o) => o.id === occurrence.operationId);
  assert.equal(operation.scheduledAt, occurrence.scheduledAt);

  await ana.request("schedule.blackout.upsert", {
    name: "Patch day",
    startsAt: `${soon}T00:00:00Z`,
    endsAt: `${soon}T23:59:00Z`,
    reason: "",
  });
  server.pushOps({
    type: "upsertParticipation",
    participation: {
      operationId: operation.id,
      accountId: "someone",
      rsvp: "yes",
      revision: 1,
    },
  });
  const projection = await ana.request("schedule.staffing", {
    operationId: operation.id,
  });
  assert.deepEqual(
    [projection.confirmed, projection.capacity, projection.fillRisk],
    [1, 1, "ok"],
  );
  assert.deepEqual(
    projection.conflicts.map((c) => [c.kind, c.otherName]),
    [["blackout", "Patch day"]],
  );
  const entry = await ana.request("schedule.waitlist.join", {
    operationId: operation.id,
  });
  assert.equal(entry.position, 1);

  await ana.request("schedule.series.remove", { id: series.id });
  const after = await ana.request("schedule.snapshot", null);
  assert.equal(
    after.occurrences.some((o) => o.seriesId === series.id),
    false,
  );
});
