import { describe, expect, it } from "vitest";
import { drift } from "./orgServer";

const real = {
  id: "inst-1",
  created: [{ kind: "qualification", id: "q1" }],
  localOverrides: [],
  failure: null,
};

describe("a made answer held to the server's shape", () => {
  it.each([
    ["a subset of the fields", { id: "x", created: [{}] }, []],
    ["null where the server has a value", { id: null }, []],
    ["a value where the server has null", { failure: "broke" }, []],
    ["items of a list the server answers empty", { localOverrides: [{}] }, []],
    [
      "a field the server does not give",
      { ids: "x" },
      ["m.ids: not a field the server gives"],
    ],
    [
      "another kind of value",
      { id: 7, created: {} },
      [
        "m.id: number, the server's is string",
        "m.created: object, the server's is array",
      ],
    ],
    [
      "a wrong field inside a list's items",
      { created: [{ kind: "q" }, { name: "n" }] },
      ["m.created[1].name: not a field the server gives"],
    ],
  ])("%s", (_what, made, found) => {
    expect(drift(made, real, "m")).toEqual(found);
  });
});
