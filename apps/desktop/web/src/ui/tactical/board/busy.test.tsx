// A busy board draws what is near the view, not all of it: the units in
// view and the routes near it, following remote moves. A smaller board keeps
// every unit in the page.
import { act, screen } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { renderBoard, standInForCanvasDom } from "../../../test/tacticalBoard";
import { DRAW_VISIBLE_ABOVE } from "./BoardCanvas";
import { DRAW_NEAR_ROUTES_ABOVE } from "./layers";

const P = "commander.tactical.";
const SIZE = { offsetWidth: 1200, offsetHeight: 700 };

// jsdom lays nothing out: the canvas is given a size, as the page gives it.
const saved = Object.keys(SIZE).map(
  (k) =>
    [k, Object.getOwnPropertyDescriptor(HTMLElement.prototype, k)] as const,
);
beforeAll(() => {
  standInForCanvasDom();
  for (const [k, v] of Object.entries(SIZE))
    Object.defineProperty(HTMLElement.prototype, k, {
      configurable: true,
      get: () => v,
    });
});
afterAll(() => {
  for (const [k, d] of saved)
    if (d) Object.defineProperty(HTMLElement.prototype, k, d);
});

const grid = (n: number) =>
  Array.from({ length: n }, (_, i) => ({
    id: `u${i}`,
    callsign: `U${i}`,
    x: (i % 25) * 190,
    y: Math.floor(i / 25) * 100,
    status: "ready",
    role: "member",
    revision: 1,
  }));
const routes = (n: number) =>
  Array.from({ length: n }, (_, i) => ({
    id: `r${i}`,
    unitId: "",
    kind: "movement",
    status: "active",
    revision: 1,
    waypoints: [0, 1].map((w) => ({
      id: `w${i}-${w}`,
      x: (i % 20) * 240 + w * 60,
      y: Math.floor(i / 20) * 150,
      status: "pending",
      type: "regular",
    })),
  }));

async function open(units: number, routeCount: number) {
  const { tactical } = renderBoard((method) =>
    ({
      [P + "listBoards"]: () => [{ id: "b1", name: "Ops" }],
      [P + "snapshot"]: () => ({
        boardId: "b1",
        seq: 1,
        revision: 1,
        board: { id: "b1", name: "Ops", revision: 1 },
        units: grid(units),
        routes: routes(routeCount),
      }),
      [P + "workingStrokes"]: () => [],
      [P + "listSnapshots"]: () => [],
    })[method]?.(),
  );
  await screen.findAllByTestId("tac-unit");
  let seq = 1;
  const move = (id: string, x: number, y: number) =>
    act(async () => {
      seq++;
      tactical.events.tacticalEvent({
        event: {
          boardId: "b1",
          seq,
          at: "",
          op: { type: "moveNode", id, x, y, revision: 2 },
        },
      });
    });
  return { move };
}

const drawn = () =>
  [...document.querySelectorAll<HTMLElement>('[data-testid="tac-unit"]')].map(
    (e) => e.dataset.unitId!,
  );

/** Whether a board point lies in the canvas's view. */
function inView(x: number, y: number) {
  const port = document.querySelector<HTMLElement>(".react-flow__viewport")!;
  const [tx, ty, k] =
    /translate\(([-\d.e]+)px, *([-\d.e]+)px\) scale\(([-\d.e]+)\)/
      .exec(port.style.transform)!
      .slice(1)
      .map(Number);
  const [sx, sy] = [x * k + tx, y * k + ty];
  return sx >= 0 && sy >= 0 && sx < SIZE.offsetWidth && sy < SIZE.offsetHeight;
}

describe("what a busy board draws", () => {
  it("a board at the limit draws every unit and route, in view or not", async () => {
    await open(DRAW_VISIBLE_ABOVE, DRAW_NEAR_ROUTES_ABOVE);
    expect(drawn()).toHaveLength(DRAW_VISIBLE_ABOVE);
    expect(screen.getAllByTestId("tac-route")).toHaveLength(
      DRAW_NEAR_ROUTES_ABOVE,
    );
  });

  it("a busy board draws the units in view and the routes near it, and follows moves", async () => {
    const units = grid(400);
    const { move } = await open(units.length, 200);
    const shown = new Set(drawn());
    // Every unit whose corner is in view is drawn, and few others are.
    const seen = units.filter((u) => inView(u.x, u.y)).map((u) => u.id);
    expect(seen.length).toBeGreaterThan(20);
    for (const id of seen) expect(shown).toContain(id);
    expect(shown.size).toBeLessThan(seen.length * 2);
    const routesDrawn = screen.getAllByTestId("tac-route").length;
    expect(routesDrawn).toBeGreaterThan(0);
    expect(routesDrawn).toBeLessThan(200);

    // A unit moved into view is drawn there; one moved out leaves the page.
    const away = units.find((u) => !shown.has(u.id))!;
    const here = units.find((u) => inView(u.x + 40, u.y + 40))!;
    await move(away.id, here.x + 40, here.y + 40);
    expect(
      document.querySelector<HTMLElement>(
        `.react-flow__node[data-id="${away.id}"]`,
      )?.style.transform,
    ).toBe(`translate(${here.x + 40}px,${here.y + 40}px)`);
    await move(here.id, -5000, -5000);
    expect(drawn()).not.toContain(here.id);
  });
});
