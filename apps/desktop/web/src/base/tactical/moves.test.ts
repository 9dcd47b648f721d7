import { describe, expect, it } from "vitest";
import {
  type TacticalEvent,
  type TacticalSnapshot,
  normalizeSnapshot,
} from "./model";
import { onlyMoved } from "./moves";
import { applyTacticalEvent } from "./reducer";

const board = normalizeSnapshot({
  boardId: "b1",
  seq: 1,
  board: { id: "b1", name: "Board", revision: 1 },
  units: [
    { id: "u1", callsign: "A", x: 0, y: 0, revision: 1 },
    { id: "u2", callsign: "B", x: 200, y: 0, revision: 1 },
  ],
  objectives: [{ id: "o1", label: "Hold", revision: 1 }],
})!;

const after = (op: Record<string, unknown>): TacticalSnapshot => {
  const out = applyTacticalEvent(board, {
    boardId: "b1",
    seq: 2,
    at: "2026-01-01T00:00:00Z",
    op: op as TacticalEvent["op"],
  });
  if (out.kind !== "applied") throw new Error(out.kind);
  return out.snapshot;
};

describe("telling a move from a change of what the board holds", () => {
  it.each([
    [
      "a unit moved",
      { type: "moveNode", id: "u2", x: 5, y: 9, revision: 2 },
      true,
    ],
    [
      "a unit renamed",
      {
        type: "upsertUnit",
        unit: { id: "u2", callsign: "C", x: 200, y: 0, revision: 2 },
      },
      false,
    ],
    [
      "a unit added",
      {
        type: "upsertUnit",
        unit: { id: "u3", callsign: "D", x: 0, y: 90, revision: 1 },
      },
      false,
    ],
    [
      "an objective changed",
      {
        type: "upsertObjective",
        objective: { id: "o1", label: "Take", revision: 2 },
      },
      false,
    ],
  ])("%s", (_, op, moved) => {
    const next = after(op);
    expect(next).not.toBe(board);
    expect(onlyMoved(board, next)).toBe(moved);
  });

  it("another board's copy is never a move of this one", () => {
    expect(onlyMoved(board, { ...board, boardId: "b2" })).toBe(false);
  });
});
