import { describe, expect, it } from "vitest";
import {
  drawnRows,
  piecesOf,
  rowAt,
  rowOffsets,
  scrollFor,
  visibleRows,
} from "./windowing";

// Ten rows of 20, then one of 100, then ten of 20: 500 tall in all.
const mixed = rowOffsets([
  ...Array<number>(10).fill(20),
  100,
  ...Array<number>(10).fill(20),
]);

describe("windowed list arithmetic", () => {
  it("finds the row under a height, clamped to the list", () => {
    const cases: [number, number][] = [
      [-5, 0],
      [0, 0],
      [19.9, 0],
      [20, 1],
      [199, 9],
      [200, 10],
      [299, 10],
      [300, 11],
      [10_000, 20],
    ];
    for (const [y, row] of cases)
      expect([y, rowAt(mixed, y)]).toEqual([y, row]);
    expect(rowAt(rowOffsets([]), 10)).toBe(-1);
  });

  it("draws the rows meeting the view plus the overscan on each side", () => {
    const cases: {
      top: number;
      height: number;
      overscan: number;
      want: [number, number];
    }[] = [
      { top: 0, height: 60, overscan: 0, want: [0, 3] },
      { top: 0, height: 60, overscan: 2, want: [0, 5] },
      // A row that starts exactly at the bottom edge is not in view.
      { top: 20, height: 40, overscan: 0, want: [1, 3] },
      { top: 190, height: 30, overscan: 1, want: [8, 12] },
      // The tall row alone fills the view.
      { top: 220, height: 60, overscan: 0, want: [10, 11] },
      { top: 280, height: 500, overscan: 3, want: [7, 21] },
      { top: 5_000, height: 100, overscan: 0, want: [20, 21] },
    ];
    for (const c of cases) {
      const r = visibleRows(mixed, c.top, c.height, c.overscan);
      expect({ ...c, got: [r.from, r.to] }).toEqual({ ...c, got: c.want });
    }
    expect(visibleRows(rowOffsets([]), 0, 100, 5)).toEqual({ from: 0, to: 0 });
  });

  it("keeps the focused row and headings drawn in order, once each", () => {
    expect(drawnRows({ from: 10, to: 13 }, [2, 11, 40, -1, 2], 30)).toEqual([
      2, 10, 11, 12,
    ]);
    expect(drawnRows({ from: 0, to: 2 }, [25, 5], 30)).toEqual([0, 1, 5, 25]);
  });

  it("stands one spacer of the left-out rows' height in for each run", () => {
    const even = rowOffsets(Array<number>(10).fill(10));
    expect(piecesOf(even, [0, 4, 5, 9], 0, 10)).toEqual([
      { row: 0 },
      { gap: 30, key: "gap-1" },
      { row: 4 },
      { row: 5 },
      { gap: 30, key: "gap-6" },
      { row: 9 },
    ]);
    // A group's pieces cover only its own rows, all of its height.
    expect(piecesOf(even, [0, 8], 2, 6)).toEqual([{ gap: 40, key: "gap-2" }]);
    const total = piecesOf(mixed, [10], 0, 21).reduce(
      (sum, p) => sum + ("gap" in p ? p.gap : 100),
      0,
    );
    expect(total).toBe(500);
  });

  it("scrolls only as far as needed to show a row, or centres it", () => {
    const cases: [number, number, "nearest" | "center", number][] = [
      [3, 0, "nearest", 0],
      [12, 0, "nearest", 240],
      [2, 100, "nearest", 40],
      [10, 0, "center", 200],
      [3, 0, "center", 20],
      [0, 100, "center", 0],
    ];
    for (const [row, top, align, want] of cases)
      expect([row, align, scrollFor(mixed, row, top, 100, align)]).toEqual([
        row,
        align,
        want,
      ]);
  });
});
