import { describe, expect, it } from "vitest";
import { CATALOGUES } from "./catalogues";
import { labelOf } from "./label";

describe("a server value's label", () => {
  // The translator's way with a missing key: it answers the key.
  const t = (key: string) => CATALOGUES.en![key] ?? key;

  it.each([
    ["ops.state.", "rtb", "Returning to base"],
    ["ops.state.", "docked", "docked"],
    ["ops.status.", "live", "Live"],
  ])("%s%s reads %j", (prefix, value, shown) => {
    expect(labelOf(t, prefix, value)).toBe(shown);
  });
});
