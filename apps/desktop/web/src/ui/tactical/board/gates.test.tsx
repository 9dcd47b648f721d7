import { act, fireEvent, screen } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import { renderBoard, standInForCanvasDom } from "../../../test/tacticalBoard";

type Obj = Record<string, unknown>;
const P = "commander.tactical.";

beforeAll(() => {
  standInForCanvasDom();
  if (!("PointerEvent" in window))
    Object.assign(window, { PointerEvent: class extends MouseEvent {} });
});

const boardWide = (capability: string) => ({
  capability,
  scopeKind: "board",
  scopeRef: "",
  mode: "grant",
});
// Everyone may sketch here, so that the sketch layers can be looked at.
const authority = (role: string, grants: Obj[] = []) => ({
  role,
  assignment: null,
  grants: [...grants, boardWide("tactical.annotation.create")],
  capabilities: [],
  enforcement: "observe",
});

function open(mine: Obj) {
  const answers: Record<string, () => unknown> = {
    listBoards: () => [{ id: "b1", name: "Ops" }],
    snapshot: () => ({
      boardId: "b1",
      seq: 1,
      board: { id: "b1", name: "Ops", revision: 1 },
      units: [
        { id: "u1", callsign: "U1", x: 0, y: 0, status: "ready", revision: 1 },
      ],
    }),
    workingStrokes: () => [],
    listSnapshots: () => [{ id: "snap-1", name: "Start" }],
    myAuthority: () => mine,
  };
  return renderBoard((method) => answers[method.slice(P.length)]?.());
}

const state = (el: HTMLElement | null) =>
  el && { disabled: (el as HTMLButtonElement).disabled, title: el.title };

describe("what a member may do on the board", () => {
  // [who, may edit units, may delete units, may clone, may clear the mission layer]
  it.each<[string, Obj, boolean, boolean, boolean, boolean]>([
    ["a commander", authority("commander"), true, true, true, true],
    ["an operator", authority("operator"), false, false, false, false],
    [
      "an observer granted unit edits board-wide",
      authority("observer", [boardWide("tactical.unit.edit")]),
      true,
      false,
      false,
      false,
    ],
    [
      "an observer granted snapshots and clearing",
      authority("observer", [
        boardWide("tactical.snapshot.manage"),
        boardWide("tactical.annotation.clear"),
      ]),
      false,
      false,
      true,
      true,
    ],
  ])("%s", async (_, mine, edit, remove, clone, clear) => {
    const { sent } = open(mine);
    await screen.findByText("U1");
    await act(async () => {});
    const node = document.querySelector<HTMLElement>(
      '.react-flow__node[data-id="u1"]',
    )!;
    const requires = (c: string, may: boolean, title: string) =>
      may
        ? { disabled: false, title }
        : { disabled: true, title: `Requires ${c}` };
    expect(state(node.querySelector(".cv-tac-status"))).toEqual(
      requires("tactical.unit.edit", edit, "Status: Ready"),
    );
    expect(state(node.querySelector(".cv-tac-role"))?.disabled).toBe(!edit);
    expect(node.classList.contains("draggable")).toBe(edit);
    // The arrow keys move a focused unit only for those who may drag it.
    fireEvent.keyDown(node, { key: "ArrowDown" });
    await act(async () => {});
    expect(sent.some((s) => s.method === `${P}moveNode`)).toBe(edit);
    expect(state(node.querySelector(".cv-tac-remove"))).toEqual(
      requires("tactical.unit.delete", remove, "Remove unit"),
    );
    const cloneMenu = screen.getByRole("button", { name: "Clone board…" });
    expect(cloneMenu).toHaveProperty("disabled", !clone);

    fireEvent.click(screen.getByTestId("tac-sketch-mode"));
    const clearLayer = screen.getByRole("button", {
      name: "Clear mission layer",
    });
    expect(clearLayer).toHaveProperty("disabled", !clear);
  });
});
