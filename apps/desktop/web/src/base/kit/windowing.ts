/**
 * The arithmetic of a windowed list: which rows of a long list are worth
 * drawing for a scroll position, and how tall the space is that stands in
 * for the rows left out. Rows may differ in height; a row not yet drawn
 * counts at its estimate until it has been measured.
 */

/** Where a list's rows start: `top(i)` for 0 ≤ i ≤ count, `top(count)` its full height. */
export interface RowTops {
  readonly count: number;
  top(i: number): number;
}

/** The tops of rows of the given heights, every one added up front. */
export function rowOffsets(heights: ArrayLike<number>): RowTops {
  const out = new Float64Array(heights.length + 1);
  for (let i = 0; i < heights.length; i++) out[i + 1] = out[i]! + heights[i]!;
  return {
    count: heights.length,
    top: (i) => out[Math.max(0, Math.min(heights.length, i))]!,
  };
}

/** How many of the sorted `list` are below `x`. */
function below(list: readonly number[], x: number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid]! < x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The tops of a long list's rows, worked out when asked: the estimates'
 * sum (one multiplication for a list of one estimate), plus what the rows
 * measured otherwise add or take away. Tens of thousands of rows of which a
 * few screens were ever drawn need no pass over every row, neither when the
 * list changes nor when a row is measured.
 */
export class RowLayout implements RowTops {
  private readonly each: number | null;
  private readonly estimates: Float64Array | null;
  private readonly estimateOf: (i: number) => number;
  /** The rows measured at other than their estimate, in order … */
  private readonly rows: number[];
  /** … what each adds to its estimate … */
  private readonly extra: number[];
  /** … and the sum of those before each (one more entry: the sum of all). */
  private readonly sums: number[];

  /**
   * `estimate`: one height for every row not measured, or each row's own
   * (summed once here); `measured`: rows and their heights, in any order.
   * With `from`, the rows before `from.kept` are those of `from.layout`,
   * taken as they are: a log that grows at its end keeps what it laid out
   * already instead of going over every row again. `estimate` must then
   * give those rows what it gave them there.
   */
  constructor(
    readonly count: number,
    estimate: number | ((i: number) => number),
    measured: Iterable<readonly [number, number]> = [],
    from?: { layout: RowLayout; kept: number },
  ) {
    const base =
      from &&
      (typeof estimate === "number"
        ? from.layout.each === estimate
        : from.layout.estimates !== null)
        ? from.layout
        : null;
    const kept = base
      ? Math.max(0, Math.min(from!.kept, base.count, count))
      : 0;
    if (typeof estimate === "number") {
      this.each = estimate;
      this.estimates = null;
      this.estimateOf = () => estimate;
    } else {
      this.each = null;
      const out = new Float64Array(count + 1);
      if (base) out.set(base.estimates!.subarray(0, kept + 1));
      for (let i = kept; i < count; i++) out[i + 1] = out[i]! + estimate(i);
      this.estimates = out;
      this.estimateOf = (i) => out[i + 1]! - out[i]!;
    }
    const k = base ? below(base.rows, kept) : 0;
    this.rows = base ? base.rows.slice(0, k) : [];
    this.extra = base ? base.extra.slice(0, k) : [];
    this.sums = base ? base.sums.slice(0, k + 1) : [0];
    const known = [...measured].filter(([i]) => i >= kept && i < count);
    // Rows found by walking the keys come in order already.
    if (known.some(([i], k) => k > 0 && i < known[k - 1]![0]))
      known.sort((a, b) => a[0] - b[0]);
    for (const [i, height] of known) {
      const extra = height - this.estimateOf(i);
      if (extra === 0 || this.rows[this.rows.length - 1] === i) continue;
      this.rows.push(i);
      this.extra.push(extra);
      this.sums.push(this.sums[this.sums.length - 1]! + extra);
    }
  }

  /** Row `i`'s height before it is measured. */
  estimate(i: number): number {
    return this.estimateOf(i);
  }

  top(i: number): number {
    const at = Math.max(0, Math.min(this.count, i));
    const base = this.each !== null ? at * this.each : this.estimates![at]!;
    return base + this.sums[below(this.rows, at)]!;
  }

  /** Row `i` was measured `height` tall. */
  measure(i: number, height: number): void {
    if (i < 0 || i >= this.count) return;
    const extra = height - this.estimateOf(i);
    const k = below(this.rows, i);
    const there = this.rows[k] === i;
    if (there && extra === 0) {
      this.rows.splice(k, 1);
      this.extra.splice(k, 1);
    } else if (there) this.extra[k] = extra;
    else if (extra !== 0) {
      this.rows.splice(k, 0, i);
      this.extra.splice(k, 0, extra);
    } else return;
    this.sums.length = this.rows.length + 1;
    for (let j = k; j < this.rows.length; j++)
      this.sums[j + 1] = this.sums[j]! + this.extra[j]!;
  }
}

/** The row under height `y` (clamped to the list; -1 for an empty list). */
export function rowAt(tops: RowTops, y: number): number {
  const n = tops.count;
  if (n <= 0) return -1;
  let lo = 0;
  let hi = n - 1;
  // The last row whose top is at or above y.
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (tops.top(mid) <= y) lo = mid;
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
  tops: RowTops,
  top: number,
  height: number,
  overscan: number,
): RowRange {
  const n = tops.count;
  if (n <= 0) return { from: 0, to: 0 };
  const first = rowAt(tops, Math.max(0, top));
  // A row that starts exactly at the bottom edge is not in view.
  const last = rowAt(tops, Math.max(top, top + height - 0.5));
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
  tops: RowTops,
  drawn: readonly number[],
  from: number,
  to: number,
): Piece[] {
  const out: Piece[] = [];
  let at = from;
  const gap = (until: number) => {
    const height = tops.top(until) - tops.top(at);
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
  tops: RowTops,
  i: number,
  top: number,
  height: number,
  align: "nearest" | "center",
): number {
  const rowTop = tops.top(i);
  const rowBottom = tops.top(i + 1);
  if (align === "center")
    return Math.max(0, rowTop - (height - (rowBottom - rowTop)) / 2);
  if (rowTop < top) return rowTop;
  if (rowBottom > top + height) return Math.max(0, rowBottom - height);
  return top;
}
