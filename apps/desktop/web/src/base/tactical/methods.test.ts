import { describe, expect, it } from "vitest";
import {
  TACTICAL_METHOD_NAMES,
  TACTICAL_METHODS,
  tacticalParams,
} from "./methods";
import { TacticalStore } from "./store";

// The board requests every client of the community server knows.
const NAMES =
  `listBoards createBoard renameBoard deleteBoard setBoardStatus snapshot resync
myAuthority listRoles listGrants adminAudit setRole setAssignment clearAssignment setGrant
removeGrant setEnforcement createUnit moveNode updateUnitMeta setUnitRoster removeEntity
createObjective updateObjective assignObjective removeObjective createIncident updateIncident
removeIncident createConnection removeConnection applyFormation treeLayout createWing removeWing
assignUnitWing createZone updateZone removeZone saveSnapshot listSnapshots restoreSnapshot
cloneSnapshot createOrder updateOrder removeOrder createAlert updateAlert removeAlert setBriefing
setPhase setBriefingLock startCountdown pauseCountdown resumeCountdown cancelCountdown
createCountdown updateCountdown clearCountdown startReadyCheck respondReadyCheck closeReadyCheck
cancelReadyCheck createStroke removeStroke clearStrokes workingStrokes createPersonalStroke
createWingStroke removeWorkingStroke promoteWorkingStroke clearPersonalStrokes clearWingStrokes
setAnnotationArchive createGraphic updateGraphic removeGraphic createRoute updateRoute
advanceRoute setRouteStatus setCurrentRouteWaypoint removeRoute callout broadcast ping undo redo
auditLog setViewport getViewport`.split(/\s+/);

function sentBy(call: (store: TacticalStore) => Promise<unknown>) {
  const frames: { method: string; params: unknown }[] = [];
  const store = new TacticalStore({
    request: async (method, params) => {
      frames.push({ method, params });
      return null;
    },
    isOnline: () => true,
    selfId: () => "acc-me",
    timers: { setTimeout: () => 0, clearTimeout: () => {} },
    now: () => 0,
  });
  return call(store).then(() => frames[0]);
}

describe("the board request table", () => {
  it("holds the 91 requests, each once", () => {
    expect(NAMES).toHaveLength(91);
    expect([...TACTICAL_METHOD_NAMES].sort()).toEqual([...NAMES].sort());
  });

  it("names the same parameters as the test community server's table", async () => {
    const path =
      "../../../../../../tests/community-server/lib/tactical/methods/index.mjs";
    const server: Record<string, { params: object; board?: boolean }> = (
      await import(/* @vite-ignore */ new URL(path, import.meta.url).href)
    ).TACTICAL_METHODS;
    for (const name of TACTICAL_METHOD_NAMES) {
      const ours = TACTICAL_METHODS[name];
      const theirs = server[name];
      const names = (ours.params ?? []).map((p) =>
        typeof p === "string" ? p : p.name,
      );
      const expected = Object.keys(theirs.params);
      expect([name, ...names].sort()).toEqual([name, ...expected].sort());
      expect([name, ours.board]).toEqual([
        name,
        theirs.board !== false && ours.params !== null,
      ]);
    }
  });

  it.each([
    ["listBoards", {}, null],
    ["createBoard", { name: "Op" }, { name: "Op" }],
    [
      "removeAlert",
      { boardId: "b", id: "alert-1" },
      { boardId: "b", id: "alert-1" },
    ],
    ["undo", { boardId: "b" }, { boardId: "b" }],
    [
      "createConnection",
      { boardId: "b", fromId: "u1", toId: "u2" },
      { boardId: "b", fromId: "u1", toId: "u2", kind: "command" },
    ],
    [
      "createRoute",
      { boardId: "b", wingId: "w1", kind: "patrol", waypoints: [] },
      {
        boardId: "b",
        unitId: "",
        wingId: "w1",
        kind: "patrol",
        waypoints: [],
        color: "",
      },
    ],
    [
      "createRoute",
      { boardId: "b", kind: "air", waypoints: [] },
      { boardId: "b", unitId: "", kind: "air", waypoints: [], color: "" },
    ],
    [
      "createZone",
      { boardId: "b", label: "Z", shape: "rect", areaType: "ao", x: 5 },
      {
        boardId: "b",
        label: "Z",
        shape: "rect",
        areaType: "ao",
        x: 5,
        y: 0,
        width: 0,
        height: 0,
        radius: 0,
        sides: 0,
        points: [],
      },
    ],
    [
      "createIncident",
      {
        boardId: "b",
        kind: "casualty",
        label: "L",
        severity: "minor",
        count: 2,
      },
      {
        boardId: "b",
        kind: "casualty",
        label: "L",
        severity: "minor",
        count: 2,
        zoneId: "",
        notes: "",
      },
    ],
    [
      "startCountdown",
      { boardId: "b", durationMs: 1000 },
      { boardId: "b", durationMs: 1000, label: "" },
    ],
    [
      "startReadyCheck",
      { boardId: "b" },
      { boardId: "b", prompt: "", expiresMs: 0 },
    ],
    [
      "createGraphic",
      { boardId: "b", kind: "marker", points: [1, 2] },
      {
        boardId: "b",
        kind: "marker",
        points: [1, 2],
        label: "",
        color: "",
        refId: "",
      },
    ],
    [
      "ping",
      { boardId: "b", x: 1, y: 2 },
      { boardId: "b", x: 1, y: 2, kind: "" },
    ],
    ["auditLog", { boardId: "b" }, { boardId: "b", after: 0, limit: 200 }],
    [
      "setGrant",
      {
        boardId: "b",
        accountId: "a",
        capability: "tactical.ping.send",
        scopeKind: "board",
      },
      {
        boardId: "b",
        accountId: "a",
        capability: "tactical.ping.send",
        scopeKind: "board",
        scopeRef: "",
        mode: "grant",
      },
    ],
    [
      "removeGrant",
      {
        boardId: "b",
        accountId: "a",
        capability: "tactical.ping.send",
        scopeKind: "wing",
        scopeRef: "w1",
      },
      {
        boardId: "b",
        accountId: "a",
        capability: "tactical.ping.send",
        scopeKind: "wing",
        scopeRef: "w1",
      },
    ],
    [
      "setAssignment",
      { boardId: "b", accountId: "a", assignment: "Lead" },
      { boardId: "b", accountId: "a", assignment: "Lead" },
    ],
    ["adminAudit", { boardId: "b" }, { boardId: "b" }],
    [
      "setViewport",
      { boardId: "b", viewport: { x: 1, y: 2, zoom: 1 } },
      { boardId: "b", viewport: { x: 1, y: 2, zoom: 1 } },
    ],
    [
      "updateUnitMeta",
      {
        boardId: "b",
        id: "unit-1",
        role: "commander",
        status: "down",
        extra: 1,
      },
      { boardId: "b", id: "unit-1", role: "commander", status: "down" },
    ],
  ] as const)("%s sends %j", async (name, args, params) => {
    expect(tacticalParams(name, args)).toEqual(params);
    const frame = await sentBy((s) => s.send(name, args));
    expect(frame).toEqual({ method: "commander.tactical." + name, params });
  });
});
