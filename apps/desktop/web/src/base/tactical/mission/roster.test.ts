import { describe, expect, it } from "vitest";
import type {
  CommsGroup,
  Operation,
  Participation,
  TacticalRequest,
} from "../../ops/snapshot";
import {
  lastReport,
  linkableOperations,
  linkedOperation,
  memberFreshness,
  memberNets,
  openRequests,
  resourceLine,
} from "./roster";

const op = (id: string, extra: Partial<Operation> = {}) =>
  ({
    id,
    name: id,
    status: "live",
    tacticalBoardId: "",
    commanderId: "me",
    ...extra,
  }) as Operation;

const member = (extra: Partial<Participation> = {}) =>
  ({
    accountId: "a",
    stateChangedAt: "",
    resourcesUpdatedAt: "",
    locationUpdatedAt: "",
    ...extra,
  }) as Participation;

describe("the board's operation", () => {
  const operations = [
    op("linked", { tacticalBoardId: "b1" }),
    op("other board", { tacticalBoardId: "b2" }),
    op("done", { status: "completed" }),
    op("gone", { status: "archived" }),
    op("called off", { status: "cancelled" }),
    op("failed", { status: "aborted" }),
    op("theirs", { commanderId: "them" }),
    op("Zulu", { status: "draft" }),
    op("alpha", { status: "staging" }),
  ];

  it("is the one naming the board; a board without an id has none", () => {
    expect(linkedOperation(operations, "b1")?.id).toBe("linked");
    expect(linkedOperation(operations, "b3")).toBeNull();
    // Every unlinked operation carries an empty board id: none of them is "linked" to it.
    expect(linkedOperation(operations, "")).toBeNull();
  });

  it("can be linked from the running, board-less operations the user manages", () => {
    const mine = (o: Operation) => o.commanderId === "me";
    expect(linkableOperations(operations, mine).map((o) => o.id)).toEqual([
      "alpha",
      "Zulu",
    ]);
  });
});

describe("the open requests", () => {
  const request = (
    id: string,
    priority: string,
    createdAt: string,
    status = "open",
  ) => ({ id, priority, createdAt, status }) as unknown as TacticalRequest;

  it("run most urgent first, then oldest, leave out closed ones and show six", () => {
    const { shown, total } = openRequests([
      request("low", "low", "2026-01-01T10:00:00Z"),
      request("normal-late", "normal", "2026-01-01T10:05:00Z"),
      request("normal-early", "normal", "2026-01-01T10:01:00Z", "in_progress"),
      request("critical", "critical", "2026-01-01T10:09:00Z"),
      request("done", "critical", "2026-01-01T09:00:00Z", "resolved"),
      request("dropped", "critical", "2026-01-01T09:00:00Z", "cancelled"),
      request("high", "high", "2026-01-01T10:08:00Z"),
      request("low-2", "low", "2026-01-01T10:02:00Z"),
      request("low-3", "low", "2026-01-01T10:03:00Z"),
    ]);
    expect(total).toBe(7);
    expect(shown.map((r) => r.id)).toEqual([
      "critical",
      "high",
      "normal-early",
      "normal-late",
      "low",
      "low-2",
    ]);
  });
});

describe("a member's report", () => {
  const NOW = Date.parse("2026-01-01T12:00:00Z");
  const ago = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();

  it.each([
    [15 * 60, "live"],
    [15 * 60 + 1, "delayed"],
    [45 * 60, "delayed"],
    [45 * 60 + 1, "stale"],
    [150 * 60, "stale"],
    [150 * 60 + 1, "offline"],
  ])("%i s old is %s", (seconds, band) => {
    expect(
      memberFreshness(member({ resourcesUpdatedAt: ago(seconds) }), NOW),
    ).toBe(band);
  });

  it("counts from the latest of state, resources and place; never reported is offline", () => {
    const p = member({
      stateChangedAt: ago(3 * 3600),
      resourcesUpdatedAt: "not a time",
      locationUpdatedAt: ago(60),
    });
    expect(lastReport(p)).toBe(ago(60));
    expect(memberFreshness(p, NOW)).toBe("live");
    expect(lastReport(member())).toBe("");
    expect(memberFreshness(member(), NOW)).toBe("offline");
  });

  it("reads resources as ammo · fuel · hull, unknown ones as ?", () => {
    expect(
      resourceLine(member({ ammoPct: 50, fuelPct: -1, hullPct: 99.6 })),
    ).toBe("50% · ? · 100%");
  });

  it("lists the nets the member is on or that are open to everyone", () => {
    const nets = [
      { id: "all", openToAll: true, memberIds: [] },
      { id: "mine", openToAll: false, memberIds: ["a", "b"] },
      { id: "theirs", openToAll: false, memberIds: ["b"] },
    ] as unknown as CommsGroup[];
    expect(memberNets(nets, "a").map((g) => g.id)).toEqual(["all", "mine"]);
  });
});
