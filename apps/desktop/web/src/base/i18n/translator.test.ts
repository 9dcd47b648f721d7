import { describe, expect, it, vi } from "vitest";
import { CATALOGUES } from "./catalogues";
import { de } from "./de";
import { en } from "./en";
import { type Catalogue, Translator, resolveLocale } from "./translator";

const NOW = Date.parse("2025-01-01T12:00:00Z");
const at = (seconds: number) => new Date(NOW + seconds * 1000).toISOString();

function translator(
  catalogues = CATALOGUES,
  systemLanguages: string[] = ["en-GB"],
) {
  const applyDocument = vi.fn();
  const tr = new Translator(catalogues, {
    systemLanguages: () => systemLanguages,
    now: () => NOW,
    applyDocument,
  });
  return { tr, applyDocument };
}

describe("message formatting", () => {
  const extra = {
    en: {
      ...en,
      "pfl.req.line.member":
        "{min, plural, one {One member of {unit} must hold} other {# members of {unit} must hold}} {qualification}",
      "x.select": "{who, select, self {You} other {{name}}} joined",
      "x.kinds": "{n, number} · {d, date}",
      "x.nested":
        "{n, plural, other {# of {total, plural, one {one} other {many #}}}}",
    },
    de,
  };

  it.each<[string, Record<string, unknown> | undefined, string]>([
    [
      "profile.local.push",
      { n: 1 },
      "You have 1 local change this account has not received.",
    ],
    [
      "profile.local.push",
      { n: 3 },
      "You have 3 local changes this account has not received.",
    ],
    [
      "profile.local.push",
      { n: 1234 },
      "You have 1,234 local changes this account has not received.",
    ],
    [
      "profile.local.push",
      { n: "2" },
      "You have 2 local changes this account has not received.",
    ],
    [
      "profile.local.push",
      {},
      "You have 0 local changes this account has not received.",
    ],
    ["account.sessions.revokedOthers", { n: 0 }, "No other sessions."],
    ["account.sessions.revokedOthers", { n: 1 }, "Logged out 1 other session."],
    [
      "pfl.req.line.member",
      { min: 2, unit: "Alpha", qualification: "Pilot" },
      "2 members of Alpha must hold Pilot",
    ],
    [
      "pfl.req.line.member",
      { min: 1, unit: "Alpha" },
      "One member of Alpha must hold {qualification}",
    ],
    [
      "common.error.conflict",
      undefined,
      "That change conflicts with the current state: {message}",
    ],
    [
      "common.error.conflict",
      {},
      "That change conflicts with the current state: {message}",
    ],
    [
      "common.error.conflict",
      { message: "stale" },
      "That change conflicts with the current state: stale",
    ],
    ["x.select", { who: "self" }, "You joined"],
    ["x.select", { who: "someone", name: "Vex" }, "Vex joined"],
    ["x.select", {}, "{name} joined"],
    ["x.kinds", { n: 5 }, "5 · "],
    ["x.nested", { n: 2, total: 3 }, "2 of many 2"],
  ])("%s with %j", (key, values, want) => {
    const { tr } = translator(extra);
    expect(tr.t(key, values)).toBe(want);
  });

  it("returns an unknown key as written and records it", () => {
    const { tr } = translator();
    expect(tr.t("nope.key")).toBe("nope.key");
    expect([...tr.missing]).toEqual(["nope.key"]);
  });
});

describe("locales", () => {
  it("falls back to English key by key and records what was not translated", () => {
    const { tr, applyDocument } = translator({
      en: { ...en, "x.only": "Only English" },
      de,
    });
    tr.setLocale("de");
    expect(applyDocument).toHaveBeenCalledWith("de", "ltr");
    expect(tr.t("common.save")).toBe("Speichern");
    expect(tr.t("x.only")).toBe("Only English");
    expect([...tr.untranslated]).toEqual(["x.only"]);
    expect(tr.untranslated.has("common.save")).toBe(false);
  });

  it("keeps every placeholder of the English text in German", () => {
    // Argument names only: "{n, plural, …}", "{name}", not the words of a branch.
    const names = (text: string) =>
      [...text.matchAll(/\{(\w+)\s*[,}]/g)].map((m) => m[1]).sort();
    for (const [key, text] of Object.entries(de))
      expect(names(text), key).toEqual(names(en[key]!));
  });

  it("has every English text in German too", () => {
    expect(Object.keys(en).filter((key) => !(key in de))).toEqual([]);
  });

  it.each([
    ["de-AT", [], "de"],
    ["fr", [], "en"],
    ["system", ["fr-FR", "de-DE"], "de"],
    ["", ["de"], "de"],
    ["system", ["ar-EG", "en"], "en"],
    ["system", [], "en"],
    ["en", ["de"], "en"],
  ])(
    "setting %j with system languages %j resolves to %s",
    (setting, system, want) => {
      expect(resolveLocale(setting, ["en", "de"], system)).toBe(want);
    },
  );

  it("sets the writing direction from the resolved locale and notifies only on a change", () => {
    const { tr, applyDocument } = translator(
      { ...CATALOGUES, ar: { "common.save": "حفظ" } },
      ["ar-EG", "en"],
    );
    const listener = vi.fn();
    const stop = tr.subscribe(listener);
    tr.setLocale("en");
    expect(listener).not.toHaveBeenCalled();
    tr.setLocale("system");
    expect(applyDocument).toHaveBeenLastCalledWith("ar", "rtl");
    expect(listener).toHaveBeenCalledTimes(1);
    stop();
    tr.setLocale("de");
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe("languages loaded when shown", () => {
  function lazy(load: (locale: string) => Promise<Catalogue | undefined>) {
    const loadCatalogue = vi.fn(load);
    const tr = new Translator(
      { en },
      {
        systemLanguages: () => ["en-GB"],
        now: () => NOW,
        languages: ["en", "de"],
        loadCatalogue,
      },
    );
    const listener = vi.fn();
    tr.subscribe(listener);
    return { tr, loadCatalogue, listener };
  }

  it("keeps the current language until the new one's texts are in, then switches once", async () => {
    const { tr, loadCatalogue, listener } = lazy(async () => de);
    tr.setLocale("de");
    tr.setLocale("de");
    expect(tr.locale).toBe("en");
    expect(tr.t("common.save")).toBe(en["common.save"]);
    await vi.waitFor(() => expect(tr.locale).toBe("de"));
    expect(tr.t("common.save")).toBe(de["common.save"]);
    expect(tr.untranslated.size).toBe(0);
    expect(loadCatalogue).toHaveBeenCalledTimes(1);
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("follows the last setting asked for while a language loads", async () => {
    let finish: (c: Catalogue) => void = () => {};
    const { tr, listener } = lazy(
      () => new Promise<Catalogue>((resolve) => (finish = resolve)),
    );
    tr.setLocale("de");
    tr.setLocale("en");
    finish(de);
    await tr.preload("de");
    expect(tr.locale).toBe("en");
    expect(listener).not.toHaveBeenCalled();
    tr.setLocale("de");
    expect(tr.locale).toBe("de");
  });

  it.each([
    ["refused", () => Promise.reject(new Error("gone"))],
    ["empty", () => Promise.resolve(undefined)],
  ])(
    "stays in English when a language's texts are %s, and asks once",
    async (_, load) => {
      const { tr, loadCatalogue, listener } = lazy(load);
      tr.setLocale("de");
      await tr.preload("de");
      tr.setLocale("de");
      await tr.preload("de");
      expect(tr.locale).toBe("en");
      expect(listener).not.toHaveBeenCalled();
      expect(loadCatalogue).toHaveBeenCalledTimes(1);
    },
  );

  it("preloads a language without showing it", async () => {
    const { tr, listener } = lazy(async () => de);
    await tr.preload("de");
    expect(tr.locale).toBe("en");
    tr.setLocale("de");
    expect(tr.locale).toBe("de");
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe("formatters", () => {
  it.each([
    [3725, "1h 2m"],
    [3600, "1h 0m"],
    [125, "2m"],
    [59, "59s"],
    [-30, "0s"],
  ])("countdown to %i s ahead reads %s", (seconds, want) => {
    expect(translator().tr.fmt.countdown(at(seconds))).toBe(want);
  });

  it("writes the countdown in German and a dash for an unreadable target", () => {
    const { tr } = translator();
    expect(tr.fmt.countdown("soon")).toBe("—");
    tr.setLocale("de");
    expect(tr.fmt.countdown(at(3725))).toBe("1 Std. 2 Min.");
  });

  it.each([
    [0, "now"],
    [-0.4, "now"],
    [-45, "45 seconds ago"],
    [-100, "2 minutes ago"],
    [2 * 3600, "in 2 hours"],
    [-86400, "yesterday"],
    [-3 * 86400, "3 days ago"],
  ])("relative time %i s from now", (seconds, want) => {
    expect(translator().tr.fmt.relative(at(seconds))).toBe(want);
  });

  it("reads all-digit texts as milliseconds and gives nothing for unreadable dates", () => {
    const { tr } = translator();
    expect(tr.fmt.relative(String(NOW - 120_000))).toBe("2 minutes ago");
    expect(tr.fmt.relative("")).toBe("");
    expect(tr.fmt.dateTime("not a date")).toBe("");
    expect(
      tr.fmt.dateTime("2025-01-01T12:00:00Z", {
        timeZone: "UTC",
        dateStyle: "short",
      }),
    ).toBe("1/1/25");
  });

  it("formats numbers and percentages in the locale", () => {
    const { tr } = translator();
    expect(tr.fmt.percent(75)).toBe("75%");
    expect(tr.fmt.number(-0)).toBe("0");
    expect(tr.fmt.number(1234.5)).toBe("1,234.5");
    tr.setLocale("de");
    expect(tr.fmt.number(1234.5)).toBe("1.234,5");
  });

  it("makes a formatter once per locale and options, however often it formats", () => {
    const { tr } = translator();
    const Real = Intl.NumberFormat;
    const made = vi.spyOn(Intl, "NumberFormat").mockImplementation(function (
      this: unknown,
      ...args
    ) {
      return new Real(...args);
    } as typeof Intl.NumberFormat);
    for (let i = 0; i < 50; i++) tr.fmt.number(i);
    expect(made).toHaveBeenCalledTimes(1);
    expect(tr.fmt.number(0.5, { style: "percent" })).toBe("50%");
    expect(made).toHaveBeenCalledTimes(2);
    tr.setLocale("de");
    expect(tr.fmt.number(1234.5)).toBe("1.234,5");
    expect(made).toHaveBeenCalledTimes(3);
    expect(tr.fmt.relative(at(2 * 3600))).toBe("in 2 Stunden");
    made.mockRestore();
  });
});
