import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../i18n/catalogues";
import { Translator } from "../i18n/translator";
import {
  countText,
  countsLine,
  exportParams,
  integrityState,
  mayInstall,
  newExport,
  toPreview,
} from "./model";

const tr = new Translator(CATALOGUES, {
  systemLanguages: () => ["en"],
  now: () => 0,
});

describe("manifest counts", () => {
  it("sums the operations' units and names the kinds by their labels", () => {
    const manifest = JSON.stringify({
      schema: "corvalen.pack/1",
      contents: {
        operations: [
          { units: [{}, {}, {}], requirements: [{}] },
          { units: [{}, {}] },
        ],
        knowledge: [],
      },
    });
    const counts = countText(manifest)!;
    expect(countsLine(counts, (k) => tr.t(`pack.kind.${k}`))).toBe(
      "2 operation · 5 unit · 1 requirement",
    );
  });
  it("counts nothing for text that is not JSON, and no lists as 0", () => {
    expect(countText("{not json")).toBeNull();
    expect(countsLine(countText("{}")!, (k) => k)).toBe("");
  });
});

describe("installing", () => {
  const preview = (o: object) => toPreview({ integrityOk: true, ...o });
  const conflict = { key: "pack.conflict.qualification", args: {} };
  it.each([
    ["no preview", null, false, false],
    ["a clean preview", preview({}), false, true],
    [
      "one conflict, not accepted",
      preview({ conflicts: [conflict] }),
      false,
      false,
    ],
    ["one conflict, accepted", preview({ conflicts: [conflict] }), true, true],
    ["an error, even accepted", preview({ errors: [conflict] }), true, false],
  ])("%s", (_, p, accepted, allowed) => {
    expect(mayInstall(p, accepted)).toBe(allowed);
  });
  it("tells a verified hash from a missing one", () => {
    expect(integrityState(preview({}), '{"integrity":"sha256:ab"}')).toBe("ok");
    expect(integrityState(preview({}), "{}")).toBe("none");
    expect(integrityState(toPreview({}), '{"integrity":"x"}')).toBe("bad");
  });
});

it("exports trimmed texts with the operation as a one-element list", () => {
  expect(
    exportParams({
      ...newExport(),
      id: " fleet-night ",
      name: " Night ",
      publisher: " Wing ",
      operationId: "op-1",
    }),
  ).toEqual({
    id: "fleet-night",
    name: "Night",
    version: "1.0.0",
    publisher: "Wing",
    operationIds: ["op-1"],
    knowledgeIds: [],
    trackIds: [],
    ruleIds: [],
  });
});
