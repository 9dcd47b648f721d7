import { describe, expect, it } from "vitest";
import { emptySnapshot } from "../ops/snapshot";
import type { RequestHooks } from "../server/domain";
import {
  type CalendarEntry,
  calendarEntries,
  coveredDays,
  monthDays,
  parseReminders,
  placeEntries,
} from "./calendar";
import { ScheduleClient } from "./client";
import { reduceSchedule } from "./reducer";
import { type ScheduleSnapshot, emptySchedule } from "./snapshot";
import { wallToIso } from "./zones";

const schedule = (o: Partial<ScheduleSnapshot> = {}): ScheduleSnapshot => ({
  ...emptySchedule(),
  seq: 5,
  ...o,
});
const series = (o: Record<string, unknown> = {}) =>
  ({
    id: "s1",
    name: "Weekly patrol",
    kind: "patrol",
    tz: "Europe/Berlin",
    durationMinutes: 90,
    status: "active",
    revision: 1,
    ...o,
  }) as never;
const occurrence = (o: Record<string, unknown> = {}) =>
  ({
    id: "o1",
    seriesId: "s1",
    operationId: "",
    scheduledAt: "2026-03-04T19:00:00Z",
    endsAt: "2026-03-04T20:30:00Z",
    status: "planned",
    revision: 1,
    ...o,
  }) as never;
const operation = (o: Record<string, unknown> = {}) =>
  ({
    id: "op1",
    name: "Op",
    kind: "mining",
    status: "published",
    scheduledAt: "2026-03-04T18:00:00Z",
    commanderId: "",
    ...o,
  }) as never;
const entry = (o: Partial<CalendarEntry>) =>
  ({
    id: "e",
    kind: "blackout",
    title: "",
    startsAt: "",
    endsAt: "",
    ...o,
  }) as CalendarEntry;

function client(answers: ScheduleSnapshot[]) {
  let loads = 0;
  const hooks = {
    request: async () => answers[Math.min(loads++, answers.length - 1)],
    isOnline: () => true,
    emit: () => {},
    selfId: () => "me",
  } as unknown as RequestHooks;
  return { c: new ScheduleClient(hooks), loads: () => loads };
}

describe("the schedule", () => {
  it("applies the next seq, reloads on a gap, and ignores old events", async () => {
    const { c, loads } = client([schedule(), schedule({ seq: 9 })]);
    await c.load();
    c.onEvent({
      seq: 6,
      op: { type: "upsertBlackout", blackout: { id: "b1", revision: 1 } },
    });
    c.onEvent({ seq: 6, op: { type: "removeBlackout", id: "b1" } });
    c.onEvent({ seq: 7, op: { type: "somethingNew" } });
    expect([c.data.seq, c.data.blackouts.length, loads()]).toEqual([7, 1, 1]);
    c.onEvent({ seq: 9, op: { type: "removeBlackout", id: "b1" } });
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect([loads(), c.data.seq, c.data.blackouts.length]).toEqual([2, 9, 0]);
  });

  it("removing a series takes its occurrences off the calendar", () => {
    const s = schedule({
      series: [series()],
      occurrences: [occurrence(), occurrence({ id: "o2", seriesId: "other" })],
    });
    const next = reduceSchedule(s, {
      seq: 6,
      op: { type: "removeSeries", id: "s1" },
    });
    expect(next.occurrences.map((o) => o.id)).toEqual(["o2"]);
    expect(
      calendarEntries(emptySnapshot(), next, { selfId: "me", manager: true }),
    ).toEqual([]);
  });

  it("keeps the last 200 reminders and never repeats one", () => {
    let s = schedule();
    for (let i = 1; i <= 201; i++)
      s = reduceSchedule(s, {
        seq: 5 + i,
        op: { type: "reminderDue", record: { id: `r${i}` } },
      });
    expect(s.reminders.length).toBe(200);
    expect([s.reminders[0]!.id, s.reminders.at(-1)!.id]).toEqual([
      "r2",
      "r201",
    ]);
    s = reduceSchedule(s, {
      seq: 300,
      op: { type: "reminderDue", record: { id: "r50", again: true } },
    });
    expect([s.reminders.length, s.reminders.at(-1)]).toEqual([
      200,
      { id: "r50", again: true },
    ]);
  });

  it.each([
    ["2027-02-10", 35, "2027-02-01", "2027-03-07"],
    ["2026-03-15", 42, "2026-02-23", "2026-04-05"],
    ["2026-02-01", 35, "2026-01-26", "2026-03-01"],
  ])("the month of %s shows %i days", (cursor, count, first, last) => {
    const days = monthDays(cursor);
    expect([days.length, days[0], days.at(-1)]).toEqual([count, first, last]);
  });

  it("an operation without an occurrence or series lasts 120 minutes; from a series, its duration", () => {
    const ops = emptySnapshot();
    ops.operations = [
      operation(),
      operation({ id: "op2", scheduledAt: "2026-03-04T19:00:00Z" }),
    ];
    const s = schedule({
      series: [series()],
      occurrences: [occurrence({ operationId: "op2", endsAt: "" })],
    });
    const [a, b] = calendarEntries(ops, s, { selfId: "me", manager: false });
    expect([a!.endsAt, b!.endsAt, b!.sourceTz]).toEqual([
      "2026-03-04T20:00:00.000Z",
      "2026-03-04T20:30:00.000Z",
      "Europe/Berlin",
    ]);
  });

  it("places multi-day entries on each day in the viewer's zone, stopping after 62 days", () => {
    const blackout = entry({
      startsAt: "2026-03-10T08:00:00Z",
      endsAt: "2026-03-13T00:00:00Z",
    });
    expect(coveredDays(blackout, "UTC")).toEqual([
      "2026-03-10",
      "2026-03-11",
      "2026-03-12",
    ]);
    // The same end is 13:00 in Tokyo, so the 13th is covered there.
    expect(coveredDays(blackout, "Asia/Tokyo")).toEqual([
      "2026-03-10",
      "2026-03-11",
      "2026-03-12",
      "2026-03-13",
    ]);
    const long = entry({
      startsAt: "2026-01-01T10:00:00Z",
      endsAt: "2026-12-31T10:00:00Z",
    });
    const days = coveredDays(long, "UTC");
    expect([days.length, days.at(-1)]).toEqual([62, "2026-03-03"]);
    const grid = placeEntries([blackout], monthDays("2026-03-01"), "UTC");
    expect(
      [...grid].filter(([, list]) => list.length > 0).map(([d]) => d),
    ).toEqual(["2026-03-10", "2026-03-11", "2026-03-12"]);
  });

  it("never shows archived or aborted operations, and drafts only to managers", () => {
    const ops = emptySnapshot();
    ops.operations = [
      "draft",
      "published",
      "archived",
      "aborted",
      "cancelled",
    ].map((status) => operation({ id: status, status }));
    const ids = (manager: boolean) =>
      calendarEntries(ops, schedule(), { selfId: "me", manager }).map(
        (e) => e.operationId,
      );
    expect(ids(false)).toEqual(["cancelled", "published"]);
    expect(ids(true)).toEqual(["cancelled", "draft", "published"]);
  });

  it("keeps only finite reminder minutes above 0", () => {
    expect(parseReminders("60, word, -5, 1440")).toEqual([60, 1440]);
    expect(parseReminders("60, word, −5, 1440")).toEqual([60, 1440]);
  });

  it("reads a wall time in the series' zone across daylight saving", () => {
    expect(wallToIso("2026-03-28T20:00", "Europe/Berlin")).toBe(
      "2026-03-28T19:00:00.000Z",
    );
    expect(wallToIso("2026-03-30T20:00", "Europe/Berlin")).toBe(
      "2026-03-30T18:00:00.000Z",
    );
  });
});
