import { describe, expect, it } from "vitest";
import type { ServerConnection } from "../../base/connection/connection";
import { type DockHost, performDockAction } from "./actions";

/** A host that records where each action led. */
function recorder() {
  const went: string[] = [];
  const host: Required<DockHost> = {
    openOperation: (id, tab) => went.push(`operation ${id} ${tab}`),
    navigate: (section) => went.push(`section ${section}`),
    openLogistics: (tab, id) => went.push(`logistics ${tab} ${id}`),
    openChannel: (id) => went.push(`channel ${id}`),
    openKnowledge: (id) => went.push(`knowledge ${id}`),
    openMission: (id) => went.push(`mission ${id}`),
    openTactical: (id) => went.push(`tactical ${id}`),
  };
  return { host, went };
}

describe("the dock's actions", () => {
  it.each([
    [{ type: "openMission", missionId: "m-7" }, "mission m-7"],
    [{ type: "openMission" }, "section missions"],
    [{ type: "openTactical", boardId: "b-2" }, "tactical b-2"],
    [{ type: "openOperation", operationId: "op-2" }, "operation op-2 roster"],
    [{ type: "rsvp", operationId: "op-3" }, "operation op-3 roster"],
    [{ type: "openChannel", channelId: "c-1" }, "channel c-1"],
  ])("%j leads to %s", async (action, where) => {
    const { host, went } = recorder();
    await performDockAction(action, host, null);
    expect(went).toEqual([where]);
  });

  it("a host without a mission opener still reaches the missions screen", async () => {
    const { host, went } = recorder();
    const { openMission: _unused, ...plain } = host;
    await performDockAction(
      { type: "openMission", missionId: "m-7" },
      plain,
      null,
    );
    expect(went).toEqual(["section missions"]);
  });

  it("checking in is a participation write, awaited", async () => {
    const writes: unknown[] = [];
    const connection = {
      ops: { write: async (...args: unknown[]) => void writes.push(args) },
    } as unknown as ServerConnection;
    await performDockAction(
      { type: "checkIn", operationId: "op-1" },
      recorder().host,
      connection,
    );
    expect(writes).toEqual([
      ["ops.participation.set", { operationId: "op-1", checkedIn: true }],
    ]);
  });
});
