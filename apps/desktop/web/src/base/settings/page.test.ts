import { describe, expect, it } from "vitest";
import {
  loadReportBanner,
  numberInput,
  searchSettings,
  visibleCategories,
} from "./page";
import { SETTINGS_KEYS } from "./record";
import { CATEGORIES } from "./page";

describe("settings search", () => {
  it.each([
    ["colours", "themeEditor"],
    ["presets", "themeEditor"],
    ["quiet hours", "quietStartHour"],
    ["spacious", "density"],
    ["ctrl+shift+s", "streamerMode"],
  ])("%j finds %s", (query, key) => {
    expect(searchSettings(query).map((h) => h.itemKey)).toContain(key);
  });

  it("needs every word to match", () => {
    expect(searchSettings("quiet zebra")).toEqual([]);
    expect(searchSettings("   ")).toEqual([]);
  });

  it("hides advanced categories without a query but shows them for a matching search", () => {
    const ids = (q: string, adv: boolean) =>
      visibleCategories(q, adv).map((c) => c.id);
    expect(ids("", false)).not.toContain("keybinds");
    expect(ids("", false)).not.toContain("game");
    expect(ids("", true)).toContain("keybinds");
    expect(ids("keybinds", false)).toEqual(["keybinds"]);
  });

  it("names only real settings keys", () => {
    const keys = CATEGORIES.flatMap((c) =>
      c.sections.flatMap((s) => s.items),
    ).flatMap((i) => (i.type === "control" ? [i.key] : []));
    for (const key of keys) expect(SETTINGS_KEYS).toContain(key);
  });
});

describe("settings page rules", () => {
  it.each([
    ["12.6", 13],
    ["99", 23],
    ["-1", 0],
    ["abc", null],
    ["", null],
    ["Infinity", null],
  ])("number field %j saves %j", (raw, want) =>
    expect(numberInput(raw, 0, 23)).toBe(want),
  );

  it("words the load report banner for each case", () => {
    const base = {
      corruptBackup: null,
      restoredLastGood: false,
      readError: null,
    };
    expect(loadReportBanner(null)).toBeNull();
    expect(loadReportBanner(base)).toBeNull();
    expect(
      loadReportBanner({
        ...base,
        readError: "Permission denied",
        restoredLastGood: true,
      }),
    ).toBe(
      "Your settings file could not be opened (Permission denied), so your last saved settings are in use for now. The file was left untouched.",
    );
    expect(
      loadReportBanner({
        ...base,
        corruptBackup: "/s/settings.json.corrupt-9",
      }),
    ).toBe(
      "Your previous settings file could not be read, so defaults are in use. The damaged file was kept at /s/settings.json.corrupt-9 — nothing was deleted.",
    );
  });
});
