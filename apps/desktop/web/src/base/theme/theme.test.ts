import { describe, expect, it } from "vitest";
import { appearanceFor, overlayAppearanceFor } from "../appearance/appearance";
import { normalizePageSettings } from "../settings/normalize";
import {
  checkThemeContrast,
  contrastRatio,
  exportTheme,
  importTheme,
  onAccent,
  soften,
} from "./contrast";
import { fontAvailable, fontUnavailableNote } from "./fonts";

describe("contrast", () => {
  it.each([
    ["#ffffff", "#000000", 21],
    ["#000000", "#ffffff", 21],
    ["#777777", "#777777", 1],
    ["#cdd9de", "#05090c", 13.87],
  ])("%s on %s is %f:1", (a, b, ratio) => {
    expect(contrastRatio(a, b)).toBe(ratio);
  });

  it("puts dark ink on bright accents and white on deep ones", () => {
    expect(onAccent("#35e0e0")).toBe("#05090c");
    expect(onAccent("#0e6a75")).toBe("#ffffff");
  });

  it("rejects text #333333 on the dark base and warns only for a faint accent", () => {
    const issues = checkThemeContrast({ text: "#333333" }, "dark");
    const onBg = issues.find((i) => i.token === "text" && i.against === "bg");
    expect(onBg).toMatchObject({
      severity: "reject",
      problem: "text",
      ratio: contrastRatio("#333333", "#05090c"),
      required: 4.5,
    });
    const faint = checkThemeContrast({ accent: "#101820" }, "dark");
    expect(faint.map((i) => [i.token, i.severity])).toEqual([
      ["accent", "warn"],
    ]);
  });

  it("leaves the shipped palettes without any issue", () => {
    expect(checkThemeContrast({}, "dark")).toEqual([]);
    expect(checkThemeContrast({}, "light")).toEqual([]);
  });
});

describe("theme file", () => {
  it("round-trips the valid tokens in token order under a default name", () => {
    const text = exportTheme("", {
      text: "#AABBCC",
      bg: "#000000",
      nope: "#ffffff",
    } as never);
    expect(JSON.parse(text)).toEqual({
      corvalenTheme: 1,
      name: "My theme",
      tokens: { bg: "#000000", text: "#aabbcc" },
    });
    expect(Object.keys(JSON.parse(text).tokens)).toEqual(["bg", "text"]);
    expect(text).toContain('\n  "name"');
    expect(importTheme(text)).toEqual({
      ok: true,
      name: "My theme",
      tokens: { bg: "#000000", text: "#aabbcc" },
    });
  });

  it.each([
    ["{", "notJson"],
    ["[1]", "notTheme"],
    ['{"corvalenTheme":2,"tokens":{"bg":"#000000"}}', "version"],
    ['{"corvalenTheme":1,"tokens":{"bg":"red"}}', "noTokens"],
  ])("refuses %s", (text, error) => {
    expect(importTheme(text)).toEqual({ ok: false, error });
  });

  it("trims and cuts the name, and names a nameless import", () => {
    const long = `  ${"x".repeat(50)}  `;
    const r = importTheme(
      JSON.stringify({
        corvalenTheme: 1,
        name: long,
        tokens: { bg: "#000000" },
      }),
    );
    expect(r.ok && r.name).toBe("x".repeat(40));
    const blank = importTheme(
      '{"corvalenTheme":1,"name":" ","tokens":{"bg":"#000000"}}',
    );
    expect(blank.ok && blank.name).toBe("Imported theme");
  });
});

describe("applied appearance", () => {
  const styleOf = (a: ReturnType<typeof appearanceFor>, id: string) =>
    a.styles.find(([k]) => k === id)?.[1] ?? null;

  it("resolves the system theme and lays Warm Light over the system preset in light mode", () => {
    const s = normalizePageSettings({ theme: "system", themePreset: "system" });
    const a = appearanceFor(s, true);
    expect(a.attributes["data-theme"]).toBe("light");
    expect(a.attributes["data-cv-preset"]).toBe("system");
    expect(styleOf(a, "cv-palettes")).toMatch(
      /:root\[data-cv-preset="system"\]\[data-theme="light"\] \{ --cv-bg: #f6f1e8;/,
    );
  });

  it("applies a personal theme only in its mode and never under high contrast", () => {
    const custom = {
      enabled: true,
      name: "Mine",
      mode: "dark",
      tokens: { accent: "#ff0000" },
    };
    const on = appearanceFor(
      normalizePageSettings({ customTheme: custom }),
      false,
    );
    expect(on.classes["cv-personal-theme"]).toBe(true);
    expect(styleOf(on, "cv-personal-theme")).toBe(
      ':root[data-theme="dark"].cv-personal-theme { --cv-cyan: #ff0000; --cv-on-accent: #05090c; }',
    );
    const hc = appearanceFor(
      normalizePageSettings({ customTheme: custom, highContrast: true }),
      false,
    );
    expect(hc.classes["cv-personal-theme"]).toBe(false);
    expect(styleOf(hc, "cv-personal-theme")).toBeNull();
  });

  it("writes the chosen fonts, the chat scale and the softened accent only when asked", () => {
    const plain = appearanceFor(normalizePageSettings({}), false);
    expect(styleOf(plain, "cv-typography")).toBeNull();
    expect(styleOf(plain, "cv-chat-scale")).toBeNull();
    expect(styleOf(plain, "cv-reduced-color")).toBeNull();
    const chosen = appearanceFor(
      normalizePageSettings({
        fontSans: "orbitron",
        chatTextScale: 150,
        reducedColor: true,
        accent: "orange",
      }),
      false,
    );
    expect(styleOf(chosen, "cv-typography")).toContain(
      "--cv-font-sans: var(--cv-emoji-families), Orbitron",
    );
    expect(styleOf(chosen, "cv-typography")).not.toContain("--cv-font-mono");
    expect(styleOf(chosen, "cv-chat-scale")).toContain("--cv-chat-scale: 1.5;");
    expect(styleOf(chosen, "cv-reduced-color")).toContain(
      `--cv-cyan: ${soften("#fb923c")};`,
    );
  });

  it("softens towards grey and keeps greys as they are", () => {
    expect(soften("#808080")).toBe("#808080");
    const s = soften("#ff0000");
    expect(s).not.toBe("#ff0000");
    expect(parseInt(s.slice(3, 5), 16)).toBeGreaterThan(0);
  });
});

type Probe = ((family: string) => boolean) | undefined;
const refuses: Probe = () => {
  throw new Error("no");
};

describe("overlay appearance", () => {
  const look = {
    theme: "system",
    preset: "system",
    accent: "teal",
    reducedMotion: false,
    colorVision: "none",
    highContrast: false,
    reducedTransparency: false,
    reducedColor: true,
  };
  it("resolves the system theme, falls back to cyan and drops unset attributes", () => {
    const a = overlayAppearanceFor(look, true);
    expect(a.attributes).toEqual({
      "data-theme": "light",
      "data-cv-preset": "system",
      "data-accent": "cyan",
      "data-reduced-motion": null,
      "data-color-vision": null,
    });
    expect(a.fontSizePx).toBeNull();
    expect(a.styles.map(([id, css]) => [id, css !== null])).toEqual([
      ["cv-palettes", true],
      ["cv-reduced-color", true],
    ]);
    expect(
      overlayAppearanceFor({ ...look, theme: "light" }, false).attributes[
        "data-theme"
      ],
    ).toBe("light");
  });
});

describe("fonts", () => {
  it.each<[string | null, Set<string>, Probe, boolean]>([
    ["Orbitron", new Set(["Orbitron"]), undefined, false],
    ["Orbitron", new Set<string>(), () => false, true],
    ["Furore", new Set<string>(), () => false, false],
    ["Furore", new Set<string>(), () => true, true],
    ["Furore", new Set<string>(), refuses, true],
    ["Furore", new Set<string>(), undefined, true],
    [null, new Set<string>(), () => false, true],
  ])("%s available: %#", (probe, failedServed, check, expected) => {
    expect(fontAvailable(probe, { failedServed, check })).toBe(expected);
  });

  it("notes why a family is missing", () => {
    expect(fontUnavailableNote("Orbitron", "Orbitron")).toBe(
      "Orbitron — Bundled with Corvalen under the SIL OFL 1.1, but this build's font file did not load.",
    );
    expect(fontUnavailableNote("Bank Gothic", "Bank Gothic")).toBe(
      "Bank Gothic — Bank Gothic is a commercial typeface. Install a licensed copy on this computer and it becomes selectable.",
    );
    expect(fontUnavailableNote("Arial", "Arial")).toBe(
      "Arial is not installed on this computer",
    );
  });
});
