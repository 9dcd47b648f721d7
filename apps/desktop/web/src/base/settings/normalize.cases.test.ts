import { describe, expect, it } from "vitest";
import file from "../../../../../../tests/fixtures/settings-normalize.json";
import { defaultPageSettings, normalizePageSettings } from "./normalize";

// The program's normaliser runs the same case file.
describe("settings repairs shared with the program", () => {
  it.each(file.cases)("$name", ({ input, expected }) => {
    const want = { ...defaultPageSettings(), ...expected };
    expect(
      normalizePageSettings({ ...defaultPageSettings(), ...input }),
    ).toEqual(want);
    expect(normalizePageSettings(want)).toEqual(want);
  });
});
