import { describe, expect, it } from "vitest";
import table from "../../../../src/commands/command_table.cpp?raw";
import {
  parseCommandTable,
  renderJson,
  renderTs,
} from "../../../scripts/command-table.mjs";
import generatedTs from "./commandTable.gen.ts?raw";
import generatedJson from "./commandTable.gen.json?raw";
import { PROGRAM_COMMANDS } from "./commandTable.gen";
import { FakeHost } from "./fake";

describe("the pages' list of the program's commands", () => {
  it("is what the command table holds now", () => {
    const entries = parseCommandTable(table);
    expect(generatedTs).toBe(renderTs(entries));
    expect(generatedJson).toBe(renderJson(entries));
    expect(Object.keys(PROGRAM_COMMANDS)).toEqual(entries.map((e) => e.name));
    expect(PROGRAM_COMMANDS.send_message.args).toEqual([
      "channelId",
      "body",
      "attachments",
    ]);
  });

  it("reads every form an entry takes and refuses what it cannot read", () => {
    const source = `
      // command<"commented_out", &x>(),
      command<"plain", &plain>(),
      async_command<"later", &ns::later, "a",
                    "b">(),
      command<"wrapped",
              &wrapped, "only">(),`;
    expect(parseCommandTable(source)).toEqual([
      { name: "plain", async: false, args: [] },
      { name: "later", async: true, args: ["a", "b"] },
      { name: "wrapped", async: false, args: ["only"] },
    ]);
    expect(() => parseCommandTable(`command<kName, &x>(),`)).toThrow(
      /1 entries declared, 0 understood/,
    );
    expect(() =>
      parseCommandTable(`command<"a", &x>(), command<"a", &y>(),`),
    ).toThrow(/a twice/);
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
