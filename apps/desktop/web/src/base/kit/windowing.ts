/**
 * The arithmetic of a windowed list: which rows of a long list are worth
 * drawing for a scroll position, and how tall the space is that stands in
 * for the rows left out. Rows may differ in height; a row not yet drawn
 * counts at its estimate until it has been measured.
 */

/** `offsets[i]` is the top of row i; `offsets[n]` is the list's full height. */
export function rowOffsets(heights: ArrayLike<number>): Float64Array {
  const out = new Float64Array(heights.length + 1);
  for (let i = 0; i < heights.length; i++) out[i + 1] = out[i]! + heights[i]!;
  return out;
}

/** The row under height `y` (clamped to the list; -1 for an empty list). */
export function rowAt(offsets: Float64Array, y: number): number {
  const n = offsets.length - 1;
  if (n <= 0) return -1;
  let lo = 0;
  let hi = n - 1;
  // The last row whose top is at or above y.
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid]! <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

export interface RowRange {
  /** First row drawn. */
  from: number;
  /** One past the last row drawn. */
  to: number;
}

/**
 * The rows that meet the view from `top` to `top + height`, widened by
 * `overscan` rows on each side so a short scroll finds them drawn already.
 */
export function visibleRows(
  offsets: Float64Array,
  top: number,
  height: number,
  overscan: number,
): RowRange {
  const n = offsets.length - 1;
  if (n <= 0) return { from: 0, to: 0 };
  const first = rowAt(offsets, Math.max(0, top));
  // A row that starts exactly at the bottom edge is not in view.
  const last = rowAt(offsets, Math.max(top, top + height - 0.5));
  return {
    from: Math.max(0, first - overscan),
    to: Math.min(n, last + 1 + overscan),
  };
}

/**
 * The rows to draw, in order: the range, plus the rows that must stay drawn
 * wherever the view is (the one holding the focus, a group's heading).
 */
export function drawnRows(
  range: RowRange,
  keep: readonly number[],
  count: number,
): number[] {
  const extra = keep
    .filter((i) => i >= 0 && i < count && (i < range.from || i >= range.to))
    .sort((a, b) => a - b);
  const out: number[] = [];
  let k = 0;
  for (let i = range.from; i < range.to; i++) {
    while (k < extra.length && extra[k]! < i) {
      if (out[out.length - 1] !== extra[k]) out.push(extra[k]!);
      k++;
    }
    out.push(i);
  }
  for (; k < extra.length; k++)
    if (out[out.length - 1] !== extra[k]) out.push(extra[k]!);
  return out;
}

export type Piece = { row: number } | { gap: number; key: string };

/**
 * The pieces of rows `from`..`to` (a group of the list): each drawn row in
 * its place, and one spacer for every run of rows left out.
 */
export function piecesOf(
  offsets: Float64Array,
  drawn: readonly number[],
  from: number,
  to: number,
): Piece[] {
  const out: Piece[] = [];
  let at = from;
  const gap = (until: number) => {
    const height = offsets[until]! - offsets[at]!;
    if (until > at) out.push({ gap: height, key: `gap-${at}` });
  };
  for (const row of drawn) {
    if (row < from || row >= to) continue;
    gap(row);
    out.push({ row });
    at = row + 1;
  }
  gap(to);
  return out;
}

/**
 * Where to scroll so row `i` is in view: "nearest" moves only as far as
 * needed (not at all when it is in view already), "center" centres it.
 */
export function scrollFor(
  offsets: Float64Array,
  i: number,
  top: number,
  height: number,
  align: "nearest" | "center",
): number {
  const rowTop = offsets[i] ?? 0;
  const rowBottom = offsets[i + 1] ?? rowTop;
  if (align === "center")
    return Math.max(0, rowTop - (height - (rowBottom - rowTop)) / 2);
  if (rowTop < top) return rowTop;
  if (rowBottom > top + height) return Math.max(0, rowBottom - height);
  return top;
}
