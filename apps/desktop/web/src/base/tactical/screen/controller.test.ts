import { describe, expect, it, vi } from "vitest";
import { normalizeSnapshot } from "../model";
import {
  type BoardScreenCommand,
  BoardScreenController,
  capabilitiesOf,
  initialScreenState,
  reduceScreen,
} from "./controller";

const board = (boardId: string) =>
  normalizeSnapshot({
    boardId,
    seq: 3,
    board: { id: boardId, name: boardId },
  })!;

const opened = (boardId = "b1") =>
  reduceScreen(initialScreenState(), { type: "openBoard", boardId });

const run = (...commands: BoardScreenCommand[]) =>
  commands.reduce(reduceScreen, opened());

describe("the board screen's modes", () => {
  it.each<[string, BoardScreenCommand[], string]>([
    ["a tool starts", [{ type: "sketch" }], "sketch"],
    [
      "a tool's toggle ends it",
      [{ type: "sketch" }, { type: "toggle", tool: "sketch" }],
      "none",
    ],
    [
      "another tool takes over",
      [{ type: "sketch" }, { type: "toggle", tool: "measure" }],
      "measure",
    ],
    [
      "Escape's end leaves no tool",
      [{ type: "drawZone", areaType: "rally" }, { type: "endMode" }],
      "none",
    ],
    [
      "a new board drops the tool",
      [{ type: "sketch" }, { type: "openBoard", boardId: "b2" }],
      "none",
    ],
  ])("%s", (_, commands, kind) => {
    expect(run(...commands).mode.kind).toBe(kind);
  });

  it("keeps a route's draft and kind, and drops the draft when the mode changes", () => {
    const drawing = run(
      { type: "drawRoute", unitId: "u1" },
      { type: "routeKind", routeKind: "assault" },
      { type: "addDraftPoint", point: { x: 16, y: 32 } },
    );
    expect(drawing.mode).toEqual({
      kind: "route",
      unitId: "u1",
      routeKind: "assault",
    });
    expect(drawing.draft).toEqual([{ x: 16, y: 32 }]);
    // The next route starts as the last one was drawn.
    const after = [
      { type: "endMode" },
      { type: "toggle", tool: "route", unitId: "u2" },
    ] as const;
    const next = after.reduce(reduceScreen, drawing);
    expect(next.mode).toEqual({
      kind: "route",
      unitId: "u2",
      routeKind: "assault",
    });
    expect(next.draft).toEqual([]);
  });

  it("measures between two ends, a third starting over", () => {
    const s = run(
      { type: "measure" },
      { type: "measureEnd", end: { unitId: "u1" } },
      { type: "measureEnd", end: { x: 1, y: 2 } },
      { type: "measureEnd", end: { x: 5, y: 5 } },
    );
    expect(s.ends).toEqual([{ x: 5, y: 5 }]);
  });
});

describe("a replay", () => {
  const replay = {
    type: "replay",
    replay: { boardId: "b1", seq: 3, snapshot: board("b1") },
  } as const;

  it("drops the edits in progress but keeps a measurement", () => {
    const editing = run(
      { type: "drawRoute", unitId: "u1" },
      { type: "addDraftPoint", point: { x: 1, y: 1 } },
      { type: "editTPlus", edit: { routeId: "r", waypointId: "w", text: "" } },
      { type: "alert", alert: { category: "info", message: "x" } },
      { type: "naming", naming: { kind: "rename", text: "B" } },
    );
    const s = reduceScreen(editing, replay);
    expect(s.mode.kind).toBe("none");
    expect([s.draft, s.tPlus, s.alert, s.naming]).toEqual([
      [],
      null,
      null,
      null,
    ]);
    expect(reduceScreen(run({ type: "measure" }), replay).mode.kind).toBe(
      "measure",
    );
  });

  it("refuses every command that would start an edit", () => {
    const replaying = run(replay);
    const edits: BoardScreenCommand[] = [
      { type: "drawRoute", unitId: "u1" },
      { type: "sketch" },
      { type: "toggle", tool: "sketch" },
      { type: "drawZone", areaType: "rally" },
      { type: "merge", routeId: "r1" },
      { type: "placeGraphic", placing: { graphic: "marker", refId: "" } },
      { type: "editTPlus", edit: { routeId: "r", waypointId: "w", text: "" } },
      { type: "naming", naming: { kind: "rename", text: "B" } },
      { type: "alert", alert: { category: "info", message: "" } },
      { type: "broadcast", text: "" },
      { type: "callout", text: "x" },
      { type: "armDelete", armed: true },
    ];
    for (const c of edits)
      expect(reduceScreen(replaying, c), c.type).toBe(replaying);
    // Reading stays open: selecting, measuring, a new board elsewhere.
    expect(
      reduceScreen(replaying, { type: "selectRoute", id: "r1" })
        .selectedRouteId,
    ).toBe("r1");
    expect(reduceScreen(replaying, { type: "measure" }).mode.kind).toBe(
      "measure",
    );
    expect(
      reduceScreen(replaying, {
        type: "naming",
        naming: { kind: "new", text: "" },
      }).naming,
    ).not.toBeNull();
  });

  it("makes the board read-only with its reason, and leaving it gives the board back", () => {
    const caps = capabilitiesOf(run(replay));
    expect(caps).toMatchObject({
      replaying: true,
      canEdit: false,
      readOnly: true,
    });
    expect(caps.readOnlyReason).toBe("tactical.reason.readOnly");
    expect(caps.may("tactical.unit.create")).toBe(false);
    const back = capabilitiesOf(run(replay, { type: "replay", replay: null }));
    expect(back).toMatchObject({
      replaying: false,
      canEdit: true,
      readOnlyReason: null,
    });
    expect(back.may("tactical.unit.create")).toBe(true);
  });

  it("of another board leaves the board shown editable", () => {
    const other = {
      type: "replay",
      replay: { ...replay.replay, boardId: "b9" },
    } as const;
    expect(capabilitiesOf(run(other)).canEdit).toBe(true);
  });
});

describe("capabilities", () => {
  it("follow the connection and the lock", () => {
    const offline = capabilitiesOf(
      run({
        type: "context",
        online: false,
        authority: null,
        lockedForMe: false,
      }),
    );
    expect(offline.canEdit).toBe(false);
    const locked = capabilitiesOf(
      run({
        type: "context",
        online: true,
        authority: null,
        lockedForMe: true,
      }),
    );
    expect([
      locked.canEdit,
      locked.readOnly,
      locked.may("tactical.unit.create"),
    ]).toEqual([true, true, false]);
    expect(locked.readOnlyReason).toBeNull();
  });
});

describe("the controller", () => {
  it("tells its listeners of a change once, and of a refused command never", () => {
    const screen = new BoardScreenController(opened());
    const heard = vi.fn();
    screen.subscribe(heard);
    const caps = screen.capabilities();
    screen.dispatch({ type: "sketch" });
    expect(heard).toHaveBeenCalledTimes(1);
    screen.dispatch({
      type: "replay",
      replay: { boardId: "b1", seq: 1, snapshot: board("b1") },
    });
    screen.dispatch({ type: "sketch" });
    expect(heard).toHaveBeenCalledTimes(2);
    expect(screen.capabilities()).not.toBe(caps);
    expect(screen.capabilities()).toBe(screen.capabilities());
  });
});
