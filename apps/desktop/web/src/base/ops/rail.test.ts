import { describe, expect, it } from "vitest";
import { memoryStore } from "../env";
import {
  RAIL_COLLAPSED_KEY,
  RAIL_PINNED_KEY,
  activeOperations,
  clockEvery,
  linkedBriefings,
  railShortcuts,
  railTime,
  readRailPrefs,
  shownOperation,
  storePinned,
  userLine,
} from "./rail";
import type { CommsGroup } from "./snapshot";

const dockOp = (o: Record<string, unknown> = {}) =>
  activeOperations({
    active: [
      {
        operationId: "op-1",
        name: "Night Harvest",
        status: "live",
        startedAt: "2026-03-01T18:00:00Z",
        checks: [],
        comms: [{ name: "Alpha net" }],
        ...o,
      },
    ],
  })[0]!;

const t = (key: string, values?: Record<string, string | number>) =>
  values ? `${key}${JSON.stringify(values)}` : key;

const net = (channelId: string) =>
  ({
    id: "g",
    operationId: "op-1",
    name: "Alpha net",
    kind: "unit",
    channelId,
  }) as CommsGroup;

describe("the active-operation rail", () => {
  it("a pinned operation that is no longer active falls back to the first", () => {
    const active = activeOperations({
      active: [{ operationId: "a" }, { operationId: "b" }, { name: "no id" }],
    });
    expect(active.map((o) => o.operationId)).toEqual(["a", "b"]);
    expect(shownOperation(active, "b")?.operationId).toBe("b");
    expect(shownOperation(active, "gone")?.operationId).toBe("a");
    expect(shownOperation([], "a")).toBeNull();
    expect(activeOperations("not a snapshot")).toEqual([]);
  });

  it("stored preferences survive a store that throws, as not collapsed and not pinned", () => {
    const storage = memoryStore();
    storage.set(RAIL_COLLAPSED_KEY, "1");
    storePinned(storage, "op-2");
    expect(readRailPrefs(storage)).toEqual({ collapsed: true, pinned: "op-2" });
    storePinned(storage, null);
    expect(storage.get(RAIL_PINNED_KEY)).toBeNull();
    const broken = {
      get: () => {
        throw new Error("denied");
      },
      set: () => {
        throw new Error("denied");
      },
      remove: () => {
        throw new Error("denied");
      },
    };
    expect(readRailPrefs(broken)).toEqual({ collapsed: false, pinned: null });
    expect(() => storePinned(broken, "x")).not.toThrow();
  });

  it("ticks each second while running, every 15 s otherwise, never when fixed or in performance mode", () => {
    expect(clockEvery("live", false, false)).toBe(1000);
    expect(clockEvery("completing", false, false)).toBe(1000);
    expect(clockEvery("staging", false, false)).toBe(15_000);
    expect(clockEvery("live", true, false)).toBeNull();
    expect(clockEvery("live", false, true)).toBeNull();
  });

  it("shows the time since the start, or until a start still ahead", () => {
    const now = Date.parse("2026-03-01T19:02:03Z");
    expect(railTime(dockOp(), now)).toEqual({
      key: "dock.elapsed",
      time: "01:02:03",
    });
    const ahead = dockOp({
      status: "staging",
      scheduledAt: "2026-03-01T19:32:03Z",
    });
    expect(railTime(ahead, now)).toEqual({
      key: "dock.startsIn",
      time: "00:30:00",
    });
    expect(
      railTime(
        dockOp({ status: "staging", scheduledAt: "2026-03-01T10:00:00Z" }),
        now,
      ),
    ).toBeNull();
    expect(
      railTime(dockOp({ status: "published", scheduledAt: "soon" }), now),
    ).toBeNull();
  });

  it.each([
    [{ participating: true }, "dock.unassigned"],
    [
      {
        participating: true,
        unitName: "Alpha",
        role: "pilot",
        assetLabel: "Cutlass",
        crewStation: "turret",
        operationalState: "rtb",
      },
      "Alpha pilot · Cutlass · turret · rtb",
    ],
    [{ commanding: true }, "dock.commanding"],
    [{}, "dock.notParticipating"],
    [
      { total: 4, ready: 3 },
      'dock.notParticipating · dock.readiness{"ready":3,"total":4}',
    ],
  ])("the member's line of %j reads %s", (o, line) => {
    expect(userLine(dockOp(o), t)).toBe(line);
  });

  const ids = (
    section: string,
    o: Record<string, unknown> = {},
    groups: CommsGroup[] = [],
  ) =>
    railShortcuts(
      dockOp(o),
      { section, performance: false, briefings: 0, groups },
      t,
    ).map((s) => s.id);

  it("offers the shortcuts in order, each only when it leads somewhere", () => {
    expect(
      ids(
        "channel",
        {
          preflightBlockers: 2,
          pendingOrders: 1,
          tacticalBoardId: "b1",
          checks: [
            { key: "rsvp", applicable: false, done: false },
            { key: "checkin", applicable: true, done: false },
          ],
        },
        [net("ch-9")],
      ),
    ).toEqual([
      "preflight",
      "orders",
      "next",
      "comms",
      "tactical",
      "requests",
      "roster",
    ]);
    expect(ids("channel", {}, [net("")])).toEqual(["requests", "roster"]);
  });

  it("in the tactical section neither the tactical nor the roster shortcut shows", () => {
    expect(ids("tactical", { tacticalBoardId: "b1" })).toEqual(["requests"]);
    expect(ids("operations", { tacticalBoardId: "b1" })).toEqual([
      "tactical",
      "requests",
    ]);
  });

  it("the next step is left out when it is the orders step or on the dock", () => {
    const checks = [{ key: "orders", applicable: true, done: false }];
    expect(ids("channel", { checks })).not.toContain("next");
    expect(
      ids("dock", {
        checks: [{ key: "asset", applicable: true, done: false }],
      }),
    ).not.toContain("next");
  });

  it("the next step performs the card's action; the comms step opens its net", () => {
    const next = (checks: unknown[], groups: CommsGroup[] = []) =>
      railShortcuts(
        dockOp({ checks }),
        { section: "channel", performance: false, briefings: 0, groups },
        t,
      ).find((s) => s.id === "next")?.target;
    const checkIn = { type: "checkIn", operationId: "op-1" };
    expect(
      next([
        { key: "checkin", applicable: true, done: false, action: checkIn },
      ]),
    ).toEqual({ kind: "action", action: checkIn });
    const comms = { type: "openOperation", operationId: "op-1", tab: "comms" };
    const step = [
      { key: "comms", applicable: true, done: false, action: comms },
    ];
    expect(next(step, [net(""), net("ch-9")])).toEqual({
      kind: "channel",
      channelId: "ch-9",
    });
    expect(next(step, [net("")])).toEqual({ kind: "action", action: comms });
  });

  it("counts only published documents linked to the operation", () => {
    const doc = (status: string, kind: string, id: string) => ({
      status,
      links: [{ kind, id, label: "" }],
    });
    const knowledge = {
      docs: [
        doc("published", "operation", "op-1"),
        doc("draft", "operation", "op-1"),
        doc("published", "mission", "op-1"),
        doc("published", "operation", "op-2"),
        doc("published", "operation", "op-1"),
      ],
    };
    expect(linkedBriefings(knowledge, "op-1")).toBe(2);
    expect(linkedBriefings(null, "op-1")).toBe(0);
  });
});
