import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../../i18n/catalogues";
import { Translator } from "../../i18n/translator";
import { defaultCountdown, normalizeSnapshot } from "../model";
import type { BoardCountdown, TacticalSnapshot } from "../model";
import {
  advanceButton,
  advisories,
  canAddTimer,
  durationOf,
  formatRemaining,
  freshness,
  groupObjectives,
  groupingApplies,
  remainingMs,
  routeEtaSeconds,
  sortTimers,
  statusStrip,
  tally,
  type Timer,
} from "./rules";

const NOW = Date.parse("2026-01-01T12:00:00Z");
const { t } = new Translator(CATALOGUES, {
  systemLanguages: () => ["en"],
  now: () => NOW,
});
const board = (extra: Record<string, unknown> = {}): TacticalSnapshot =>
  normalizeSnapshot({
    boardId: "b1",
    seq: 1,
    board: { id: "b1", name: "Op", revision: 1, ...extra },
  })!;
const at = (ms: number) => new Date(NOW + ms).toISOString();
const timer = (id: string, status: string, ms = 0): Timer => ({
  ...defaultCountdown(),
  id,
  status: status as BoardCountdown["status"],
  endsAt: status === "running" ? at(ms) : "",
  pausedRemainingMs: status === "paused" ? ms : 0,
  label: id,
});

describe("countdowns", () => {
  it.each([
    [0, "0:00"],
    [59_999, "0:59"],
    [3_600_000, "1:00:00"],
    [3_661_500, "1:01:01"],
    [-5000, "0:00"],
  ])("%i ms reads %s", (ms, text) => expect(formatRemaining(ms)).toBe(text));

  it("runs to endsAt, holds while paused, and reads 0 past the end or unreadable", () => {
    const c = defaultCountdown();
    expect(
      remainingMs({ ...c, status: "running", endsAt: at(90_000) }, NOW),
    ).toBe(90_000);
    expect(
      remainingMs({ ...c, status: "running", endsAt: at(-1000) }, NOW),
    ).toBe(0);
    expect(remainingMs({ ...c, status: "running", endsAt: "soon" }, NOW)).toBe(
      0,
    );
    expect(
      remainingMs({ ...c, status: "paused", pausedRemainingMs: 4000 }, NOW),
    ).toBe(4000);
    expect(
      remainingMs({ ...c, status: "completed", endsAt: at(9000) }, NOW),
    ).toBe(0);
  });

  it.each([
    ["", 60_000],
    ["0", 60_000],
    ["5", 300_000],
    ["1a0", 600_000],
  ])("minutes field %j starts %i ms", (text, ms) =>
    expect(durationOf(text)).toBe(ms),
  );

  it("allows five timers and no sixth", () => {
    const five = ["a", "b", "c", "d", "e"].map((id) => timer(id, "completed"));
    expect(canAddTimer(five.slice(0, 4))).toBe(true);
    expect(canAddTimer(five)).toBe(false);
  });

  it("lists running timers soonest first, then paused, then the rest by id", () => {
    const list = [
      timer("t5", "completed"),
      timer("t4", "paused", 1000),
      timer("t3", "running", 90_000),
      timer("t1", "cancelled"),
      timer("t2", "running", 30_000),
    ];
    expect(sortTimers(list, NOW).map((t) => t.id)).toEqual([
      "t2",
      "t3",
      "t4",
      "t1",
      "t5",
    ]);
  });
});

describe("ready-check tally", () => {
  it("counts roster members only, each by their first answer", () => {
    const check = {
      ...board().board.readyCheck,
      id: "rc1",
      status: "running" as const,
      roster: ["u1", "u2", "u3", "u4"].map((userId) => ({ userId })),
    };
    const answer = (userId: string, response: string) => ({
      readyCheckId: "rc1",
      userId,
      response,
    });
    const t = tally(check, [
      answer("u1", "ready"),
      answer("stranger", "ready"),
      answer("u2", "afk"),
      answer("u1", "not_ready"),
      answer("u3", "ready"),
    ]);
    expect([t.responded, t.total, t.pending]).toEqual([3, 4, 1]);
    expect(t.counts).toEqual({ ready: 2, afk: 1 });
    expect(t.answers.get("u1")).toBe("ready");
    expect(tally({ ...check, roster: [] }, []).fraction).toBe(0);
  });
});

describe("phase", () => {
  it("advances with the advisories noted, and stops at debrief", () => {
    const s = board({
      phase: "briefing",
      readyCheck: { status: "running", roster: [] },
    });
    s.objectives.push(
      { id: "obj-1", revision: 1, status: "active" },
      { id: "obj-2", revision: 1, status: "failed" },
    );
    const notes = advisories(s, t);
    expect(notes).toEqual([
      "Ready check still running",
      "1 objective incomplete",
    ]);
    expect(advanceButton("briefing", notes, t)).toEqual({
      text: "Advance ▸ Forming Up",
      title:
        "Advance to Forming Up — note: Ready check still running; 1 objective incomplete",
      next: "formingUp",
    });
    expect(advanceButton("debrief", [], t)).toEqual({
      text: "Final phase",
      title: "Mission is at the final phase (Debrief)",
      next: null,
    });
  });
});

describe("objective groups", () => {
  it("puts an objective under the wing of its unit, and skips headings for one group", () => {
    const s = board();
    s.wings.push(
      {
        id: "w1",
        revision: 1,
        name: "Wolf",
        color: "#f87171",
        memberIds: ["unit-1"],
      },
      { id: "w2", revision: 1, name: "Hawk", color: "#22d3ee", memberIds: [] },
    );
    const obj = (id: string, extra: Record<string, unknown>) => ({
      id,
      revision: 1,
      priority: 3,
      ...extra,
    });
    const groups = groupObjectives(
      [
        obj("obj-a", { assignedUnitId: "unit-1" }),
        obj("obj-b", { assignedWingId: "w2" }),
        obj("obj-c", { assignedUnitId: "unit-9" }),
        obj("obj-d", {}),
      ],
      s.wings,
      t,
    );
    expect(groups.map((g) => [g.name, g.items.map((o) => o.id)])).toEqual([
      ["Wolf", ["obj-a"]],
      ["Hawk", ["obj-b"]],
      ["Standalone units", ["obj-c"]],
      ["Unassigned", ["obj-d"]],
    ]);
    expect(groupingApplies(s.wings, groups)).toBe(true);
    expect(groupingApplies(s.wings, groups.slice(0, 1))).toBe(false);
  });
});

describe("freshness", () => {
  it.each([
    [15, "live"],
    [15.01, "delayed"],
    [45, "delayed"],
    [45.01, "stale"],
    [150, "stale"],
    [150.01, "offline"],
  ])("%d minutes old is %s", (minutes, band) =>
    expect(freshness(minutes * 60000)).toBe(band),
  );
  it("never reported is offline", () =>
    expect(freshness(null)).toBe("offline"));
});

describe("routes and the strip", () => {
  it("times the rest of the route from its current waypoint at 40 u/s", () => {
    const wp = (x: number, status: string) => ({ x, y: 0, status, label: "" });
    expect(
      routeEtaSeconds([
        wp(0, "complete"),
        wp(400, "current"),
        wp(1220, "pending"),
      ]),
    ).toBe(21);
    expect(routeEtaSeconds([wp(0, "pending"), wp(400, "pending")])).toBe(10);
  });

  it("is hidden on an empty board and colours units by their worst state", () => {
    expect(statusStrip(board(), NOW, t)).toEqual([]);
    const s = board();
    s.units.push(
      {
        id: "unit-1",
        revision: 1,
        callsign: "A",
        x: 0,
        y: 0,
        role: "member",
        status: "ready",
      },
      {
        id: "unit-2",
        revision: 1,
        callsign: "B",
        x: 0,
        y: 0,
        role: "member",
        status: "down",
      },
    );
    s.orders.push({ id: "ord-1", revision: 1, status: "done" });
    expect(statusStrip(s, NOW, t)).toEqual([
      { label: "Units", value: "1/2 ready · 1 down", tone: "danger" },
      { label: "Orders", value: "all done" },
    ]);
  });
});
