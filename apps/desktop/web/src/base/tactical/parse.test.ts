import { describe, expect, it } from "vitest";
import { normalizeSnapshot, type TacticalSnapshot } from "./model";
import { LIMITS } from "./parse";
import { applyTacticalEvent } from "./reducer";
import { MAX_SIDES, polygonPoints } from "./zones/geometry";

type Obj = Record<string, unknown>;

const unit = (id: string, patch: Obj = {}) => ({
  id,
  callsign: id,
  x: 0,
  y: 0,
  revision: 1,
  ...patch,
});

const load = (lists: Obj = {}, drop?: (what: string) => void) =>
  normalizeSnapshot(
    {
      boardId: "b1",
      seq: 4,
      board: { id: "b1", name: "Board", revision: 1 },
      units: [unit("unit-1")],
      ...lists,
    },
    drop,
  )!;

/** Applies each op as the next event; every one must take its place in the sequence. */
function run(s: TacticalSnapshot, ops: Obj[], drop?: (what: string) => void) {
  for (const op of ops) {
    const out = applyTacticalEvent(
      s,
      { boardId: "b1", seq: s.seq + 1, at: "t", op: op as never },
      drop,
    );
    if (out.kind !== "applied") throw new Error(out.kind);
    s = out.snapshot;
  }
  return s;
}

/** What every screen reads of a unit, a wing and a route, with their kinds. */
function wellTyped(s: TacticalSnapshot) {
  for (const u of s.units) {
    expect(typeof u.callsign).toBe("string");
    expect(Number.isFinite(u.x) && Number.isFinite(u.y)).toBe(true);
  }
  for (const w of s.wings)
    expect(w.memberIds.every((m) => typeof m === "string")).toBe(true);
  for (const r of s.routes) expect(Array.isArray(r.waypoints)).toBe(true);
  expect(typeof s.board.phase).toBe("string");
  expect(Array.isArray(s.board.readyCheck.roster)).toBe(true);
  expect(typeof s.board.countdown.label).toBe("string");
}

describe("board records of the wrong kind", () => {
  // Each loads or applies one broken record, then a good op, which must
  // still apply on top: one bad field costs its field or its op.
  const cases: [
    string,
    () => TacticalSnapshot,
    (s: TacticalSnapshot) => void,
  ][] = [
    [
      "snapshot: a callsign object, a wing's memberIds 5, waypoints text",
      () =>
        load({
          units: [unit("unit-1", { callsign: { a: 1 }, x: "12" })],
          wings: [{ id: "wing-1", name: "W", memberIds: 5, revision: 1 }],
          routes: [{ id: "route-1", unitId: "unit-1", waypoints: "abc" }],
        }),
      (s) => {
        expect(s.units[0]).toMatchObject({ callsign: "", x: 0 });
        expect(s.wings[0].memberIds).toEqual([]);
        expect(s.routes[0].waypoints).toEqual([]);
      },
    ],
    [
      "snapshot: a board with an unknown phase, a countdown list, a roster text",
      () =>
        load({
          board: {
            id: "b1",
            phase: { x: 1 },
            countdown: [1],
            readyCheck: { id: "rc", status: "running", roster: "abc" },
            locked: "yes",
          },
        }),
      (s) =>
        expect(s.board).toMatchObject({
          phase: "planning",
          countdown: { status: "none", label: "" },
          readyCheck: { id: "rc", status: "running", roster: [] },
          locked: false,
        }),
    ],
    [
      "op: readyCheckStarted with roster text",
      () =>
        run(load(), [
          {
            type: "readyCheckStarted",
            check: { id: "rc", status: "running", roster: "abc" },
          },
        ]),
      (s) => expect(s.board.readyCheck.roster).toEqual([]),
    ],
    [
      "op: setPhase to an object, upsertUnit with an object callsign, moveNode to text",
      () =>
        run(load(), [
          { type: "setPhase", toPhase: { a: 1 } },
          {
            type: "upsertUnit",
            unit: unit("unit-2", { callsign: { a: 1 }, revision: 2 }),
          },
          { type: "moveNode", id: "unit-1", x: "5", y: 5, revision: 3 },
        ]),
      (s) => {
        expect(s.board.phase).toBe("planning");
        expect(s.units.map((u) => [u.id, u.callsign, u.x])).toEqual([
          ["unit-1", "unit-1", 0],
          ["unit-2", "", 0],
        ]);
      },
    ],
    [
      "op: upsertWing with memberIds 5, upsertRoute with waypoints text, a countdown of text",
      () =>
        run(load(), [
          { type: "upsertWing", wing: { id: "wing-1", memberIds: 5 } },
          { type: "upsertRoute", route: { id: "route-1", waypoints: "abc" } },
          { type: "countdownStarted", countdown: "soon" },
        ]),
      (s) => {
        expect(s.wings[0].memberIds).toEqual([]);
        expect(s.routes[0].waypoints).toEqual([]);
        expect(s.board.countdown.status).toBe("none");
      },
    ],
    [
      "op: not an object, a type that is no text, records without an id",
      () =>
        run(load(), [
          null as never,
          { type: 7 },
          { type: "upsertUnit", unit: { callsign: "X" } },
          { type: "removeEntity", id: 5 },
          { type: "__proto__" },
        ]),
      (s) => expect(s.units.map((u) => u.id)).toEqual(["unit-1"]),
    ],
  ];

  it.each(cases)("%s", (_, make, check) => {
    const s = make();
    check(s);
    wellTyped(s);
    const after = run(s, [
      { type: "moveNode", id: "unit-1", x: 7, y: 8, revision: 9 },
    ]);
    expect(after.units[0]).toMatchObject({ x: 7, y: 8 });
  });

  it("counts what it leaves out", () => {
    const dropped: string[] = [];
    const s = load(
      { units: [unit("unit-1"), "x", { callsign: "no id" }] },
      (what) => dropped.push(what),
    );
    run(
      s,
      [
        { type: "setPhase", toPhase: 3 },
        { type: "upsertZone", zone: 5 },
      ],
      (what) => dropped.push(what),
    );
    expect(s.units).toHaveLength(1);
    expect(dropped).toEqual(["units", "units", "op:setPhase", "op:upsertZone"]);
  });
});

describe("board input past any real board", () => {
  const huge = "x".repeat(10_000_000);
  const cases: [string, () => unknown, unknown][] = [
    [
      "a zone of 1e7 sides is drawn with the most sides a zone has",
      () => {
        const zone = load({
          zones: [{ id: "z", shape: "polygon", sides: 1e7 }],
        }).zones[0];
        return [zone.sides, polygonPoints(1e7, 100).split(" ").length];
      },
      [MAX_SIDES, MAX_SIDES],
    ],
    [
      "a 10 MB callsign is cut to a name",
      () =>
        run(load(), [
          {
            type: "upsertUnit",
            unit: unit("unit-1", { callsign: huge, revision: 2 }),
          },
        ]).units[0].callsign.length,
      LIMITS.name,
    ],
    [
      "a route of 100 000 waypoints keeps the first ones",
      () =>
        load({
          routes: [
            {
              id: "route-1",
              waypoints: Array.from({ length: 100_000 }, (_, i) => ({
                id: `wp-${i}`,
                x: i,
                y: i,
              })),
            },
          ],
        }).routes[0].waypoints.length,
      LIMITS.waypoints,
    ],
    [
      "a snapshot of 100 000 units keeps a board's worth",
      () =>
        load({
          units: Array.from({ length: 100_000 }, (_, i) => unit(`unit-${i}`)),
        }).units.length,
      LIMITS.rows,
    ],
    [
      "a stroke of a million coordinates keeps its bound",
      () =>
        (
          load({
            strokes: [{ id: "s", points: new Array(1_000_000).fill(1) }],
          }).strokes[0].points as number[]
        ).length,
      LIMITS.coordinates,
    ],
  ];
  it.each(cases)("%s", (_, make, bounded) => expect(make()).toEqual(bounded));

  it("keeps a 500-unit board whole", () => {
    const units = Array.from({ length: 500 }, (_, i) => unit(`unit-${i}`));
    expect(load({ units }).units).toHaveLength(500);
  });
});

describe("random records", () => {
  // A fixed seed: the same values every run, so a failure can be replayed.
  let seed = 0x2f6e2b1;
  const random = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
  };
  const pick = <T>(list: readonly T[]): T =>
    list[Math.floor(random() * list.length)];
  const KEYS = [
    "id",
    "callsign",
    "x",
    "y",
    "memberIds",
    "waypoints",
    "sides",
    "points",
    "roster",
    "status",
    "label",
    "revision",
    "userId",
    "type",
    "text",
  ];
  function value(depth: number): unknown {
    const leaves = [
      null,
      true,
      0,
      -1,
      1e308,
      NaN,
      "",
      "abc",
      "__proto__",
      12.5,
    ];
    if (depth > 2 || random() < 0.5) return pick(leaves);
    if (random() < 0.5)
      return Array.from({ length: Math.floor(random() * 4) }, () =>
        value(depth + 1),
      );
    const o: Obj = {};
    for (let i = Math.floor(random() * 5); i > 0; i--)
      o[pick(KEYS)] = value(depth + 1);
    return o;
  }
  /** A record that sometimes has the right id and sometimes not. */
  const record = () => {
    const o = value(0);
    return random() < 0.7 && isRecord(o)
      ? { ...o, id: `r-${Math.floor(random() * 5)}` }
      : o;
  };
  const isRecord = (v: unknown): v is Obj =>
    typeof v === "object" && v !== null && !Array.isArray(v);
  const OP_TYPES = [
    "upsertUnit",
    "upsertWing",
    "upsertRoute",
    "upsertZone",
    "moveNode",
    "setPhase",
    "readyCheckStarted",
    "readyCheckResponded",
    "readyCheckClosed",
    "countdownStarted",
    "upsertBoard",
    "removeEntity",
    "briefingLockSet",
    "annotationArchiveSet",
    "upsertAssignment",
  ];
  const KEY_OF: Record<string, string> = {
    upsertUnit: "unit",
    upsertWing: "wing",
    upsertRoute: "route",
    upsertZone: "zone",
    upsertAssignment: "assignment",
    readyCheckStarted: "check",
    readyCheckClosed: "check",
    readyCheckResponded: "response",
    countdownStarted: "countdown",
    upsertBoard: "board",
  };

  it("never throw and always give well-typed boards", () => {
    for (let round = 0; round < 300; round++) {
      const lists: Obj = {};
      for (const list of [
        "units",
        "wings",
        "routes",
        "zones",
        "readyResponses",
      ])
        lists[list] =
          random() < 0.8 ? Array.from({ length: 3 }, record) : value(0);
      const board = random() < 0.8 ? record() : value(0);
      // A snapshot without a board record is refused whole.
      if (!isRecord(board)) {
        expect(normalizeSnapshot({ board, ...lists })).toBeNull();
        continue;
      }
      let s = load({ ...lists, board });
      wellTyped(s);
      const ops = Array.from({ length: 10 }, () => {
        const type = random() < 0.9 ? pick(OP_TYPES) : value(0);
        return {
          type,
          [KEY_OF[String(type)] ?? pick(KEYS)]: record(),
          id: `r-${Math.floor(random() * 5)}`,
          x: value(1),
          y: value(1),
          toPhase: value(1),
        };
      });
      s = run(s, ops);
      wellTyped(s);
      expect(s.seq).toBe(14);
    }
  });
});
