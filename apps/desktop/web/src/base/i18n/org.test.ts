import { describe, expect, it } from "vitest";
import { orgDe } from "./org.de";
import { orgEn } from "./org.en";

const placeholders = (text: string) =>
  [...text.matchAll(/\{(\w+)\s*[,}]/g)].map((m) => m[1]).sort();

describe("the organisation screens' texts", () => {
  it("exist in English and German with the same placeholders", () => {
    expect(Object.keys(orgDe).sort()).toEqual(Object.keys(orgEn).sort());
    for (const [key, text] of Object.entries(orgEn))
      expect(placeholders(orgDe[key]!), key).toEqual(placeholders(text));
  });
});
