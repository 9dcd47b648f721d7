import { describe, expect, it } from "vitest";
import {
  RowLayout,
  type RowTops,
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

describe("a long list's layout", () => {
  it("tops every row as adding up the heights would, through any measurements", () => {
    let seed = 11;
    const random = (n: number) => {
      seed = (seed * 48271) % 2147483647;
      return seed % n;
    };
    const n = 240;
    const perRow = (i: number) => (i % 7 === 0 ? 32 : 44);
    for (const estimate of [44, perRow]) {
      const estimateOf = (i: number) =>
        typeof estimate === "number" ? estimate : estimate(i);
      const heights = Array.from({ length: n }, (_, i) => estimateOf(i));
      const layout = new RowLayout(n, estimate);
      const tops = (t: { top(i: number): number }) =>
        Array.from({ length: n + 1 }, (_, i) => t.top(i));
      // Rows measured taller, shorter, at their estimate again, and the
      // first and last rows among them.
      for (let step = 0; step < 300; step++) {
        const i = step % 50 === 0 ? (step % 100 === 0 ? 0 : n - 1) : random(n);
        const height = random(3) === 0 ? estimateOf(i) : 10 + random(90);
        heights[i] = height;
        layout.measure(i, height);
        const plain = rowOffsets(heights);
        expect(tops(layout)).toEqual(tops(plain));
        const y = random(plain.top(n) + 50) - 20;
        expect([y, rowAt(layout, y)]).toEqual([y, rowAt(plain, y)]);
      }
      // Laid out afresh from the same heights, given in any order.
      const again = new RowLayout(
        n,
        estimate,
        heights.map((h, i) => [i, h] as const).reverse(),
      );
      expect(tops(again)).toEqual(tops(rowOffsets(heights)));
    }
    // Past the ends the tops hold at the list's edges.
    const layout = new RowLayout(3, 10, [[1, 30]]);
    expect([-1, 0, 1, 2, 3, 9].map((i) => layout.top(i))).toEqual([
      0, 0, 10, 40, 50, 50,
    ]);
  });

  it("grows from a layout it keeps the start of as a fresh layout would lay it out", () => {
    const perRow = (i: number) => (i % 5 === 0 ? 30 : 50);
    const tops = (t: RowTops) =>
      Array.from({ length: t.count + 1 }, (_, i) => t.top(i));
    // Each case: the rows kept, and the rows of the list after the change.
    for (const estimate of [40, perRow])
      for (const [kept, count] of [
        [100, 110], // arrivals at the end
        [60, 105], // a change part way, rows after it laid out anew
        [0, 90], // nothing kept
        [100, 80], // fewer rows than kept: only the rows left
      ] as const) {
        const estimateOf = (i: number) =>
          typeof estimate === "number" ? estimate : estimate(i);
        const heights = Array.from({ length: 100 }, (_, i) =>
          i % 3 === 0 ? 20 + i : estimateOf(i),
        );
        const before = new RowLayout(
          100,
          estimate,
          heights.map((h, i) => [i, h] as const),
        );
        // A row measured after the layout was made is kept as well.
        before.measure(7, 99);
        heights[7] = 99;
        // The rows from `kept` on: some measured, the rest at their estimate.
        const after = Array.from({ length: count }, (_, i) =>
          i < kept ? heights[i]! : i % 4 === 0 ? 70 : estimateOf(i),
        );
        const grown = new RowLayout(
          count,
          estimate,
          after.flatMap((h, i) => (i >= kept ? [[i, h] as const] : [])),
          { layout: before, kept },
        );
        expect(tops(grown)).toEqual(tops(rowOffsets(after)));
        // The layout grown from stays as it was.
        expect(tops(before)).toEqual(tops(rowOffsets(heights)));
      }
  });
});
