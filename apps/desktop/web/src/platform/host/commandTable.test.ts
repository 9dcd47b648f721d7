import { describe, expect, it } from "vitest";
import {
  readSchema,
  renderRecords,
  renderTs,
  tsType,
} from "../../../scripts/command-table.mjs";
import schemaText from "./commandTable.gen.json?raw";
import generatedTs from "./commandTable.gen.ts?raw";
import generatedRecords from "./commandRecords.gen.ts?raw";
import { PROGRAM_COMMANDS } from "./commandTable.gen";
import { FakeHost } from "./fake";

describe("the pages' types of the program's calls", () => {
  it("are what the schema the program printed says now", () => {
    const schema = readSchema(schemaText);
    expect(generatedTs).toBe(renderTs(schema));
    expect(generatedRecords).toBe(renderRecords(schema));
    expect(Object.keys(PROGRAM_COMMANDS)).toEqual(
      schema.commands.map((c) => c.name),
    );
    expect(PROGRAM_COMMANDS.send_message.args).toEqual([
      "channelId",
      "body",
      "attachments",
    ]);
  });

  it("writes each shape as the page's type", () => {
    const cases: [unknown, string][] = [
      ["string", "string"],
      [{ nullable: { list: "number" } }, "number[] | null"],
      [{ list: { nullable: "string" } }, "(string | null)[]"],
      [{ map: "boolean" }, "Record<string, boolean>"],
      [{ tuple: ["number", "number"] }, "[number, number]"],
      [
        { oneOf: [{ literal: "set" }, { literal: "clear" }] },
        '"set" | "clear"',
      ],
      [{ ref: "Pin" }, "R.Pin"],
      [
        {
          record: [
            { key: "state", type: { literal: "saved" }, presence: "required" },
            { key: "name", type: "string", presence: "optional" },
          ],
        },
        '{ state: "saved"; name: string | null }',
      ],
    ];
    for (const [shape, type] of cases)
      expect(tsType(shape, (name) => `R.${name}`)).toBe(type);
    expect(() => tsType("u64")).toThrow(/no page type for u64/);
    expect(() => tsType({ set: "string" })).toThrow(/unknown shape/);
  });

  it("refuses a schema it cannot trust", () => {
    expect(() => readSchema("[]")).toThrow(/not a schema/);
    const twice = JSON.stringify({
      commands: [{ name: "a", async: false, args: [], result: "null" }],
      services: [
        {
          service: "x",
          commands: [{ name: "a", async: false, args: [], result: "null" }],
        },
      ],
      types: {},
    });
    expect(() => readSchema(twice)).toThrow(/a twice/);
  });
});

describe("the fake host", () => {
  it("refuses a command the program does not have, as the program does", async () => {
    const host = new FakeHost();
    await expect(host.invokeRaw("no_such_command", {})).rejects.toBe(
      "Command no_such_command not found",
    );
    expect(() => host.on("no_such_command", () => null)).toThrow(
      /no command no_such_command/,
    );
    await expect(host.invoke("protocol_info")).resolves.toBeTruthy();
  });
});
