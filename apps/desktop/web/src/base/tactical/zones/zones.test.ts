import { describe, expect, it } from "vitest";
import type { TacticalZone } from "../model";
import { ZONE_EDIT_IDLE_MS, ZoneEditBuffer } from "./buffer";
import {
  area,
  centre,
  containsPoint,
  convert,
  cycle,
  drawnBox,
  insertCorner,
  moveCorner,
  moveTo,
  nearestEdge,
  outline,
  polygonPoints,
  removeCorner,
  resizeTo,
  scale,
} from "./geometry";
import { shapeName, sizeText, zoneKeyEdit } from "./names";

const zone = (patch: Partial<TacticalZone>): TacticalZone => ({
  id: "zone-1",
  revision: 4,
  label: "Alpha",
  shape: "rect",
  areaType: "staging",
  x: 0,
  y: 0,
  width: 0,
  height: 0,
  radius: 0,
  sides: 0,
  points: [],
  ...patch,
});

const rect = zone({ x: 50, y: 50, width: 100, height: 100 });
const ring = (n: number) =>
  zone({
    shape: "freeform",
    points: Array.from({ length: n }, (_, k) => [
      100 * Math.cos((2 * Math.PI * k) / n),
      100 * Math.sin((2 * Math.PI * k) / n),
    ]).flat(),
  });

describe("zone geometry", () => {
  it("converts at equal area around the same centre, and back", () => {
    const circle = convert(rect, "circle");
    expect(circle.radius).toBeCloseTo(56.42, 2);
    expect(centre(circle)).toEqual({ x: 100, y: 100 });
    expect(circle).toMatchObject({ width: 0, height: 0, sides: 0, points: [] });
    const back = convert(circle, "rect");
    expect(back.width).toBeCloseTo(100, 9);
    expect(back.height).toBeCloseTo(100, 9);
    expect(centre(back).x).toBeCloseTo(100, 9);
    for (const n of [3, 5, 8, 12]) {
      const p = convert(rect, "polygon", n);
      expect(p.sides).toBe(n);
      expect(area(p)).toBeCloseTo(10000, 6);
    }
    expect(convert(rect, "polygon", 40).sides).toBe(12);
    const free = convert(rect, "freeform");
    expect(free.points).toEqual([50, 50, 150, 50, 150, 150, 50, 150]);
    expect(area(free)).toBe(10000);
    // A zone with no area still converts to something of area 1.
    expect(area(convert(zone({}), "circle"))).toBeCloseTo(1, 9);
  });

  it.each([
    ["circle", 0, 1, "polygon", 3],
    ["rect", 0, 1, "circle", 0],
    ["circle", 0, -1, "rect", 0],
    ["polygon", 7, 1, "polygon", 8],
    ["polygon", 7, -1, "polygon", 5],
    ["polygon", 12, 1, "rect", 0],
    ["freeform", 0, 1, "circle", 0],
    ["freeform", 0, -1, "rect", 0],
  ] as const)(
    "cycles %s/%i by %i to %s/%i",
    (shape, sides, dir, to, toSides) => {
      expect(cycle(shape, sides, dir)).toEqual({ shape: to, sides: toSides });
    },
  );

  it("keeps corner edits within 3 to 64 corners and the box in step", () => {
    const triangle = ring(3);
    expect(removeCorner(triangle, 0)).toBe(triangle);
    const full = ring(64);
    expect(insertCorner(full, 5, 1, 1)).toBe(full);
    const square = zone({
      shape: "freeform",
      points: [0, 0, 10, 0, 10, 10, 0, 10],
    });
    expect(insertCorner(square, 5, 20, 5).points).toEqual([
      0, 0, 10, 0, 20, 5, 10, 10, 0, 10,
    ]);
    expect(removeCorner(square, 3).points).toEqual([0, 0, 10, 0, 10, 10]);
    expect(moveCorner(square, 4, 99, 99)).toBe(square);
    expect(moveCorner(square, 2, 30, 40)).toMatchObject({
      width: 30,
      height: 40,
    });
  });

  it("moves, resizes and scales within 24 to 100000 per side", () => {
    const circle = convert(rect, "circle");
    expect(moveTo(circle, { x: 0, y: 0 })).toMatchObject({
      x: circle.radius,
      y: circle.radius,
    });
    expect(
      resizeTo(rect, { x: 0, y: 0, width: 5, height: 300000 }),
    ).toMatchObject({
      width: 24,
      height: 100000,
    });
    expect(
      resizeTo(circle, { x: 0, y: 0, width: 40, height: 100 }),
    ).toMatchObject({
      x: 20,
      y: 50,
      radius: 20,
    });
    const free = convert(rect, "freeform");
    expect(
      resizeTo(free, { x: 0, y: 0, width: 200, height: 50 }).points,
    ).toEqual([0, 0, 200, 0, 200, 50, 0, 50]);
    const grown = scale(rect, 1.1);
    expect(grown.width).toBeCloseTo(110, 9);
    expect(centre(grown)).toEqual(centre(rect));
    expect(scale(rect, 0.01).width).toBe(24);
    expect(scale(zone({ shape: "circle", radius: 60000 }), 2).radius).toBe(
      50000,
    );
  });

  it("finds the nearest edge, the first on a tie, the closing edge last", () => {
    const square = [0, 0, 10, 0, 10, 10, 0, 10];
    expect(nearestEdge(square, 5, -1)).toBe(0);
    expect(nearestEdge(square, -1, 5)).toBe(3);
    expect(nearestEdge(square, 5, 5)).toBe(0);
  });

  it("tests points against each shape", () => {
    const bow = zone({
      shape: "freeform",
      points: [0, 0, 10, 10, 10, 0, 0, 10],
    });
    expect(containsPoint(bow, 5, 2)).toBe(false);
    expect(containsPoint(bow, 1, 5)).toBe(true);
    expect(containsPoint(bow, 9.9, 5.5)).toBe(true);
    expect(containsPoint(zone({ shape: "circle", radius: 10 }), 7, 7)).toBe(
      true,
    );
    expect(containsPoint(zone({ shape: "circle", radius: 10 }), 8, 8)).toBe(
      false,
    );
  });

  it("draws outlines and polygon points from straight up", () => {
    expect(
      outline(zone({ shape: "polygon", sides: 4, x: 0, y: 0, radius: 10 })).map(
        (v) => Math.round(v),
      ),
    ).toEqual([0, -10, 10, 0, 0, 10, -10, 0]);
    expect(outline(zone({ shape: "circle", radius: 5 }))).toHaveLength(24);
    expect(polygonPoints(4, 100)).toBe(
      "50.00,0.00 100.00,50.00 50.00,100.00 0.00,50.00",
    );
  });

  it.each([
    [
      { x: 100, y: 100 },
      { x: 110, y: 105 },
      { x: -30, y: 10, width: 260, height: 180 },
    ],
    [
      { x: 100, y: 100 },
      { x: 40.4, y: 49.6 },
      { x: 40, y: 50, width: 60, height: 50 },
    ],
  ])("draws a zone from %o to %o as %o", (press, release, box) => {
    expect(drawnBox(press, release)).toEqual(box);
  });

  it("names shapes and sizes", () => {
    expect([7, 11, 12].map((n) => shapeName("polygon", n))).toEqual([
      "Heptagon",
      "Polygon",
      "Dodecagon",
    ]);
    expect(shapeName("blob", 0)).toBe("Zone");
    expect(sizeText(convert(rect, "freeform"))).toBe("100 × 100 · 4 pts");
    expect(sizeText(convert(rect, "circle"))).toBe("r 56");
  });
});

/** Timers run by hand, so the tests need no real time. */
function manualTimers() {
  let next = 1;
  const due = new Map<number, () => void>();
  return {
    setTimeout: (fn: () => void) => {
      due.set(next, fn);
      return next++;
    },
    clearTimeout: (h: unknown) => void due.delete(h as number),
    fire() {
      const fns = [...due.values()];
      due.clear();
      for (const fn of fns) fn();
    },
    get count() {
      return due.size;
    },
  };
}

function buffer(answers: boolean[] = []) {
  const timers = manualTimers();
  const sent: { zone: TacticalZone; expected: number }[] = [];
  const previews: (TacticalZone | null)[] = [];
  let live = 4;
  const b = new ZoneEditBuffer({
    commit: async (z, expected) => {
      sent.push({ zone: z, expected });
      const ok = answers.shift() ?? true;
      if (ok) live += 1;
      return ok;
    },
    liveRevision: () => live,
    preview: (z) => previews.push(z),
    setTimeout: timers.setTimeout,
    clearTimeout: timers.clearTimeout,
  });
  return { b, timers, sent, previews, setLive: (r: number) => (live = r) };
}

describe("the zone edit buffer", () => {
  it("sends three quick key edits as one update with the revision from before the first", async () => {
    const { b, timers, sent, previews } = buffer();
    expect(ZONE_EDIT_IDLE_MS).toBe(300);
    let shown = rect;
    for (let i = 0; i < 3; i++) {
      const edit = zoneKeyEdit("tactical-zone-nudge-right", b.current(rect));
      if (edit?.kind !== "edit") throw new Error("no edit");
      b.step(edit.zone, { ...rect, revision: 4 + i });
      shown = edit.zone;
    }
    expect(sent).toHaveLength(0);
    expect(timers.count).toBe(1);
    timers.fire();
    await b.flush();
    expect(sent).toEqual([{ zone: shown, expected: 4 }]);
    expect(shown.x).toBe(rect.x + 48);
    expect(b.stats).toEqual({ inputs: 3, commits: 1, rejected: 0 });
    expect(previews.at(-1)).toBeNull();
  });

  it("commits one at a time with the newest confirmed revision, forgetting it on a rejection", async () => {
    const { b, sent } = buffer([true, false, true]);
    const first = b.release(scale(rect, 2), rect);
    const second = b.release(scale(rect, 3), rect);
    await Promise.all([first, second]);
    // The second waited for the first and carries the revision the server confirmed.
    expect(sent.map((s) => s.expected)).toEqual([4, 5]);
    await b.release(scale(rect, 4), rect);
    expect(sent.at(-1)?.expected).toBe(4);
    expect(b.stats).toEqual({ inputs: 3, commits: 3, rejected: 1 });
  });

  it("flushes another zone's pending edit first, and cancel drops the pending edit", async () => {
    const { b, timers, sent, previews } = buffer();
    b.step(scale(rect, 2), rect);
    const other = zone({
      id: "zone-2",
      revision: 9,
      x: 1,
      y: 1,
      width: 30,
      height: 30,
    });
    b.step(scale(other, 2), other);
    expect(sent.map((s) => s.zone.id)).toEqual(["zone-1"]);
    b.cancel();
    timers.fire();
    await b.flush();
    expect(sent.map((s) => s.zone.id)).toEqual(["zone-1"]);
    expect(previews.at(-1)).toBeNull();
  });
});
