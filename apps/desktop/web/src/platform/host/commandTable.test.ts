import { describe, expect, it } from "vitest";
import table from "../../../../src/commands/command_table.cpp?raw";
import {
  parseCommandTable,
  programEntries,
  renderJson,
  renderTs,
} from "../../../scripts/command-table.mjs";
import generatedTs from "./commandTable.gen.ts?raw";
import generatedJson from "./commandTable.gen.json?raw";
import { PROGRAM_COMMANDS } from "./commandTable.gen";
import { FakeHost } from "./fake";

const headers = Object.values(
  import.meta.glob<string>("../../../../src/commands/*.hpp", {
    query: "?raw",
    import: "default",
    eager: true,
  }),
);

describe("the pages' list of the program's commands", () => {
  it("is what the command table holds now", () => {
    const entries = programEntries(table, headers);
    expect(generatedTs).toBe(renderTs(entries));
    expect(generatedJson).toBe(renderJson(entries));
    expect(Object.keys(PROGRAM_COMMANDS)).toEqual(entries.map((e) => e.name));
    expect(PROGRAM_COMMANDS.send_message.args).toEqual([
      "channelId",
      "body",
      "attachments",
    ]);
  });

  it("types each command from its body's parameters and result", () => {
    const table = `
      command<"plain", &plain>(),
      command<"later", &later, "peer", "limit", "tags", "settings">(),
      command<"answers", &answers, "peer">(),`;
    const header = `
      struct Submitted { protocol::Settings settings; };
      std::vector<protocol::ChannelInfo> plain(const StateDir& dir);
      Result<std::optional<report::StoredReport>> later(Host& host,
          std::string peer, std::optional<std::uint64_t> limit,
          std::vector<std::optional<std::string>> tags, Submitted settings,
          CallingWindow window);
      // Answers: DescriptionRecord
      void answers(std::string peer, Responder responder);`;
    const [plain, later, answers] = programEntries(table, [header]);
    expect(plain).toMatchObject({ argTypes: [], result: "R.ChannelInfo[]" });
    expect(later.argTypes).toEqual([
      { key: "peer", type: "string", optional: false },
      { key: "limit", type: "number | null", optional: true },
      { key: "tags", type: "(string | null)[]", optional: false },
      { key: "settings", type: "R.Settings", optional: false },
    ]);
    expect(later.result).toBe("R.StoredReport | null");
    expect(answers.result).toBe("R.DescriptionRecord");
    expect(renderTs([plain])).toContain(
      "plain: { args: NoArgs; result: R.ChannelInfo[] };",
    );

    expect(() =>
      programEntries(`command<"a", &a, "x", "y">(),`, [
        "Result<void> a(std::string x);",
      ]),
    ).toThrow(/a has 2 keys for 1 parameters/);
    expect(() =>
      programEntries(`command<"a", &a>(),`, ["void a(Responder r);"]),
    ).toThrow(/a answers itself/);
    expect(() => programEntries(`command<"a", &b>(),`, [""])).toThrow(
      /no declaration of b/,
    );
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
