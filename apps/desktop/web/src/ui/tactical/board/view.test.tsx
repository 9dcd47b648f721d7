import { act, fireEvent, screen, within } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import { CATALOGUES } from "../../../base/i18n/catalogues";
import { Translator } from "../../../base/i18n/translator";
import { renderBoard, standInForCanvasDom } from "../../../test/tacticalBoard";
import { collectActions } from "../../../base/palette/registry";
import { registerTacticalPalette } from "../../../base/tactical/actions/palette";

type Obj = Record<string, unknown>;
const P = "commander.tactical.";

// The canvas measures what it draws; jsdom measures nothing, so give it the calls it makes.
beforeAll(() => {
  standInForCanvasDom();
  if (!("PointerEvent" in window))
    Object.assign(window, { PointerEvent: class extends MouseEvent {} });
  Element.prototype.setPointerCapture ??= () => {};
});

const unit = (id: string, x: number) => ({
  id,
  callsign: id.toUpperCase(),
  x,
  y: 100,
  status: "ready",
  role: "member",
  revision: 1,
});

// The board every test opens: three units and a zone.
const loadedAnswer = () => ({
  boardId: "b1",
  seq: 1,
  revision: 1,
  board: { id: "b1", name: "Ops", revision: 1 },
  units: [unit("u1", 0), unit("u2", 200), unit("u3", 400)],
  zones: [
    {
      id: "zone-1",
      label: "Alpha",
      shape: "rect",
      areaType: "ao",
      x: 0,
      y: 300,
      width: 100,
      height: 100,
      radius: 0,
      sides: 0,
      points: [],
      revision: 3,
    },
  ],
});

function board(held: Record<string, (p: Obj) => unknown> = {}) {
  const answers: Record<string, (p: Obj) => unknown> = {
    [P + "listBoards"]: () => [{ id: "b1", name: "Ops" }],
    [P + "snapshot"]: loadedAnswer,
    [P + "workingStrokes"]: () => [],
    [P + "listSnapshots"]: () => [],
    [P + "updateZone"]: () => ({ ok: true }),
    [P + "removeEntity"]: () => ({ ok: true }),
    ...held,
  };
  const { clock, sent, unmount, tactical } = renderBoard((method, params) =>
    answers[method]?.(params),
  );
  const of = (method: string) =>
    sent.filter((s) => s.method === P + method).map((s) => s.params);
  return { clock, of, unmount, tactical };
}

const nodeOf = (id: string) =>
  document.querySelector<HTMLElement>(`.react-flow__node[data-id="${id}"]`)!;

// The board with one route of two waypoints for u1.
const routed = () =>
  board({
    [P + "snapshot"]: () => ({
      ...loadedAnswer(),
      routes: [
        {
          id: "r1",
          unitId: "u1",
          kind: "movement",
          status: "planning",
          revision: 1,
          waypoints: [
            { id: "w1", x: 0, y: 0, status: "pending", type: "regular" },
            { id: "w2", x: 200, y: 0, status: "pending", type: "regular" },
          ],
        },
      ],
    }),
    [P + "removeRoute"]: () => ({ ok: true }),
    [P + "updateRoute"]: () => ({ ok: true }),
  });

async function loaded() {
  const view = board();
  await screen.findByText("U1");
  return view;
}

describe("the board view's header", () => {
  it("shows Mission templates… in one place while the board it opens loads", async () => {
    let release = () => {};
    const snapshot = new Promise<void>((r) => (release = r));
    const { of } = board({
      // The snapshot answer waits until the test lets it go.
      [P + "snapshot"]: () => snapshot.then(() => loadedAnswer()),
    });
    await act(async () => {});
    expect(of("snapshot")).toHaveLength(1);
    // On its way to the board: not in the first row, where it would be
    // under the pointer for a moment and then jump to the tools row.
    expect(screen.queryByTestId("tac-templates")).toBeNull();
    release();
    await screen.findByText("U1");
    expect(screen.getAllByTestId("tac-templates")).toHaveLength(1);
  });
});

describe("the board view's action surfaces", () => {
  it("right click on a unit opens the registry's menu; a confirmed delete removes it", async () => {
    const { of } = await loaded();
    fireEvent.contextMenu(nodeOf("u2"), { clientX: 300, clientY: 120 });
    const menu = screen.getByRole("menu", { name: /Unit/ });
    const items = within(menu)
      .getAllByRole("menuitem")
      .map((i) => i.textContent);
    for (const label of ["Ready", "Commander", "Plot route…", "Delete unit"])
      expect(items.some((t) => t?.startsWith(label))).toBe(true);
    // Deleting asks first on the context menu, then runs for that unit.
    fireEvent.click(
      within(menu).getByRole("menuitem", { name: /Delete unit/ }),
    );
    expect(of("removeEntity")).toEqual([]);
    fireEvent.click(
      within(menu).getByRole("menuitem", { name: /Confirm: Delete unit\?/ }),
    );
    await act(async () => {});
    expect(of("removeEntity")).toEqual([
      expect.objectContaining({ boardId: "b1", id: "u2" }),
    ]);
    expect(screen.queryByRole("menu", { name: /Unit/ })).toBeNull();
  });

  it("Q opens the radial menu on the selected unit, and Escape closes it", async () => {
    await loaded();
    fireEvent.keyDown(window, { key: "q" });
    expect(document.querySelector(".cv-radial-ring")).toBeNull();
    fireEvent.click(nodeOf("u1"));
    fireEvent.keyDown(window, { key: "q" });
    screen.getByRole("menu", { name: /Unit/ });
    expect(document.querySelector(".cv-radial-ring")).not.toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(document.querySelector(".cv-radial-ring")).toBeNull();
  });

  it("Delete removes a selected unit through the registry, without asking", async () => {
    const { of } = await loaded();
    fireEvent.click(nodeOf("u3"));
    fireEvent.keyDown(document.body, { key: "Delete" });
    await act(async () => {});
    expect(of("removeEntity")).toEqual([expect.objectContaining({ id: "u3" })]);
  });

  it("a waypoint moves by the pointer's travel, off the grid, and a plain press sends nothing", async () => {
    const { of } = routed();
    fireEvent.click(await screen.findByTestId("tac-route-hit"));
    await screen.findByTestId("tac-route-chip");
    const second = () =>
      document.querySelector<SVGElement>(
        '[data-testid="tac-waypoint"][data-index="1"]',
      )!;
    const press = (from: [number, number], to: [number, number]) => {
      fireEvent.pointerDown(second(), {
        button: 0,
        clientX: from[0],
        clientY: from[1],
      });
      fireEvent.pointerMove(second(), { clientX: to[0], clientY: to[1] });
      fireEvent.pointerUp(second(), { clientX: to[0], clientY: to[1] });
    };
    press([203, 2], [203, 2]);
    await act(async () => {});
    expect(of("updateRoute")).toEqual([]);
    press([203, 2], [240, 7]);
    await act(async () => {});
    const sent = of("updateRoute").map((p) => (p.waypoints as Obj[])[1]);
    expect(sent).toEqual([expect.objectContaining({ x: 237, y: 5 })]);
  });

  it("Delete removes a selected route through the registry", async () => {
    const { of } = routed();
    fireEvent.click(await screen.findByTestId("tac-route-hit"));
    await screen.findByTestId("tac-route-chip");
    fireEvent.keyDown(document.body, { key: "Delete" });
    await act(async () => {});
    expect(of("removeRoute")).toEqual([expect.objectContaining({ id: "r1" })]);
  });

  it("a burst of zone keys commits once, from the revision before the first", async () => {
    const { clock, of } = await loaded();
    fireEvent.click(nodeOf("zone:zone-1"));
    screen.getByTestId("zone-editor-strip");
    for (let i = 0; i < 3; i++)
      fireEvent.keyDown(window, { key: "ArrowRight", shiftKey: true });
    expect(of("updateZone")).toEqual([]);
    await act(async () => clock.advance(300));
    expect(of("updateZone")).toEqual([
      expect.objectContaining({ id: "zone-1", x: 48, expectedRevision: 3 }),
    ]);
  });

  it("gives the palette the selection's and the board's actions while it is shown", async () => {
    const off = registerTacticalPalette();
    const translator = new Translator(CATALOGUES, {
      systemLanguages: () => ["en"],
      now: () => 0,
    });
    const palette = {
      section: "tactical",
      online: true,
      capabilities: [],
      t: translator.t,
    };
    const tacticalItems = () =>
      collectActions(palette).filter((a) => a.id.startsWith("tactical:"));
    try {
      const { of, unmount } = await loaded();
      fireEvent.click(nodeOf("u1"));
      const items = tacticalItems();
      const ids = items.map((a) => a.id);
      expect(ids).toContain("tactical:unit.status.down@selection");
      expect(ids).toContain("tactical:canvas.createUnit@canvas");
      await act(async () => {
        await items
          .find((a) => a.id === "tactical:unit.status.down@selection")!
          .run(palette);
      });
      expect(of("updateUnitMeta")).toEqual([
        expect.objectContaining({ id: "u1", status: "down" }),
      ]);
      unmount();
      expect(tacticalItems()).toEqual([]);
    } finally {
      off();
    }
  });
});

describe("a focused unit and the arrow keys", () => {
  // u1 stands at (0, 100); the grid is 16 and Shift moves four steps.
  it.each([
    ["ArrowRight", false, { x: 16, y: 96 }],
    ["ArrowUp", true, { x: 0, y: 32 }],
  ])("%s (Shift %s) moves it on the board", async (key, shiftKey, to) => {
    const { of } = await loaded();
    nodeOf("u1").focus();
    fireEvent.keyDown(nodeOf("u1"), { key, shiftKey });
    await act(async () => {});
    expect(of("moveNode")).toEqual([
      expect.objectContaining({ id: "u1", ...to }),
    ]);
  });

  it("leaves a unit of a board under the briefing lock where it is", async () => {
    const { of } = board({
      [P + "snapshot"]: () => ({
        ...loadedAnswer(),
        board: { id: "b1", name: "Ops", revision: 1, locked: true },
      }),
      // Allowed to move units, but not to lift the lock.
      [P + "myAuthority"]: () => ({
        role: "observer",
        assignment: null,
        grants: [
          {
            capability: "tactical.unit.edit",
            scopeKind: "board",
            scopeRef: "",
            mode: "grant",
          },
        ],
        capabilities: [],
        enforcement: "observe",
      }),
    });
    await screen.findByText("U1");
    await act(async () => {});
    fireEvent.keyDown(nodeOf("u1"), { key: "ArrowRight" });
    await act(async () => {});
    expect(of("moveNode")).toEqual([]);
  });
});

describe("the board view's notices", () => {
  it("lets each passing notice go when its time is up, with no notice after it", async () => {
    const { clock, tactical } = await loaded();
    const shown = () =>
      screen.queryAllByTestId("tac-notice").map((n) => n.textContent);
    act(() => tactical.pushTacticalNotice(P + "moveNode", "first", "error"));
    act(() => clock.advance(3000));
    act(() => tactical.pushTacticalNotice(P + "moveNode", "second", "error"));
    act(() => clock.advance(2999));
    expect(shown()).toHaveLength(2);
    act(() => clock.advance(1));
    expect(shown()).toEqual([expect.stringContaining("second")]);
    act(() => clock.advance(3000));
    expect(shown()).toEqual([]);
  });
});
