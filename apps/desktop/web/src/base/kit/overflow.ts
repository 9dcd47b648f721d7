/**
 * How many items of a row, in order, fit in the width it has. When not all
 * do, a "more" control takes its own room at the end, so it is counted in as
 * soon as one item must leave the row.
 */
export function fittingCount(
  widths: readonly number[],
  available: number,
  gap: number,
  moreWidth: number,
): number {
  const total = (n: number) =>
    widths.slice(0, n).reduce((sum, w) => sum + w, 0) +
    gap * Math.max(0, n - 1);
  if (total(widths.length) <= available) return widths.length;
  let n = widths.length - 1;
  while (n > 0 && total(n) + gap + moreWidth > available) n -= 1;
  return n;
}
