import { describe, expect, it } from "vitest";
import { CATALOGUES } from "./catalogues";
import { serverDe } from "./server.de";
import { serverEn } from "./server.en";
import { serverText } from "./server";
import { Translator } from "./translator";
import { SIGN_IN_TEXTS } from "../server/auth";

const placeholders = (text: string) =>
  [...text.matchAll(/\{(\w+)/g)].map((m) => m[1]).sort();

describe("the server link's texts", () => {
  it("exist in English and German with the same placeholders, in both catalogues", () => {
    expect(Object.keys(serverDe).sort()).toEqual(Object.keys(serverEn).sort());
    for (const [key, text] of Object.entries(serverEn)) {
      expect(placeholders(serverDe[key]!), key).toEqual(placeholders(text));
      expect(CATALOGUES.en![key]).toBe(text);
      expect(CATALOGUES.de![key]).toBe(serverDe[key]);
    }
  });

  it("shows the link's own sentences in the reader's language and the server's words as they are", () => {
    const tr = new Translator(CATALOGUES, {
      systemLanguages: () => ["de"],
      now: () => 0,
    });
    tr.setLocale("de");
    expect(serverText(tr.t, SIGN_IN_TEXTS.network)).toBe(
      serverDe["server.signIn.network"],
    );
    expect(serverText(tr.t, "quota exceeded")).toBe("quota exceeded");
  });
});
