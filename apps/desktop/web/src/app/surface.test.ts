import { describe, expect, it } from "vitest";
import { surfaceFromSearch } from "./surface";

describe("surfaceFromSearch", () => {
  it.each([
    ["?surface=overlay", "overlay"],
    ["?surface=main", "main"],
    ["?surface=OVERLAY", "main"],
    ["", "main"],
  ])("%s → %s", (search, want) => expect(surfaceFromSearch(search)).toBe(want));
});
