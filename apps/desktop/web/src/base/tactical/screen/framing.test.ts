import { describe, expect, it } from "vitest";
import { FIT_MIN_ZOOM, fitViewport, planBounds, showsPlan } from "./framing";

const NONE = { top: 0, right: 0, bottom: 0, left: 0 };
const SMALL = { width: 700, height: 600 };
const LARGE = { width: 1340, height: 880 };

describe("fitting the plan", () => {
  it.each([
    // A plan spread far wider than the canvas stops at the readable zoom.
    ["a wide plan", { x: 0, y: 0, width: 2400, height: 300 }, FIT_MIN_ZOOM],
    // A small plan is drawn at its own size, not blown up.
    ["a small plan", { x: 0, y: 0, width: 200, height: 100 }, 1],
    ["a plan that fits between", { x: 0, y: 0, width: 700, height: 200 }, 0.9],
  ])("%s", (_, plan, zoom) => {
    const v = fitViewport(plan, { width: 630, height: 600 }, NONE);
    expect(v.zoom).toBeCloseTo(zoom);
    // The plan's middle is the free area's middle.
    expect(v.x + (plan.x + plan.width / 2) * v.zoom).toBeCloseTo(315);
    expect(v.y + (plan.y + plan.height / 2) * v.zoom).toBeCloseTo(300);
  });

  it("centres in the area the panels leave free", () => {
    const plan = { x: 100, y: 100, width: 100, height: 100 };
    const insets = { top: 50, right: 0, bottom: 150, left: 0 };
    const v = fitViewport(plan, SMALL, insets);
    // Free rows 50…450: the plan's middle on row 250.
    expect(v.y + 150 * v.zoom).toBeCloseTo(250);
  });

  it("bounds boxes and points, skipping broken numbers, and is null for nothing", () => {
    expect(
      planBounds(
        [
          { x: 0, y: 0, width: 10, height: 10 },
          { x: Number.NaN, y: 0, width: 1, height: 1 },
        ],
        [{ x: -5, y: 40 }],
      ),
    ).toEqual({ x: -5, y: 0, width: 15, height: 40 });
    expect(planBounds([], [])).toBeNull();
  });
});

describe("whether a stored view still shows the plan", () => {
  const plan = { x: 0, y: 0, width: 1000, height: 600 };
  const fittedSmall = fitViewport(plan, SMALL, NONE);
  it.each([
    ["the view it was fitted in", fittedSmall, SMALL, true],
    // The same view in a window twice the size leaves the plan in a corner.
    ["that view in a larger window", fittedSmall, LARGE, false],
    [
      "zoomed into a part of the plan",
      { x: -400, y: -300, zoom: 2 },
      LARGE,
      true,
    ],
    ["panned far away from it", { x: 3000, y: 0, zoom: 1 }, LARGE, false],
    // A plan can be small and whole at full size: it is as big as a fit makes it.
    [
      "a small plan at full size",
      { x: 600, y: 400, zoom: 1 },
      LARGE,
      true,
      { x: 0, y: 0, width: 100, height: 50 },
    ],
  ])("%s", (_, view, size, good, shown = plan) => {
    expect(showsPlan(view, shown, size, NONE)).toBe(good);
  });
});
