import { describe, expect, it } from "vitest";
import { orgDe } from "./org.de";
import { orgEn } from "./org.en";

// A placeholder is "{name}" or "{name, …}"; a plural branch such as "one {text}" is not.
const placeholders = (text: string) =>
  [
    ...text.matchAll(
      /(?<!(?:zero|one|two|few|many|other|=\d+)\s*)\{(\w+)\s*[,}]/g,
    ),
  ]
    .map((m) => m[1])
    .sort();

describe("the organisation screens' texts", () => {
  it("exist in English and German with the same placeholders", () => {
    expect(Object.keys(orgDe).sort()).toEqual(Object.keys(orgEn).sort());
    for (const [key, text] of Object.entries(orgEn))
      expect(placeholders(orgDe[key]!), key).toEqual(placeholders(text));
  });
});
