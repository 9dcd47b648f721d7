import { describe, expect, it } from "vitest";
import {
  type BoardGraphic,
  cornerAt,
  draggedPoints,
  graphicAt,
  graphicLabel,
  graphicsOf,
  markerEntry,
} from "./graphics";
import { normalizeSnapshot } from "./model";

const snapshot = normalizeSnapshot({
  board: { id: "b1" },
  objectives: [{ id: "obj-1", label: "Take the bridge" }],
  graphics: [
    { id: "g1", kind: "marker", points: [100, 100], refId: "obj-1" },
    { id: "g2", kind: "boundary", points: [0, 0, 200, 0, 200, 200] },
    { id: "g3", kind: "marker", points: [105, 100], label: "Newer" },
    { id: "g4", kind: "arrow", points: [0, 0] },
  ],
})!;
const graphics = graphicsOf(snapshot);
const byId = (id: string) => graphics.find((g) => g.id === id)!;

describe("board graphics", () => {
  it("keeps markers and boundaries, and names a marker after its objective", () => {
    expect(graphics.map((g) => g.id)).toEqual(["g1", "g2", "g3"]);
    expect(graphicLabel(byId("g1"), snapshot)).toBe("Take the bridge");
    expect(graphicLabel(byId("g3"), snapshot)).toBe("Newer");
  });

  it.each([
    ["the newest of two markers in reach", { x: 103, y: 100 }, "g3"],
    ["a marker just in reach", { x: 100, y: 88 }, "g1"],
    [
      "a boundary by its segment, not only its corners",
      { x: 200, y: 110 },
      "g2",
    ],
    ["nothing beyond 12 units", { x: 150, y: 150 }, null],
  ])("a press finds %s", (_, p, id) => {
    expect(graphicAt(graphics, p)?.id ?? null).toBe(id);
  });

  it("drags a whole graphic, or only the boundary corner pressed", () => {
    const boundary: BoardGraphic = byId("g2");
    expect(cornerAt(boundary, { x: 195, y: 4 })).toBe(1);
    expect(cornerAt(boundary, { x: 100, y: 0 })).toBe(-1);
    expect(cornerAt(byId("g1"), { x: 100, y: 100 })).toBe(-1);
    expect(draggedPoints(boundary, 1, 10.4, -5)).toEqual([
      { x: 0, y: 0 },
      { x: 210, y: -5 },
      { x: 200, y: 200 },
    ]);
    expect(draggedPoints(boundary, -1, 1, 1).map((q) => q.x)).toEqual([
      1, 201, 201,
    ]);
  });

  it("cuts an objective's label at 24 characters in the menu", () => {
    expect(markerEntry("Take the bridge")).toBe("Take the bridge");
    expect(markerEntry("Secure the northern ridge line")).toBe(
      "Secure the northern ridg…",
    );
  });
});
