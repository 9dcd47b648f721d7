import { describe, expect, it } from "vitest";
import { emptyResult, openFindingCount } from "./model";

describe("the readiness tab's count", () => {
  it.each([
    [{}, 0],
    [{ blockers: 3 }, 3],
    [{ blockers: 3, overridden: 2, warnings: 4, suggestions: 9 }, 5],
    [{ blockers: 1, overridden: 1 }, 0],
  ])("%j counts %i", (counts, expected) => {
    expect(openFindingCount({ ...emptyResult("op-1"), ...counts })).toBe(
      expected,
    );
  });
});
