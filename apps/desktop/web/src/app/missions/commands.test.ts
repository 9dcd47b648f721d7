import { describe, expect, it } from "vitest";
import { orgServer } from "../../test/orgServer";

const org = orgServer();

describe("Mission Control's two commands", () => {
  it.each([
    ["Red--Dawn 2", "op-red-dawn-2", "sqn-red-dawn-2"],
    // A name with no letters or digits still makes a whole id.
    ["!!! ***", "op-item", "sqn-item"],
  ])("%j makes the ids %s and %s", async (name, operation, squadron) => {
    const me = await org.member("ada", ["commander.manage"]);
    await me.connection.addOperation(name, "planning").catch(() => {});
    await me.connection.addSquadron(name, 2).catch(() => {});
    expect(
      [
        ...me.requests("commander.addOperation"),
        ...me.requests("commander.addSquadron"),
      ].map((r) => r.params.id),
    ).toEqual([operation, squadron]);
  });
});
