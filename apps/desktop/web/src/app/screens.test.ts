import { describe, expect, it } from "vitest";
import { SECTIONS } from "../base/root/sections";
import { NAVIGATION, SCREENS } from "./screens";

describe("the screens the features contribute", () => {
  it("fill every known section once", () => {
    const sections = SCREENS.map((s) => s.section);
    // A second screen for a section would never be drawn; a missing one
    // would never be listed.
    expect(new Set(sections).size).toBe(sections.length);
    expect([...sections].sort()).toEqual([...SECTIONS].sort());
  });

  it.each([
    [
      "standard",
      ["dock", "operations", "calendar", "missions", "profile", "settings"],
    ],
    [
      "operations",
      [
        "dock",
        "operations",
        "logistics",
        "calendar",
        "missions",
        "tactical",
        "settings",
      ],
    ],
    [
      "command",
      [
        "dock",
        "operations",
        "calendar",
        "tactical",
        "mission",
        "logistics",
        "catalog",
        "knowledge",
        "training",
        "analytics",
        "automation",
        "packs",
        "workspace",
        "settings",
      ],
    ],
    [
      "admin",
      [
        "dock",
        "status",
        "catalog",
        "analytics",
        "automation",
        "packs",
        "calendar",
        "workspace",
        "operations",
        "settings",
        "profile",
      ],
    ],
  ])("put %s's own list first, the rest in registration order", (mode, own) => {
    const { primary, more } = NAVIGATION.arrange(mode, ["administrator"]);
    expect(primary).toEqual(own);
    expect(more).toEqual(
      SCREENS.map((s) => s.section).filter((s) => !own.includes(s)),
    );
  });
});

describe("sections by workspace mode", () => {
  // Every role keeps at most seven entries before the channels; nothing is
  // lost, the rest leads the other sections.
  it.each([
    [
      "standard",
      ["dock", "operations", "calendar", "missions", "profile", "settings"],
    ],
    [
      "operations",
      [
        "dock",
        "operations",
        "logistics",
        "calendar",
        "missions",
        "tactical",
        "settings",
      ],
    ],
    ["command", ["dock", "operations", "calendar", "tactical", "settings"]],
    [
      "admin",
      ["dock", "status", "calendar", "operations", "settings", "profile"],
    ],
  ])("the sidebar lists %s as %j first", (mode, primary) => {
    const arranged = NAVIGATION.arrange(mode, ["administrator"]);
    const folded = NAVIGATION.fold(arranged);
    expect(folded.primary).toEqual(primary);
    expect([...folded.primary, ...folded.more].sort()).toEqual(
      [...arranged.primary, ...arranged.more].sort(),
    );
    const away = arranged.primary.filter((s) => !primary.includes(s));
    expect(folded.more.slice(0, away.length)).toEqual(away);
  });

  it("moves sections the member may not open to Explore, unless nothing is known", () => {
    const member = NAVIGATION.arrange("command", ["member"]);
    expect(member.primary).not.toContain("analytics");
    expect(member.more).toEqual(
      expect.arrayContaining(["analytics", "automation", "packs"]),
    );
    expect(NAVIGATION.arrange("command", ["administrator"]).primary).toEqual(
      expect.arrayContaining(["analytics", "automation", "packs"]),
    );
    expect(NAVIGATION.arrange("command", []).primary).toContain("analytics");
  });

  it.each([
    [["member", "logistics"], "logistics"],
    [["commander"], "mission"],
    [["admin", "commander"], "status"],
    [[], "profile"],
  ])("arranges auto with lanes %j to include %s", (lanes, section) => {
    const { primary, more } = NAVIGATION.arrange("auto", [], lanes);
    expect(primary).toContain(section);
    expect(primary.length + more.length).toBe(18);
  });
});
