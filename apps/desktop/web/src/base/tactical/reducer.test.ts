import { describe, expect, it } from "vitest";
import { normalizeSnapshot, type TacticalSnapshot } from "./model";
import { applyTacticalEvent } from "./reducer";

const board = (patch: Record<string, unknown> = {}) =>
  normalizeSnapshot({
    boardId: "b1",
    seq: 4,
    board: { id: "b1", name: "Board", revision: 1 },
    ...patch,
  })!;

const AT = "2026-12-14T10:00:00Z";
const apply = (s: TacticalSnapshot, op: Record<string, unknown>) => {
  const out = applyTacticalEvent(s, {
    boardId: "b1",
    seq: s.seq + 1,
    at: AT,
    op: op as never,
  });
  if (out.kind !== "applied") throw new Error(out.kind);
  return out.snapshot;
};

describe("a loaded board", () => {
  it("is completed with the defaults and keeps what was sent", () => {
    const s = normalizeSnapshot({
      boardId: "b1",
      seq: 3,
      revision: 9,
      board: { id: "b1", name: "B", revision: 2, extra: "kept" },
      units: [{ id: "unit-1", callsign: "A", x: 0, y: 0, revision: 1 }],
    })!;
    expect(s.board).toMatchObject({
      status: "planning",
      phase: "planning",
      briefing: "",
      locked: false,
      lockedBy: "",
      extra: "kept",
      countdown: { status: "none", durationMs: 0, generation: 0, label: "" },
      readyCheck: { id: "", status: "none", roster: [] },
    });
    expect(s.units[0]).toMatchObject({ role: "member", status: "ready" });
    expect(s.graphics).toEqual([]);
    expect(s.countdowns).toEqual([]);
    expect(s.revision).toBe(9);
    expect(normalizeSnapshot({ seq: 1 })).toBeNull();
  });
});

describe("the board op reducer", () => {
  const unit = (id: string, revision: number, extra = {}) => ({
    id,
    callsign: id,
    x: 0,
    y: 0,
    revision,
    ...extra,
  });

  it.each([
    ["a lower revision keeps the stored unit", 2, "old"],
    ["an equal revision replaces it", 3, "new"],
    ["a higher revision replaces it", 4, "new"],
  ])("%s", (_, revision, expected) => {
    const s = board({ units: [unit("unit-1", 3, { callsign: "old" })] });
    const next = apply(s, {
      type: "upsertUnit",
      unit: unit("unit-1", revision, { callsign: "new" }),
    });
    expect(next.units).toHaveLength(1);
    expect(next.units[0].callsign).toBe(expected);
    expect(next.seq).toBe(5);
  });

  it("removes a unit with its links and its wing places in one event", () => {
    const s = board({
      units: [unit("unit-1", 1), unit("unit-2", 1)],
      connections: [
        {
          id: "link-1",
          fromId: "unit-1",
          toId: "unit-2",
          kind: "command",
          revision: 1,
        },
        {
          id: "link-2",
          fromId: "unit-2",
          toId: "unit-1",
          kind: "buddy",
          revision: 1,
        },
        {
          id: "link-3",
          fromId: "unit-2",
          toId: "unit-3",
          kind: "buddy",
          revision: 1,
        },
      ],
      wings: [
        {
          id: "wing-1",
          name: "W",
          color: "#fff",
          memberIds: ["unit-1", "unit-2"],
          revision: 1,
        },
      ],
    });
    const next = apply(s, { type: "removeEntity", id: "unit-1" });
    expect(next.units.map((u) => u.id)).toEqual(["unit-2"]);
    expect(next.connections.map((c) => c.id)).toEqual(["link-3"]);
    expect(next.wings[0].memberIds).toEqual(["unit-2"]);
  });

  it("moves a unit only with a revision at least its own", () => {
    const s = board({ units: [unit("unit-1", 5)] });
    const moved = apply(s, {
      type: "moveNode",
      id: "unit-1",
      x: 7,
      y: 8,
      revision: 6,
    });
    expect(moved.units[0]).toMatchObject({
      x: 7,
      y: 8,
      revision: 6,
      updatedAt: AT,
    });
    const late = apply(s, {
      type: "moveNode",
      id: "unit-1",
      x: 1,
      y: 1,
      revision: 4,
    });
    expect(late.units[0]).toMatchObject({ x: 0, y: 0, revision: 5 });
  });

  it("runs the board's own countdown without an id and a timer with one", () => {
    const countdown = {
      status: "running",
      label: "H-hour",
      durationMs: 60000,
      startedAt: AT,
      endsAt: AT,
      pausedRemainingMs: 0,
      startedBy: "acc-1",
      generation: 3,
    };
    const own = apply(board(), {
      type: "countdownStarted",
      countdownId: "",
      countdown,
    });
    expect(own.board.countdown).toEqual(countdown);
    expect(own.countdowns).toEqual([]);

    const timer = apply(board(), {
      type: "countdownStarted",
      countdownId: "cd-1",
      countdown,
    });
    expect(timer.board.countdown.status).toBe("none");
    expect(timer.countdowns).toEqual([
      {
        id: "cd-1",
        boardId: "b1",
        label: "H-hour",
        status: "running",
        durationMs: 60000,
        startedAt: AT,
        endsAt: AT,
        pausedRemainingMs: 0,
        startedBy: "acc-1",
        updatedAt: AT,
        revision: 3,
      },
    ]);
    expect(timer.revision).toBe(3);
    const paused = apply(timer, {
      type: "countdownPaused",
      countdownId: "cd-1",
      countdown: { ...countdown, status: "paused", generation: 4 },
    });
    expect(paused.countdowns).toHaveLength(1);
    expect(paused.countdowns[0]).toMatchObject({
      status: "paused",
      revision: 4,
    });
  });

  it("empties the responses when a ready check starts, and keeps one per user", () => {
    const check = { id: "rc-2", status: "running", roster: [] };
    let s = board({
      readyResponses: [
        { readyCheckId: "rc-1", userId: "u1", response: "ready" },
      ],
    });
    s = apply(s, { type: "readyCheckStarted", check });
    expect(s.readyResponses).toEqual([]);
    expect(s.board.readyCheck).toMatchObject(check);
    const answer = (response: string) => ({
      type: "readyCheckResponded",
      response: { readyCheckId: "rc-2", userId: "u1", response },
    });
    s = apply(apply(s, answer("afk")), answer("ready"));
    expect(s.readyResponses).toEqual([
      { readyCheckId: "rc-2", userId: "u1", response: "ready" },
    ]);
    s = apply(s, {
      type: "readyCheckClosed",
      check: { ...check, status: "completed" },
    });
    expect(s.readyResponses).toHaveLength(1);
    expect(s.board.readyCheck.status).toBe("completed");
  });

  it("sets the phase, the lock and the archive mark from the op", () => {
    let s = apply(board(), {
      type: "setPhase",
      fromPhase: "planning",
      toPhase: "enRoute",
      actorId: "acc-2",
    });
    expect(s.board).toMatchObject({
      phase: "enRoute",
      phaseEnteredAt: AT,
      phaseEnteredBy: "acc-2",
    });
    s = apply(s, {
      type: "briefingLockSet",
      locked: true,
      lockedBy: "acc-2",
      lockedAt: AT,
    });
    expect(s.board).toMatchObject({
      locked: true,
      lockedBy: "acc-2",
      lockedAt: AT,
    });
    s = apply(s, {
      type: "annotationArchiveSet",
      archivedThrough: AT,
      archivedBy: "acc-2",
      archivedAt: AT,
    });
    expect(s.board.annotationsArchivedBy).toBe("acc-2");
  });

  it("keeps a newer board record and takes an equal one", () => {
    const s = board();
    expect(
      apply(s, {
        type: "upsertBoard",
        board: { id: "b1", name: "Old", revision: 0 },
      }).board.name,
    ).toBe("Board");
    const renamed = apply(s, {
      type: "upsertBoard",
      board: { id: "b1", name: "New", revision: 1 },
    });
    expect(renamed.board).toMatchObject({ name: "New", phase: "planning" });
  });

  it("advances the seq over mission-log and unknown ops without a change", () => {
    const s = board({ units: [unit("unit-1", 2)] });
    for (const type of ["objectiveStatusChanged", "somethingNew"]) {
      const next = apply(s, { type, objectiveId: "obj-1" });
      expect(next.units).toBe(s.units);
      expect(next.seq).toBe(5);
    }
  });

  it("recomputes the revision from the board and every list", () => {
    const s = board({ units: [unit("unit-1", 2)] });
    expect(
      apply(s, { type: "upsertZone", zone: { id: "zone-1", revision: 11 } })
        .revision,
    ).toBe(11);
    expect(apply(s, { type: "removeEntity", id: "unit-1" }).revision).toBe(1);
  });

  it("applies the next event, asks for a reload on a gap and ignores an old one", () => {
    const s = board();
    const event = (seq: number) => ({
      boardId: "b1",
      seq,
      at: AT,
      op: { type: "upsertOrder", order: { id: `order-${seq}`, revision: 1 } },
    });
    expect(applyTacticalEvent(s, event(5)).kind).toBe("applied");
    expect(applyTacticalEvent(s, event(6)).kind).toBe("gap");
    expect(applyTacticalEvent(s, event(4)).kind).toBe("stale");
    expect(applyTacticalEvent(s, event(3)).kind).toBe("stale");
  });
});
