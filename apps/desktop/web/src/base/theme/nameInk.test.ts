import { describe, expect, it } from "vitest";
import { contrastRatio, inkOnLight } from "./contrast";
import { PRESETS } from "./tokens";
import { nameColour, nameInk } from "../kit/identity";

// Style sheets are not modules in the page tests, so the file is read as
// text through Node, from the pages' folder where the tests run.
const fsModule = "node:fs";
const { readFileSync } = (await import(/* @vite-ignore */ fsModule)) as {
  readFileSync(path: string, encoding: "utf8"): string;
};
const tokensCss = readFileSync("src/styles/tokens.css", "utf8");

/** The custom properties of the first rule with exactly this selector. */
function block(selector: string): Record<string, string> {
  const css = tokensCss.replace(/\/\*[\s\S]*?\*\//g, "");
  const blocks = [...css.matchAll(/([^{}]+)\{([^}]*)\}/g)];
  const out: Record<string, string> = {};
  for (const [, sel, body] of blocks) {
    if (sel!.trim() !== selector) continue;
    for (const [, k, v] of body!.matchAll(/(--[\w-]+):\s*([^;]+);/g))
      out[k!] ??= v!.trim();
  }
  return out;
}

describe("member name inks", () => {
  const dark = block(":root");
  const light = block(':root[data-theme="light"]');

  it("are the avatar hues on a dark ground", () => {
    for (const id of ["a", "b", "acc-ada", "acc-bea", "x", "yy", "zzz", "q1"]) {
      const index = /--cv-name-(\d)/.exec(nameInk(id))![1];
      expect(dark[`--cv-name-${index}`]).toBe(nameColour(id));
    }
  });

  it("read at 4.5:1 or better on every light surface, the warm one too", () => {
    const warm = PRESETS.find((p) => p.id === "warm-light")!.overrides;
    const surfaces = [
      light["--cv-bg"],
      light["--cv-bg-elevated"],
      light["--cv-panel"],
      light["--cv-panel-strong"],
      warm.bg,
      warm["bg-elevated"],
      warm.panel,
      warm["panel-strong"],
    ].filter((c): c is string => typeof c === "string");
    expect(surfaces).toHaveLength(8);
    for (let i = 0; i < 8; i++) {
      const ink = light[`--cv-name-${i}`]!;
      for (const ground of surfaces)
        expect(
          contrastRatio(ink, ground),
          `${ink} on ${ground}`,
        ).toBeGreaterThanOrEqual(4.5);
    }
  });

  it("darkens a role's colour for the light look only as far as it must", () => {
    for (const role of ["#8b949e", "#f1c40f", "#35c9e0", "#ffffff"]) {
      const ink = inkOnLight(role);
      expect(contrastRatio(ink, "#efe8dc"), role).toBeGreaterThanOrEqual(4.5);
      expect(contrastRatio(ink, "#eef3f4"), role).toBeGreaterThanOrEqual(4.5);
    }
    expect(inkOnLight("#1d3557")).toBe("#1d3557");
  });
});
