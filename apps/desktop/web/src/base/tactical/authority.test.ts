import { describe, expect, it } from "vitest";
import {
  type AuthoritySubject,
  type TacticalAuthority,
  CAPABILITY_NAMES,
  actionRefusal,
  can,
  capabilityOf,
  evaluate,
  objectContext,
  predict,
} from "./authority";
import { normalizeSnapshot } from "./model";

const snapshot = normalizeSnapshot({
  boardId: "b1",
  seq: 1,
  board: { id: "b1", name: "B", revision: 1 },
  units: [
    { id: "unit-w", revision: 1 },
    { id: "unit-free", revision: 1 },
  ],
  wings: [
    {
      id: "W",
      name: "Wing",
      color: "#fff",
      memberIds: ["unit-w"],
      revision: 1,
    },
  ],
  routes: [
    { id: "route-own", unitId: "", wingId: "X", revision: 1 },
    { id: "route-unit", unitId: "unit-w", wingId: null, revision: 1 },
    { id: "route-mission", unitId: "", revision: 1 },
  ],
})!;

const subject = (
  role: string,
  grants: AuthoritySubject["grants"] = [],
  assignment: AuthoritySubject["assignment"] = null,
): AuthoritySubject => ({ role, grants, assignment });
const grant = (
  mode: "grant" | "revoke",
  scopeKind = "board",
  scopeRef = "",
) => ({
  capability: "tactical.unit.edit",
  scopeKind,
  scopeRef,
  mode,
});
const inWing = (wingId: string) => ({
  assignment: "Lead",
  wingId,
  teamRef: null,
});
const ctx = (id: string) => objectContext(id, snapshot);

describe("evaluating a capability", () => {
  it.each([
    [
      "a revocation beats a grant on the same scope",
      subject("commander", [grant("grant"), grant("revoke")]),
      "tactical.unit.edit",
      {},
      {
        allowed: false,
        via: "revoke",
        reason: "explicit revocation at board:",
      },
    ],
    [
      "a board-wide grant passes even without a context",
      subject("observer", [grant("grant")]),
      "tactical.unit.edit",
      {},
      {
        allowed: true,
        via: "grant(board:)",
        reason: "direct capability grant",
      },
    ],
    [
      "a wing grant covers only its wing",
      subject("observer", [grant("grant", "wing", "W")]),
      "tactical.unit.edit",
      ctx("unit-free"),
      {
        allowed: false,
        via: "none",
        reason: "role 'observer' does not hold 'tactical.unit.edit'",
      },
    ],
    [
      "a unit grant covers that object",
      subject("observer", [grant("grant", "unit", "unit-free")]),
      "tactical.unit.edit",
      ctx("unit-free"),
      {
        allowed: true,
        via: "grant(unit:unit-free)",
        reason: "direct capability grant",
      },
    ],
    [
      "a wing leader of W edits a unit of W",
      subject("wing_leader", [], inWing("W")),
      "tactical.unit.edit",
      ctx("unit-w"),
      {
        allowed: true,
        via: "role-bundle(own_wing)",
        reason: "object is in the assigned wing",
      },
    ],
    [
      "a wing leader of W does not edit a unit in no wing",
      subject("wing_leader", [], inWing("W")),
      "tactical.unit.edit",
      ctx("unit-free"),
      {
        allowed: false,
        via: "none",
        reason:
          "role 'wing_leader' holds it own-wing; assignment wing does not cover the object",
      },
    ],
    [
      "a fireteam leader without a team match",
      subject("fireteam_leader", [], {
        assignment: "T",
        wingId: null,
        teamRef: "t1",
      }),
      "tactical.route.edit",
      ctx("route-own"),
      {
        allowed: false,
        via: "none",
        reason: "role 'fireteam_leader' holds it own-team; no team match",
      },
    ],
    [
      "an operator's own-unit capability is always refused",
      subject("operator"),
      "tactical.unit.edit",
      ctx("unit-w"),
      {
        allowed: false,
        via: "none",
        reason: "role 'operator' holds it own-unit; unit binding lands in P3",
      },
    ],
    [
      "xo does not hold the board roles",
      subject("xo"),
      "tactical.board.roles",
      {},
      {
        allowed: false,
        via: "none",
        reason: "role 'xo' does not hold 'tactical.board.roles'",
      },
    ],
    [
      "xo holds the rest globally",
      subject("xo"),
      "tactical.phase.set",
      {},
      {
        allowed: true,
        via: "role-bundle(global)",
        reason: "role 'xo' holds it globally",
      },
    ],
    [
      "an unknown role holds nothing",
      subject("guest"),
      "tactical.board.view",
      {},
      {
        allowed: false,
        via: "none",
        reason: "role 'guest' does not hold 'tactical.board.view'",
      },
    ],
  ])("%s", (_, who, capability, context, decision) => {
    expect(evaluate(who, capability, context)).toEqual(decision);
  });

  it("finds the wing of units and routes on the board", () => {
    expect(ctx("unit-w")).toEqual({ objectId: "unit-w", wingId: "W" });
    expect(ctx("unit-free")).toEqual({ objectId: "unit-free", wingId: null });
    expect(ctx("route-own")).toEqual({ objectId: "route-own", wingId: "X" });
    expect(ctx("route-unit")).toEqual({ objectId: "route-unit", wingId: "W" });
    expect(ctx("route-mission")).toEqual({
      objectId: "route-mission",
      wingId: null,
    });
    expect(ctx("obj-1")).toEqual({ objectId: "obj-1" });
    expect(objectContext(null, snapshot)).toEqual({});
  });

  it("maps requests to their capability and covers all 39", () => {
    expect(CAPABILITY_NAMES).toHaveLength(39);
    expect(capabilityOf("commander.tactical.removeEntity")).toBe(
      "tactical.unit.delete",
    );
    expect(capabilityOf("adminAudit")).toBe("tactical.board.roles");
    expect(capabilityOf("commander.tactical.promoteWorkingStroke")).toBeNull();
  });
});

describe("checks on screen", () => {
  const authority = (
    role: string,
    patch: Partial<TacticalAuthority> = {},
  ): TacticalAuthority => ({
    role,
    assignment: null,
    grants: [],
    capabilities: [],
    enforcement: "observe",
    ...patch,
  });

  it("enables everything before the authority is known and predicts nothing", () => {
    expect(can(null, "tactical.board.delete")).toBe(true);
    expect(
      actionRefusal(null, snapshot, ["unit-w"], ["tactical.unit.delete"]),
    ).toBeNull();
    expect(
      predict(null, snapshot, "commander.tactical.createUnit", {
        boardId: "b1",
      }),
    ).toBeNull();
  });

  it("passes only what is held board-wide", () => {
    const leader = authority("wing_leader", { assignment: inWing("W") });
    expect(can(leader, "tactical.ping.send")).toBe(true);
    expect(can(leader, "tactical.unit.edit")).toBe(false);
  });

  it("names the first capability an action's target lacks", () => {
    const leader = authority("wing_leader", { assignment: inWing("W") });
    expect(
      actionRefusal(leader, snapshot, ["unit-w"], ["tactical.unit.edit"]),
    ).toBeNull();
    expect(
      actionRefusal(
        leader,
        snapshot,
        ["unit-w", "unit-free"],
        ["tactical.ping.send", "tactical.unit.edit"],
      ),
    ).toBe(
      "Requires tactical.unit.edit — role 'wing_leader' holds it own-wing; assignment wing does not cover the object",
    );
  });

  it("predicts from the request's id, else its unitId", () => {
    const leader = authority("wing_leader", { assignment: inWing("W") });
    const p = (method: string, params: Record<string, unknown>) =>
      predict(leader, snapshot, "commander.tactical." + method, params);
    expect(p("moveNode", { id: "unit-w" })).toBe("allow");
    expect(p("moveNode", { id: "unit-free" })).toBe("deny");
    expect(p("updateRoute", { id: "route-unit" })).toBe("allow");
    expect(p("createRoute", { unitId: "unit-w" })).toBe("deny");
  });
});
