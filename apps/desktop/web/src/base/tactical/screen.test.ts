import { describe, expect, it, vi } from "vitest";
import { manualClock } from "../../test/env";
import { normalizeSnapshot } from "./model";
import {
  BoardOpener,
  LOAD_TIMEOUT_MS,
  LongPress,
  boardTabs,
  escapeTarget,
  measureLabel,
  parseTPlus,
  pickBoard,
  placementFor,
  routeStyle,
  shownTab,
  unitColor,
  withoutWaypoint,
} from "./screen";

const snapshot = (boardId: string) =>
  normalizeSnapshot({
    boardId,
    seq: 1,
    board: { id: boardId, name: boardId },
  })!;

describe("which board opens", () => {
  it.each([
    ["keeps the selected board while listed", "b", "c", "b"],
    ["takes the stored board when the selected one is gone", "x", "c", "c"],
    [
      "falls back to the first when the stored board is stale",
      null,
      "gone",
      "a",
    ],
  ])("%s", (_, selected, stored, expected) => {
    expect(pickBoard(["a", "b", "c"], selected, stored)).toBe(expected);
  });

  it("opens nothing without boards", () => {
    expect(pickBoard([], "a", "a")).toBeNull();
  });
});

describe("loading a board", () => {
  function opener() {
    const clock = manualClock();
    const loads = new Map<
      string,
      (s: ReturnType<typeof snapshot> | null) => void
    >();
    const done = vi.fn();
    const o = new BoardOpener({
      load: (id) => new Promise((resolve) => loads.set(id, resolve)),
      viewport: async () => ({ viewport: { x: 1, y: 2, zoom: 1.5 } }),
      timers: clock,
      done,
    });
    return { clock, loads, done, o };
  }

  it("drops the first load when a second board is selected meanwhile", async () => {
    const { loads, done, o } = opener();
    const first = o.open("a");
    const second = o.open("b");
    loads.get("b")!(snapshot("b"));
    loads.get("a")!(snapshot("a"));
    await Promise.all([first, second]);
    expect(done).toHaveBeenCalledTimes(1);
    expect(done).toHaveBeenCalledWith("b", {
      kind: "loaded",
      snapshot: snapshot("b"),
      viewport: { x: 1, y: 2, zoom: 1.5 },
    });
  });

  it("reports a timeout and a failed load with their texts", async () => {
    const { clock, loads, done, o } = opener();
    const slow = o.open("a");
    clock.advance(LOAD_TIMEOUT_MS - 1);
    await Promise.resolve();
    expect(done).not.toHaveBeenCalled();
    clock.advance(1);
    await slow;
    expect(done).toHaveBeenLastCalledWith("a", {
      kind: "error",
      text: "tac.load.timeout",
    });
    const failed = o.open("b");
    loads.get("b")!(null);
    await failed;
    expect(done).toHaveBeenLastCalledWith("b", {
      kind: "error",
      text: "tac.load.failed",
    });
  });
});

describe("unit placement", () => {
  it("takes the first slot no unit lies strictly near", () => {
    expect(placementFor([])).toEqual({ x: 80, y: 80 });
    // 160 away horizontally no longer occupies the slot.
    expect(placementFor([{ x: 240, y: 80 }])).toEqual({ x: 80, y: 80 });
    expect(placementFor([{ x: -79, y: 80 }])).toEqual({ x: 270, y: 80 });
    expect(placementFor([{ x: 80, y: 159 }])).toEqual({ x: 270, y: 80 });
  });

  it("puts the 61st unit 30 right and 30 below the last", () => {
    const units = Array.from({ length: 60 }, (_, i) => ({
      x: 80 + (i % 5) * 190,
      y: 80 + Math.floor(i / 5) * 100,
    }));
    units.push({ x: 500, y: 700 });
    expect(placementFor(units)).toEqual({ x: 530, y: 730 });
  });

  it("hashes a unit id to its colour", () => {
    expect(unitColor("unit-1")).toBe("#e0567b");
    expect(unitColor("")).toBe("#e0567b");
    expect(unitColor("unit-2")).not.toBe(unitColor("unit-1"));
  });
});

describe("routes", () => {
  it("styles by kind, with the route's own colour first and movement for unknown kinds", () => {
    expect(routeStyle("escort")).toMatchObject({ arrow: true, double: true });
    expect(routeStyle("air").dash).toBe("12 6 2 6");
    expect(routeStyle("armor", "#123456")).toMatchObject({
      width: 4,
      color: "#123456",
    });
    expect(routeStyle("teleport").kind).toBe("movement");
  });

  it("keeps at least two waypoints", () => {
    expect(withoutWaypoint(["a", "b"], 0)).toBeNull();
    expect(withoutWaypoint(["a", "b", "c"], 1)).toEqual(["a", "c"]);
  });

  it.each([
    ["", null],
    ["90", 90],
    ["1:30", 90],
    ["1:02:03", 3723],
    ["1:60", undefined],
    ["1:2:3:4", undefined],
    ["soon", undefined],
  ])("reads T+ %j", (text, expected) => {
    expect(parseTPlus(text)).toBe(expected);
  });
});

describe("measuring", () => {
  it.each([
    [30, 40, "50 u · 143°"],
    [0, -10, "10 u · 000°"],
    [10, 0, "10 u · 090°"],
    [-10, -0.01, "10 u · 270°"],
    [0, 0, "0 u"],
  ])("reads %d right and %d down", (dx, dy, text) => {
    expect(measureLabel({ x: 100, y: 100 }, { x: 100 + dx, y: 100 + dy })).toBe(
      text,
    );
  });
});

describe("the held right button", () => {
  it("opens the radial menu after 400 ms held still, and swallows the context menu", () => {
    const clock = manualClock();
    const fire = vi.fn();
    const press = new LongPress(clock, fire);
    press.press(10, 10);
    press.move(15, 15);
    clock.advance(400);
    expect(fire).toHaveBeenCalledWith(10, 10);
    expect(press.release()).toBe(true);
  });

  it("opens nothing when the pointer moves 9 pixels first", () => {
    const clock = manualClock();
    const fire = vi.fn();
    const press = new LongPress(clock, fire);
    press.press(10, 10);
    clock.advance(200);
    press.move(19, 10);
    clock.advance(400);
    expect(fire).not.toHaveBeenCalled();
    expect(press.release()).toBe(false);
  });

  // Platforms ask for the context menu on the press (Linux) or after the
  // release; either way a short click opens it once and a held one never.
  it.each([
    ["asked on the press, short click", "press", 100, 1],
    ["asked on the press, held", "press", 400, 0],
    ["asked after the release, short click", "release", 100, 1],
    ["asked after the release, held", "release", 400, 0],
  ] as const)("context menu %s", (_, when, heldMs, opened) => {
    const clock = manualClock();
    const press = new LongPress(clock, vi.fn());
    const open = vi.fn();
    press.press(10, 10);
    if (when === "press") press.context(open);
    clock.advance(heldMs);
    expect(open).not.toHaveBeenCalled();
    press.release();
    if (when === "release") press.context(open);
    clock.advance(0);
    expect(open).toHaveBeenCalledTimes(opened);
    // The next click is a click again, and a menu asked without a press
    // (the keyboard) opens at once.
    press.press(10, 10);
    press.context(open);
    press.release();
    press.context(open);
    clock.advance(0);
    expect(open).toHaveBeenCalledTimes(opened + 2);
  });
});

describe("the screen's chrome", () => {
  it("closes the first open item on Escape", () => {
    expect(escapeTarget({ replay: true, sketch: true, measuring: true })).toBe(
      "measuring",
    );
    expect(escapeTarget({ shortcuts: true, radial: true })).toBe("shortcuts");
    expect(escapeTarget({})).toBeNull();
  });

  it("counts tabs and offers Acc and Roles by authority, falling back to Obj", () => {
    const s = normalizeSnapshot({
      boardId: "b",
      seq: 1,
      board: { id: "b" },
      routes: [{ id: "r1" }, { id: "r2" }],
    })!;
    const none = boardTabs(s, () => false);
    expect(none.map((t) => [t.id, t.count ?? null])).toEqual([
      ["roster", null],
      ["radar", null],
      ["objectives", 0],
      ["orders", 0],
      ["wings", 0],
      ["routes", 2],
      ["missionLog", null],
      ["history", null],
    ]);
    expect(shownTab(none, "roles")).toBe("objectives");
    const all = boardTabs(s, () => true).map((t) => t.id);
    expect(all).toContain("accountability");
    expect(all).toContain("roles");
  });
});
