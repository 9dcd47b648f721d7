import { describe, expect, it } from "vitest";
import { normalizePageSettings } from "../settings/normalize";
import { appearanceFor } from "./appearance";

describe("appearanceFor", () => {
  it("resolves the system theme from the system preference", () => {
    const s = normalizePageSettings({ theme: "system" });
    expect(appearanceFor(s, true).attributes["data-theme"]).toBe("light");
    expect(appearanceFor(s, false).attributes["data-theme"]).toBe("dark");
  });

  it.each([
    ["md", 100, 15.5],
    ["sm", 75, 12],
    ["lg", 150, 25.5],
    ["sm", 80, 12],
  ])("font size %s at %i %% is %f px", (fontSize, textScale, px) => {
    expect(
      appearanceFor(normalizePageSettings({ fontSize, textScale }), false)
        .fontSizePx,
    ).toBe(px);
  });

  it("sets exactly one class of each group and the streamer class", () => {
    const a = appearanceFor(
      normalizePageSettings({
        density: "compact",
        streamerMode: true,
        colorVision: "tritanopia",
      }),
      false,
    );
    expect(a.classes).toMatchObject({
      "cv-density-compact": true,
      "cv-density-cozy": false,
      "cv-streamer": true,
    });
    expect(a.attributes["data-color-vision"]).toBe("tritanopia");
    expect(
      appearanceFor(normalizePageSettings({}), false).attributes[
        "data-color-vision"
      ],
    ).toBeNull();
  });
});
