import { describe, expect, it } from "vitest";
import { type HubState, overallHealth, reduceHub } from "./hub";

const module = (name: string, health: string) => ({
  module: name,
  entities: [{ id: "a", v: 1 }],
  metrics: { n: 1 },
  health: health as never,
  generatedAt: "t0",
});

const hub = (): HubState => ({
  generatedAt: "t0",
  overall: "degraded",
  modules: [module("dock", "operational"), module("comms", "degraded")],
});

describe("the status hub", () => {
  it.each([
    [
      { type: "upsertEntity", entity: { id: "a", v: 2 } },
      { entities: [{ id: "a", v: 2 }] },
    ],
    [
      { type: "upsertEntity", entity: { id: "b" } },
      { entities: [{ id: "a", v: 1 }, { id: "b" }] },
    ],
    [{ type: "removeEntity", id: "a" }, { entities: [] }],
    [{ type: "setMetrics", metrics: { n: 9 } }, { metrics: { n: 9 } }],
    [{ type: "setHealth", health: "down" }, { health: "down" }],
  ])("%j changes only the named module", (op, change) => {
    const next = reduceHub(hub(), { seq: 1, module: "dock", at: "t1", op });
    expect(next.modules[0]).toEqual({
      ...module("dock", "operational"),
      ...change,
      generatedAt: "t1",
    });
    expect(next.modules[1]).toEqual(module("comms", "degraded"));
    expect(next.generatedAt).toBe("t1");
  });

  it("an unknown op leaves the module as it was but still dates the hub", () => {
    const next = reduceHub(hub(), {
      seq: 1,
      module: "dock",
      at: "t1",
      op: { type: "explode" },
    });
    expect(next.modules).toEqual(hub().modules);
    expect(next.generatedAt).toBe("t1");
  });

  it.each([
    [[], "unknown"],
    [["operational"], "operational"],
    [["operational", "unknown"], "unknown"],
    [["unknown", "degraded"], "degraded"],
    [["down", "degraded", "operational"], "down"],
  ])("overall of %j is %s", (healths, overall) => {
    expect(overallHealth(healths.map((h, i) => module(`m${i}`, h)))).toBe(
      overall,
    );
  });
});
