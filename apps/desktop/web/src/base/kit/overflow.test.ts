import { describe, expect, it } from "vitest";
import { fittingCount } from "./overflow";

describe("items that fit in a row", () => {
  it.each([
    {
      widths: [50, 50, 50],
      available: 170,
      want: 3,
      why: "all fit, no more control",
    },
    {
      widths: [50, 50, 50],
      available: 160,
      want: 3,
      why: "exactly fits with gaps",
    },
    {
      widths: [50, 50, 50],
      available: 159,
      want: 1,
      why: "the more control needs room too",
    },
    {
      widths: [50, 50, 80],
      available: 165,
      want: 2,
      why: "two items, a gap and the control",
    },
    { widths: [50, 50, 50], available: 20, want: 0, why: "only the control" },
    { widths: [], available: 0, want: 0, why: "nothing to place" },
  ])("$why", ({ widths, available, want }) => {
    expect(fittingCount(widths, available, 5, 50)).toBe(want);
  });
});
