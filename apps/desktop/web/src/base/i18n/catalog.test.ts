import { describe, expect, it } from "vitest";
import { accountDe } from "./account.de";
import { accountEn } from "./account.en";
import { catalogDe } from "./catalog.de";
import { catalogEn } from "./catalog.en";
import { CATALOGUES } from "./catalogues";
import { kitDe } from "./kit.de";
import { kitEn } from "./kit.en";
import { serverProfileDe } from "./serverProfile.de";
import { serverProfileEn } from "./serverProfile.en";
import { settingsDe } from "./settings.de";
import { settingsEn } from "./settings.en";
import { tacticalBoardDe } from "./tacticalBoard.de";
import { tacticalBoardEn } from "./tacticalBoard.en";
import { tacticalTemplatesDe } from "./tacticalTemplates.de";
import { tacticalTemplatesEn } from "./tacticalTemplates.en";
import { radarDe } from "./radar.de";
import { radarEn } from "./radar.en";
import { tacticalRosterDe } from "./tacticalRoster.de";
import { tacticalRosterEn } from "./tacticalRoster.en";
import { tacticalScreenDe } from "./tacticalScreen.de";
import { tacticalScreenEn } from "./tacticalScreen.en";
import { themeDe } from "./theme.de";
import { themeEn } from "./theme.en";

// The names of the values a text takes, each once; plural branches are not names.
const placeholders = (text: string) =>
  [...new Set([...text.matchAll(/\{(\w+)\s*[,}]/g)].map((m) => m[1]))].sort();

describe.each([
  ["catalog", catalogEn, catalogDe],
  ["server profile", serverProfileEn, serverProfileDe],
  ["account", accountEn, accountDe],
  ["settings", settingsEn, settingsDe],
  ["theme", themeEn, themeDe],
  ["kit", kitEn, kitDe],
  ["tactical board", tacticalBoardEn, tacticalBoardDe],
  ["mission templates", tacticalTemplatesEn, tacticalTemplatesDe],
  ["radar", radarEn, radarDe],
  ["board roster", tacticalRosterEn, tacticalRosterDe],
  ["board screen", tacticalScreenEn, tacticalScreenDe],
])("the %s texts", (_name, en, de) => {
  it("exist in English and German with the same placeholders, in both catalogues", () => {
    expect(Object.keys(de).sort()).toEqual(Object.keys(en).sort());
    for (const [key, text] of Object.entries(en)) {
      expect(placeholders(de[key]!), key).toEqual(placeholders(text));
      expect(CATALOGUES.en![key]).toBe(text);
      expect(CATALOGUES.de![key]).toBe(de[key]);
    }
  });
});

describe("texts that take a value from the page", () => {
  // Each key with the values its caller passes: a text that names none of
  // them drops what the page meant to show.
  it.each([["catalog.picker.missionGiver", "giver"]])(
    "%s shows its %s in both languages",
    (key, name) => {
      expect(placeholders(catalogEn[key]!)).toContain(name);
      expect(placeholders(catalogDe[key]!)).toContain(name);
    },
  );
});
