import { describe, expect, it } from "vitest";
import { SECTIONS } from "../base/root/sections";
import { SCREENS } from "./screens";

describe("the screens the features contribute", () => {
  it("fill known sections, each at most once", () => {
    const sections = SCREENS.map((s) => s.section);
    // A second screen for a section would never be drawn.
    expect(new Set(sections).size).toBe(sections.length);
    for (const section of sections)
      expect(SECTIONS as readonly string[]).toContain(section);
  });
});
