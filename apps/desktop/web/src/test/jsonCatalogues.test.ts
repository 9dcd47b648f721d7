// @vitest-environment node
import { describe, expect, it } from "vitest";
import { catalogueModule, jsonModule } from "../../scripts/json-catalogues.mjs";

const SOURCES = import.meta.glob<Record<string, unknown>>(
  ["../base/i18n/*.{en,de}.ts", "../base/i18n/{en,de}.ts"],
  { eager: true },
);

/** Runs a built module: its exports by name. */
function run(code: string): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  new Function("out", code.replace(/^export const (\w+) =/gm, "out.$1 ="))(out);
  return out;
}

describe("catalogues built as JSON", () => {
  it("hold exactly the texts of every catalogue module, those it imports among them", async () => {
    const files = Object.keys(SOURCES);
    expect(files.length).toBeGreaterThan(40);
    for (const file of files) {
      const built = run(
        await catalogueModule(new URL(file, import.meta.url).pathname),
      );
      expect(built, file).toEqual({ ...SOURCES[file] });
    }
  });

  it("keep quotes, escapes and line ends as they were", () => {
    const texts = { a: { k: "`${x}` \"q\" 'q' \\ \n \u2028 é 🐆" } };
    expect(run(jsonModule(texts))).toEqual(texts);
  });

  it.each([
    ["a number", { a: { k: 1 } }],
    ["a function", { a: () => ({}) }],
    ["a nested record", { a: { k: { j: "x" } } }],
  ])("refuse %s", (_, exports) =>
    expect(() => jsonModule(exports)).toThrow(
      "export a is not a record of texts",
    ),
  );
});
