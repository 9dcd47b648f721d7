import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../../i18n/catalogues";
import { Translator } from "../../i18n/translator";
import { reasonText } from "./reasons";

const speaking = (locale: string) => {
  const tr = new Translator(CATALOGUES, {
    systemLanguages: () => [locale],
    now: () => 0,
  });
  tr.setLocale(locale);
  return tr.t;
};
const [en, de] = [speaking("en"), speaking("de")];

describe("why an action is unavailable, in the page's language", () => {
  it.each([
    ["No other route to merge into", "Keine andere Route zum Zusammenführen"],
    ["Read-only during replay", "Während der Wiedergabe schreibgeschützt"],
    ["Already standby", "Bereits in Bereitschaft"],
    ["Already wing leader", "Bereits Wing-Führer"],
    [
      "Requires tactical.unit.edit — role 'xo' does not hold 'tactical.unit.edit'",
      "Erfordert tactical.unit.edit — Rolle „xo“ hat „tactical.unit.edit“ nicht",
    ],
    [
      "Requires tactical.route.edit — explicit revocation at wing:w1",
      "Erfordert tactical.route.edit — ausdrücklich entzogen bei wing:w1",
    ],
    // A reason another provider words itself is shown as it came.
    ["Out of fuel", "Out of fuel"],
  ])("%s", (reason, german) => {
    // The English text is the registry's own, quotes and all.
    expect(reasonText(en, reason)).toBe(reason);
    expect(reasonText(de, reason)).toBe(german);
  });
});
