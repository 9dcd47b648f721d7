import type { Node } from "@xyflow/react";
import { renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import {
  type TacticalSnapshot,
  normalizeSnapshot,
} from "../../../base/tactical/model";
import { applyTacticalEvent } from "../../../base/tactical/reducer";
import type { UnitData } from "./nodes";
import {
  type UnitActions,
  carryCanvasState,
  useBoardEdges,
  useBoardNodes,
} from "./canvasNodes";
import { unitBox } from "./unitSize";
import { withServices } from "../../../test/render";

const unit = (i: number) => ({
  id: `u${i}`,
  callsign: `U${i}`,
  x: i * 200,
  y: 80,
  revision: 1,
});

const board = () =>
  normalizeSnapshot({
    boardId: "b1",
    seq: 1,
    board: { id: "b1", name: "Board", revision: 1 },
    units: [unit(1), unit(2), unit(3)],
    wings: [{ id: "w1", name: "W", color: "#123456", memberIds: ["u2"] }],
    routes: [
      {
        id: "r1",
        wingId: "w1",
        kind: "movement",
        status: "active",
        waypoints: [
          { id: "a", x: 0, y: 0, status: "complete" },
          { id: "b", x: 9, y: 9, status: "pending" },
        ],
      },
    ],
    zones: [{ id: "z1", shape: "rect", x: 0, y: 0, width: 50, height: 40 }],
    connections: [{ id: "c1", fromId: "u1", toId: "u2", kind: "command" }],
  })!;

const apply = (s: TacticalSnapshot, op: Record<string, unknown>) => {
  const out = applyTacticalEvent(s, {
    boardId: "b1",
    seq: s.seq + 1,
    at: "",
    op: op as never,
  });
  if (out.kind !== "applied") throw new Error(out.kind);
  return out.snapshot;
};

const actions: UnitActions = { onStatus() {}, onRole() {}, onRemove() {} };
const editing = { current: null };
const shownZone = <T,>(z: T) => z;

function render(snapshot: TacticalSnapshot) {
  return renderHook(
    ({ s }) => ({
      nodes: useBoardNodes({
        snapshot: s,
        readOnly: false,
        zonesEditable: true,
        shownZone,
        editing,
        actions,
      }),
      edges: useBoardEdges(s),
    }),
    { initialProps: { s: snapshot }, wrapper: withServices() },
  );
}

const byId = (nodes: Node[]) => new Map(nodes.map((n) => [n.id, n]));

describe("the canvas's nodes under board changes", () => {
  it("draws units in their wing colour with their wing route's progress", () => {
    const { result } = render(board());
    const u2 = byId(result.current.nodes).get("u2")!.data as UnitData;
    expect(u2.color).toBe("#123456");
    expect(u2.progress).toEqual({ done: 1, total: 2 });
    expect(
      (byId(result.current.nodes).get("u1")!.data as UnitData).progress,
    ).toBeNull();
    expect(result.current.edges[0].ariaLabel).toBe("Command link: U1 to U2");
  });

  it("gives new objects only to what a remote change touched", () => {
    const s0 = board();
    const { result, rerender } = render(s0);
    const before = byId(result.current.nodes);
    const edgesBefore = result.current.edges;

    rerender({
      s: apply(s0, { type: "moveNode", id: "u3", x: 5, y: 6, revision: 2 }),
    });
    const moved = byId(result.current.nodes);
    for (const id of ["u1", "u2", "zone:z1"])
      expect(moved.get(id)).toBe(before.get(id));
    expect(moved.get("u3")).not.toBe(before.get("u3"));
    expect(moved.get("u3")!.position).toEqual({ x: 5, y: 6 });
    expect(result.current.edges[0]).toBe(edgesBefore[0]);

    // A renamed unit renames the links naming it.
    const s1 = apply(s0, {
      type: "upsertUnit",
      unit: { ...unit(1), callsign: "Lead", revision: 2 },
    });
    rerender({ s: s1 });
    expect(result.current.edges[0].ariaLabel).toBe("Command link: Lead to U2");
  });

  it("keeps what the canvas measured and selected, and hands unchanged nodes back as they are", () => {
    const s0 = board();
    const { result, rerender } = render(s0);
    const first = carryCanvasState([], result.current.nodes, (n) => n);
    // The canvas measures and selects the nodes it shows.
    const shown = first.map((n) => ({
      ...n,
      measured: { width: 10, height: 5 },
      selected: n.id === "u1",
    }));
    const carried = carryCanvasState(shown, result.current.nodes, (n, o) => ({
      ...n,
      measured: o.measured,
      selected: o.selected,
    }));
    expect(carried.find((n) => n.id === "u1")).toMatchObject({
      measured: { width: 10, height: 5 },
      selected: true,
    });
    const links = carryCanvasState([], result.current.edges, (e) => e);

    rerender({
      s: apply(s0, { type: "moveNode", id: "u3", x: 1, y: 2, revision: 2 }),
    });
    const again = carryCanvasState(carried, result.current.nodes, (n, o) => ({
      ...n,
      measured: o.measured,
    }));
    carried.forEach((n, i) => {
      if (n.id === "u3") expect(again[i]).not.toBe(n);
      else expect(again[i]).toBe(n);
    });
    expect(again.find((n) => n.id === "u3")).toMatchObject({
      position: { x: 1, y: 2 },
      measured: { width: 10, height: 5 },
    });
    // The move touched no link: the canvas gets its own list of them back,
    // and so has nothing of theirs to take in again.
    expect(carryCanvasState(links, result.current.edges, (e) => e)).toBe(links);
    expect(carryCanvasState(again, result.current.nodes, (n) => n)).toBe(again);
  });
});

describe("a unit's size", () => {
  it("grows with its callsign, and has its link handles centred on its top and bottom edges", () => {
    const fonts = { rem: 16, family: "sans-serif" };
    const texts = { role: "○", progress: null, removable: true };
    const short = unitBox(fonts, { ...texts, callsign: "U1" });
    const long = unitBox(fonts, {
      ...texts,
      callsign: "Second Platoon Overwatch",
    });
    expect(short.width).toBe(120);
    expect(long.width).toBeGreaterThan(short.width);
    expect(long.height).toBe(short.height);
    for (const box of [short, long])
      expect(
        box.handles.map((h) => [h.type, h.x + 3, h.y + 3, h.position]),
      ).toEqual([
        ["target", box.width / 2, 0, "top"],
        ["source", box.width / 2, box.height, "bottom"],
      ]);
  });
});
