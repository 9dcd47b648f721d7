// What one remote unit move redraws on a board: the moved unit's node and
// the header's revision, and neither the other nodes, the routes, the side
// panel nor the screen around them.
import { act, screen } from "@testing-library/react";
import type { NamedExoticComponent, ReactNode } from "react";
import { memo } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";

const drawn = vi.hoisted(() => ({
  units: new Map<string, number>(),
  routes: 0,
  panel: 0,
  screen: 0,
}));

// A memoised component counted each time it really draws: the count sits
// inside its memo, so a skipped render is not counted.
function counted<P extends object>(
  component: NamedExoticComponent<P>,
  count: (props: P) => void,
) {
  const draw = (component as unknown as { type: (props: P) => ReactNode }).type;
  return memo(function Counted(props: P) {
    count(props);
    return draw(props);
  });
}

vi.mock("./nodes", async (load) => {
  const real = await load<typeof import("./nodes")>();
  const unit = counted(real.UnitNode, (p: { id: string }) =>
    drawn.units.set(p.id, (drawn.units.get(p.id) ?? 0) + 1),
  );
  return { ...real, NODE_TYPES: { ...real.NODE_TYPES, unit } };
});
vi.mock("./layers", async (load) => {
  const real = await load<typeof import("./layers")>();
  return {
    ...real,
    RoutesLayer: counted(real.RoutesLayer, () => drawn.routes++),
  };
});
// The screen asks for its board actions once per render of its own.
vi.mock("./boardActions", async (load) => {
  const real = await load<typeof import("./boardActions")>();
  return {
    ...real,
    useBoardActions: (o: Parameters<typeof real.useBoardActions>[0]) => {
      drawn.screen++;
      return real.useBoardActions(o);
    },
  };
});
vi.mock("../panels/MissionTab", async (load) => {
  const real = await load<typeof import("../panels/MissionTab")>();
  const tab = real.MissionTab;
  return {
    ...real,
    MissionTab: (p: Parameters<typeof tab>[0]) => {
      drawn.panel++;
      return tab(p);
    },
  };
});

// Loaded after the mocks above, so the screen draws the counted components.
const { renderBoard, standInForCanvasDom } =
  await import("../../../test/tacticalBoard");

beforeAll(standInForCanvasDom);

const P = "commander.tactical.";
const units = Array.from({ length: 30 }, (_, i) => ({
  id: `u${i}`,
  callsign: `U${i}`,
  x: (i % 6) * 190,
  y: Math.floor(i / 6) * 100,
  status: "ready",
  role: "member",
  revision: 1,
}));
const routes = Array.from({ length: 4 }, (_, i) => ({
  id: `r${i}`,
  unitId: `u${i}`,
  kind: "movement",
  status: "active",
  revision: 1,
  waypoints: [
    { id: `a${i}`, x: 0, y: i * 50, status: "pending", type: "regular" },
    { id: `b${i}`, x: 300, y: i * 50, status: "pending", type: "regular" },
  ],
}));

async function board() {
  const answers: Record<string, () => unknown> = {
    [P + "listBoards"]: () => [{ id: "b1", name: "Ops" }],
    [P + "snapshot"]: () => ({
      boardId: "b1",
      seq: 1,
      revision: 1,
      board: { id: "b1", name: "Ops", revision: 1 },
      units,
      routes,
      connections: [{ id: "c1", fromId: "u0", toId: "u1", kind: "command" }],
      objectives: [{ id: "o1", label: "Hold the ridge", revision: 1 }],
    }),
    [P + "workingStrokes"]: () => [],
    [P + "listSnapshots"]: () => [],
  };
  const { tactical } = renderBoard((method) => answers[method]?.());
  await screen.findByText("U29");
  await screen.findByText("Hold the ridge");
  let seq = 1;
  const push = (op: Record<string, unknown>) =>
    act(async () => {
      seq++;
      tactical.events.tacticalEvent({
        event: { boardId: "b1", seq, at: "", op },
      });
    });
  return { push };
}

describe("what a remote change redraws", () => {
  it("opens with every unit and link shown before the canvas has measured anything", async () => {
    // The test page never reports a size: a node the canvas had to measure
    // would stay hidden, and a link between such nodes undrawn.
    await board();
    const shown = [
      ...document.querySelectorAll<HTMLElement>(".react-flow__node-unit"),
    ].filter((n) => n.style.visibility !== "hidden");
    expect(shown).toHaveLength(30);
    expect(
      document.querySelector('.react-flow__edge[data-id="c1"] path'),
    ).not.toBeNull();
  });

  it("a unit move redraws that unit's node only; a changed objective redraws the panel", async () => {
    const { push } = await board();
    // Counted from here: opening drew everything once.
    drawn.units.clear();
    drawn.routes = 0;
    drawn.panel = 0;
    drawn.screen = 0;
    const count = screen.getByTestId("tac-count");
    const before = count.textContent;

    await push({ type: "moveNode", id: "u7", x: 555, y: 444, revision: 2 });
    expect(
      document.querySelector<HTMLElement>('.react-flow__node[data-id="u7"]')!
        .style.transform,
    ).toBe("translate(555px,444px)");
    expect(Object.fromEntries(drawn.units)).toEqual({ u7: 1 });
    expect({
      routes: drawn.routes,
      panel: drawn.panel,
      screen: drawn.screen,
    }).toEqual({ routes: 0, panel: 0, screen: 0 });
    // The header's revision is the one piece of it that follows the move.
    expect(count.textContent).not.toBe(before);
    expect(count.textContent).toMatch(/^30 units · rev \d+$/);

    // The probes do count what does change.
    await push({
      type: "upsertObjective",
      objective: { id: "o1", label: "Take the ridge", revision: 2 },
    });
    await screen.findByText("Take the ridge");
    expect(drawn.panel).toBeGreaterThan(0);
    expect(drawn.units.size).toBe(1);
    // The screen, now redrawn, keeps the moved unit where it went.
    expect(
      document.querySelector<HTMLElement>('.react-flow__node[data-id="u7"]')!
        .style.transform,
    ).toBe("translate(555px,444px)");
  });
});
