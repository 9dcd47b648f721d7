import { describe, expect, it } from "vitest";
import { AreaSet, defineArea } from "./area";
import type { Area, SessionCore } from "./core";
import type { RequestHooks } from "./domain";

/** A session that records what is added to it, in order. */
function fakeCore() {
  const added: Area[] = [];
  const core = {
    hooks: {} as RequestHooks,
    add: <A extends Area>(area: A) => (added.push(area), area),
  } as unknown as SessionCore;
  return { core, added };
}

describe("the areas of a connection", () => {
  const first = defineArea({
    name: "first",
    create: (c) => c.add({ label: "first", events: { a: () => {} } }),
    events: () => ({ b: () => {} }),
    open: () => {},
  });
  const second = defineArea({
    name: "second",
    create: (c) => ({ before: c.area(first).label }),
    dispose: (area) => ((area as { gone?: boolean }).gone = true),
  });

  it("makes each area in the list's order, its own hooks added right after its store", () => {
    const { core, added } = fakeCore();
    const areas = new AreaSet([first, second], core, {} as RequestHooks, {});
    expect(areas.get(second)).toEqual({ before: "first" });
    expect(added).toHaveLength(2);
    expect(added[0]).toBe(areas.get(first));
    expect(Object.keys(added[1]!.events!)).toEqual(["b"]);
    expect(added[1]!.reset).toBeUndefined();
    expect(areas.byName()).toEqual({
      first: areas.get(first),
      second: areas.get(second),
    });
    areas.dispose();
    expect(areas.get(second)).toMatchObject({ gone: true });
  });

  it("refuses an area asked for before it is made, or not on the list", () => {
    const { core } = fakeCore();
    const early = defineArea({
      name: "early",
      create: (c) => c.area(second),
    });
    expect(
      () => new AreaSet([early, first, second], core, {} as RequestHooks, {}),
    ).toThrow(/no area second/);
    const areas = new AreaSet([first], core, {} as RequestHooks, {});
    expect(() => areas.get(second)).toThrow(/no area second/);
  });

  it("refuses two areas of one name", () => {
    const { core } = fakeCore();
    const again = defineArea({ name: "first", create: () => 1 });
    expect(
      () => new AreaSet([first, again], core, {} as RequestHooks, {}),
    ).toThrow(/two areas named first/);
  });
});
