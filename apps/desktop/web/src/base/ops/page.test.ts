import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../i18n/catalogues";
import { opsDe } from "../i18n/ops.de";
import { opsEn } from "../i18n/ops.en";
import {
  MAX_UNIT_DEPTH,
  memberName,
  localToUtc,
  operationKindKey,
  roomKindFor,
  roomName,
  rosterGroups,
  unitTree,
} from "./page";
import type { Participation, Unit } from "./snapshot";

const unit = (
  id: string,
  parentId = "",
  position = 0,
  extra: Partial<Unit> = {},
) =>
  ({
    id,
    operationId: "op",
    name: id,
    kind: "squadron",
    parentId,
    leaderId: "",
    supportRadius: 0,
    position,
    createdAt: "2026-01-01T00:00:00Z",
    revision: 1,
    ...extra,
  }) as Unit;

const member = (accountId: string, extra: Partial<Participation> = {}) =>
  ({
    operationId: "op",
    accountId,
    unitId: "",
    callsign: "",
    rsvp: "yes",
    checkedInAt: "",
    ...extra,
  }) as Participation;

describe("the unit tree", () => {
  it("lists parents before children, siblings by position then creation", () => {
    const units = [
      unit("b", "", 1),
      unit("a2", "a", 0, { createdAt: "2026-01-02T00:00:00Z" }),
      unit("a", "", 0),
      unit("a1", "a", 0),
    ];
    expect(unitTree(units).map((u) => `${u.unit.id}@${u.depth}`)).toEqual([
      "a@0",
      "a1@1",
      "a2@1",
      "b@0",
    ]);
  });

  it("leaves out a unit in a parent cycle, its own parent or below the depth bound", () => {
    const cycle = [
      unit("top", ""),
      unit("x", "y"),
      unit("y", "x"),
      unit("under", "x"),
      unit("self", "self"),
      unit("orphan", "gone"),
    ];
    expect(unitTree(cycle).map((u) => `${u.unit.id}@${u.depth}`)).toEqual([
      "top@0",
      "orphan@0",
    ]);
    const chain = Array.from({ length: MAX_UNIT_DEPTH + 3 }, (_, i) =>
      unit(`u${i}`, i === 0 ? "" : `u${i - 1}`),
    );
    const tree = unitTree(chain);
    expect(tree).toHaveLength(MAX_UNIT_DEPTH + 1);
    expect(Math.max(...tree.map((u) => u.depth))).toBe(MAX_UNIT_DEPTH);
  });

  it("a member of a unit left out reads as unassigned", () => {
    const units = [unit("x", "y"), unit("y", "x")];
    const groups = rosterGroups(units, [member("amy", { unitId: "x" })]);
    expect(groups.map((g) => [g.unit?.id ?? null, g.members.length])).toEqual([
      [null, 1],
    ]);
  });
});

describe("roster groups", () => {
  it("a member of a deleted unit is unassigned; the leader comes first; rsvp no is not counted", () => {
    const units = [unit("alpha", "", 0, { leaderId: "zed" })];
    const groups = rosterGroups(units, [
      member("amy", {
        unitId: "alpha",
        callsign: "Amber",
        checkedInAt: "2026-01-01T00:00:00Z",
      }),
      member("zed", { unitId: "alpha", callsign: "Zulu" }),
      member("bob", { unitId: "alpha", rsvp: "no" }),
      member("gone", { unitId: "deleted-unit" }),
    ]);
    expect(groups.map((g) => g.unit?.id ?? "unassigned")).toEqual([
      "alpha",
      "unassigned",
    ]);
    expect(groups[0]!.members.map((m) => m.accountId)).toEqual([
      "zed",
      "amy",
      "bob",
    ]);
    expect([groups[0]!.present, groups[0]!.total]).toEqual([1, 2]);
    expect(groups[1]!.members.map((m) => m.accountId)).toEqual(["gone"]);
  });

  it("no unassigned group when everyone has a unit; only it when there are no units", () => {
    const units = [unit("alpha")];
    expect(
      rosterGroups(units, [member("a", { unitId: "alpha" })]).map(
        (g) => g.unit?.id,
      ),
    ).toEqual(["alpha"]);
    const loose = rosterGroups([], [member("a"), member("b")]);
    expect(loose).toHaveLength(1);
    expect(loose[0]!.unit).toBeNull();
    expect(loose[0]!.members).toHaveLength(2);
  });
});

describe("the operation header", () => {
  // The connection answers null for an id it cannot name; a member named
  // by nothing is null, for the screen to say in words.
  const names = new Map([["acc-ada", "Ada Lovelace"]]);
  const nameOf = (id: string) => names.get(id) ?? null;
  const roster = [member("acc-x", { callsign: "Echo" }), member("acc-y")];

  it.each([
    ["acc-ada", "Ada Lovelace"],
    ["acc-x", "Echo"],
    ["acc-y", null],
    ["acc-gone", null],
    ["", null],
  ])("member %j reads %j", (id, shown) => {
    expect(memberName(id, roster, nameOf)).toBe(shown);
  });

  it("names the kinds it knows in both languages and leaves a typed kind as typed", () => {
    const key = operationKindKey("mining")!;
    expect([opsEn[key], opsDe[key]]).toEqual(["Mining", "Bergbau"]);
    expect(operationKindKey("escort run")).toBeNull();
  });
});

describe("room plan texts", () => {
  it("a starter chat room shows the operation's name; membership decides the kind", () => {
    expect(
      roomName(CATALOGUES.en!["ops.rooms.starter.chat"]!, "Night Harvest"),
    ).toBe("Night Harvest chat");
    expect(["unit", "leaders", "all", "fleet"].map(roomKindFor)).toEqual([
      "unit",
      "leaders",
      "operations",
      "custom",
    ]);
  });

  it("a local start time becomes UTC text; empty or unreadable becomes empty", () => {
    expect(localToUtc("")).toBe("");
    expect(localToUtc("not a date")).toBe("");
    expect(localToUtc("2026-03-02T19:00")).toBe(
      new Date(2026, 2, 2, 19, 0).toISOString(),
    );
  });

  it("both catalogues hold the same operations and rail keys", () => {
    expect(Object.keys(opsDe).sort()).toEqual(Object.keys(opsEn).sort());
  });
});
