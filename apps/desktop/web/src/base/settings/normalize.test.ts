import { describe, expect, it } from "vitest";
import { defaultPageSettings, normalizePageSettings } from "./normalize";
import { SETTINGS_KEYS } from "./record";

const norm = (patch: Record<string, unknown>) =>
  normalizePageSettings({ ...defaultPageSettings(), ...patch });

describe("normalizePageSettings", () => {
  it.each([["text"], [[1, 2]], [null], [undefined], [42]])(
    "turns %j into the defaults with all 85 keys in order",
    (input) => {
      const s = normalizePageSettings(input);
      expect(Object.keys(s)).toEqual([...SETTINGS_KEYS]);
      expect(Object.keys(s)).toHaveLength(85);
      expect(s).toEqual(defaultPageSettings());
    },
  );

  it("gives every field its default", () => {
    const d = defaultPageSettings();
    expect(d).toMatchObject({
      theme: "dark",
      themePreset: "rivuzez-dark",
      locale: "system",
      quietStartHour: 22,
      speechVolume: 80,
      memberPaneWidth: 224,
      settingsVersion: 1,
      showUnreadBadge: true,
      customTheme: { enabled: false, name: "", mode: "dark", tokens: {} },
    });
  });

  it("drops unknown keys and replaces only the wrong values", () => {
    const s = normalizePageSettings({
      extra: 1,
      accent: "teal",
      density: "compact",
      telemetry: "yes",
      locale: "",
    });
    expect(s).not.toHaveProperty("extra");
    expect(s).toMatchObject({
      accent: "cyan",
      density: "compact",
      telemetry: false,
      locale: "system",
    });
  });

  it.each([
    [300, 200],
    [74.6, 75],
    ["100", 100],
    [Number.NaN, 100],
    [Infinity, 100],
    [-5, 75],
    [150.5, 151],
  ])("uiScale %j → %j", (value, want) =>
    expect(norm({ uiScale: value }).uiScale).toBe(want),
  );

  it.each([
    ["light", "charcoal", "warm-light"],
    ["dark", "warm-light", "rivuzez-dark"],
    ["system", "charcoal", "system"],
    ["dark", "cool-slate", "cool-slate"],
    ["light", "warm-light", "warm-light"],
  ])("theme %s with preset %s gives %s", (theme, themePreset, want) => {
    expect(norm({ theme, themePreset }).themePreset).toBe(want);
  });

  it("keeps the first of two saved communities whose keys differ in case, trimming and cutting", () => {
    const s = norm({
      savedCommunities: [
        {
          key: " Alpha ",
          name: "x".repeat(70),
          label: "L",
          icon: "🛰️🛰️🛰️🛰️🛰️",
          iconImage: "data:image/PNG;base64,AAAA",
        },
        { key: "alpha", name: "second" },
        { key: "bad\u0001key" },
        { key: "" },
        { key: "beta", iconImage: "data:image/svg+xml;base64,AAAA" },
        { key: "gamma", iconImage: "data:image/png;base64,AA AA" },
        "not an object",
      ],
    });
    expect(s.savedCommunities.map((c) => c.key)).toEqual([
      "Alpha",
      "beta",
      "gamma",
    ]);
    expect(s.savedCommunities[0]).toMatchObject({
      name: "x".repeat(60),
      iconImage: "data:image/PNG;base64,AAAA",
    });
    expect(Array.from(s.savedCommunities[0]!.icon)).toHaveLength(8);
    expect(s.savedCommunities[1]!.iconImage).toBe("");
    expect(s.savedCommunities[2]!.iconImage).toBe("");
  });

  it("limits the lists", () => {
    const many = (n: number, f: (i: number) => unknown) =>
      Array.from({ length: n }, (_, i) => f(i));
    const s = norm({
      savedCommunities: many(30, (i) => ({ key: `k${i}` })),
      themePresets: many(20, (i) => ({ name: `p${i}` })),
      registeredGames: many(40, (i) => ({
        id: `g${i}`,
        name: `G${i}`,
        exe: `game${i}.exe`,
      })),
    });
    expect([
      s.savedCommunities.length,
      s.themePresets.length,
      s.registeredGames.length,
    ]).toEqual([24, 12, 32]);
  });

  it("applies the registered-game rules", () => {
    const s = norm({
      registeredGames: [
        { id: "sc", name: " Star\u0007 Citizen ", exe: "StarCitizen.EXE" },
        { id: "full", name: "Path", exe: "C:\\Games\\game.exe" },
        { id: "sc", name: "Dup id", exe: "other.exe" },
        {
          id: "dup-exe",
          name: "Dup exe",
          exe: "starcitizen.exe",
          share: false,
        },
        { id: "Upper", name: "Bad id", exe: "upper.exe" },
        { id: "blank", name: "   ", exe: "blank.exe" },
        { id: "short", name: "Short", exe: ".exe" },
        { id: "kept", name: "Kept", exe: "kept (x64).exe", share: false },
      ],
    });
    expect(s.registeredGames).toEqual([
      { id: "sc", name: "Star Citizen", exe: "StarCitizen.EXE", share: true },
      { id: "kept", name: "Kept", exe: "kept (x64).exe", share: false },
    ]);
  });

  it("keeps each known sound once in the given order", () => {
    expect(
      norm({ disabledSounds: ["mute", "bogus", "mute", "join", 3] })
        .disabledSounds,
    ).toEqual(["mute", "join"]);
  });

  it("filters theme tokens and enables a custom theme only with a surviving token", () => {
    const s = norm({
      customTheme: {
        enabled: true,
        name: "n".repeat(50),
        mode: "sepia",
        tokens: { bg: "#AABBCC", text: "red", nope: "#000000" },
      },
      themePresets: [
        { name: "  ", tokens: {} },
        { name: "  Mine  ", tokens: { accent: "#123456" } },
      ],
    });
    expect(s.customTheme).toEqual({
      enabled: true,
      name: "n".repeat(40),
      mode: "dark",
      tokens: { bg: "#aabbcc" },
    });
    expect(s.themePresets).toEqual([
      { name: "Mine", tokens: { accent: "#123456" } },
    ]);
    expect(
      norm({ customTheme: { enabled: true, tokens: { text: "red" } } })
        .customTheme.enabled,
    ).toBe(false);
  });

  it("cleans the speech voice and always sets the version", () => {
    const s = norm({
      speechVoice: "a\u0000b\u007fc" + "v".repeat(300),
      settingsVersion: 7,
    });
    expect(s.speechVoice.startsWith("abc")).toBe(true);
    expect(Array.from(s.speechVoice)).toHaveLength(200);
    expect(s.settingsVersion).toBe(1);
  });
});
