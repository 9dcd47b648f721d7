import { describe, expect, it } from "vitest";
import {
  type FrameRelation,
  type PositionRow,
  BandMemory,
  band,
  contacts,
  distanceText,
  frameLabel,
  plot,
  relation,
  rowState,
  scopeSize,
} from "./geometry";
import { calibrate, followArc, followStateText, resolveFollow } from "./follow";
import { labelWidth, placeLabels, ringObstacles } from "./labels";
import { patrolSample } from "./sample";
import { isReplaySample } from "../../telemetry/adapters";

const FRAME = "planetary:stanton.crusader.daymar";
const at = (x: number, y: number, z = 0, frameId = FRAME) => ({
  frameId,
  x,
  y,
  z,
  headingDeg: null,
  source: "manual",
});
const row = (
  over: Partial<PositionRow> & { accountId: string },
): PositionRow => ({
  operationId: "op1",
  unitId: "",
  callsign: "",
  state: "live",
  receivedAt: 100_000,
  observation: at(0, 0),
  ...over,
});
const vertical = (v: number): FrameRelation => ({
  kind: "same_frame",
  distanceM: Math.abs(v),
  horizontalM: 0,
  bearingDeg: 0,
  verticalM: v,
});

describe("frames and relations", () => {
  it("labels a frame by its last name part and its kind", () => {
    expect(frameLabel("planetary:stanton.crusader.daymar")).toBe(
      "Daymar (planetary)",
    );
    expect(frameLabel("local:my_base-two")).toBe("My Base Two (local)");
    expect(frameLabel("nonsense")).toBe("nonsense");
  });

  it("measures bearing clockwise from north, and not at all across frames", () => {
    const east = relation(at(0, 0), at(30, 0, 40));
    expect(east).toMatchObject({
      kind: "same_frame",
      bearingDeg: 90,
      horizontalM: 30,
      distanceM: 50,
      verticalM: 40,
    });
    expect(relation(at(0, 0), at(0, -5))).toMatchObject({ bearingDeg: 180 });
    expect(relation(at(0, 0), at(-5, 0))).toMatchObject({ bearingDeg: 270 });
    expect(relation(at(1, 1), at(1, 1, 9))).toMatchObject({ bearingDeg: 0 });
    expect(relation(at(0, 0), at(0, 0, 0, "space:pyro")).kind).toBe(
      "different_frame",
    );
  });

  it("goes stale 15 s after receipt on the server's clock", () => {
    // The server runs 5 s ahead of us.
    const r = row({ accountId: "a", receivedAt: 100_000 });
    expect(rowState(r, 110_000, 5_000)).toBe("live");
    expect(rowState(r, 110_001, 5_000)).toBe("stale");
    expect(rowState({ ...r, receivedAt: "garbage" }, 0, 0)).toBe("stale");
    expect(rowState({ ...r, state: "paused" }, 999_999, 0)).toBe("paused");
  });

  it("orders contacts by callsign then account id and applies the filters", () => {
    const rows = [
      row({ accountId: "b", callsign: "Echo" }),
      row({ accountId: "a", callsign: "Echo", unitId: "u1" }),
      row({ accountId: "c", callsign: "Alpha", receivedAt: 0 }),
    ];
    const opts = { rangeM: 1000, nowMs: 100_000, serverOffsetMs: 0 };
    expect(
      contacts(at(0, 0), rows, opts).map((c) => c.position.accountId),
    ).toEqual(["c", "a", "b"]);
    expect(
      contacts(at(0, 0), rows, { ...opts, hide: ["stale"] }).map(
        (c) => c.position.accountId,
      ),
    ).toEqual(["a", "b"]);
    expect(contacts(at(0, 0), rows, { ...opts, unitId: "u1" })).toHaveLength(1);
    // Without an own position everyone is in another frame.
    expect(
      contacts(null, rows, opts).every(
        (c) => c.relation.kind === "different_frame",
      ),
    ).toBe(true);
  });
});

describe("elevation bands", () => {
  it.each([
    [11, "unknown", "above"],
    [10, "unknown", "level"],
    [8, "above", "above"],
    [6, "above", "level"],
    [-8, "below", "below"],
    [12, "below", "above"],
    [-11, "level", "below"],
  ] as const)("%d m after %s is %s", (v, previous, expected) => {
    expect(band(vertical(v), previous)).toBe(expected);
  });

  it("starts over when the reference changes", () => {
    const memory = new BandMemory();
    const c = (v: number) =>
      contacts(at(0, 0), [row({ accountId: "x", observation: at(0, 0, v) })], {
        rangeM: 1000,
        nowMs: 100_000,
        serverOffsetMs: 0,
      });
    expect(memory.update("me|f", c(11)).get("x")).toBe("above");
    expect(memory.update("me|f", c(8)).get("x")).toBe("above");
    expect(memory.update("me|g", c(8)).get("x")).toBe("level");
  });
});

describe("plotting and distances", () => {
  it("clamps a contact beyond the range to the edge along its bearing", () => {
    const p = plot(relation(at(0, 0), at(0, 3000)), 1000, 100, null)!;
    expect(p.clamped).toBe(true);
    expect(p.x).toBeCloseTo(0);
    expect(p.y).toBeCloseTo(-100);
    // Heading up: a contact due east while heading east is straight ahead.
    const ahead = plot(relation(at(0, 0), at(500, 0)), 1000, 100, 90)!;
    expect(ahead.x).toBeCloseTo(0);
    expect(ahead.y).toBeCloseTo(-50);
    expect(
      plot(relation(at(0, 0), at(0, 0, 0, "space:pyro")), 1000, 100, null),
    ).toBeNull();
  });

  it.each([
    [999.4, "999 m"],
    [1000, "1.00 km"],
    [9999, "10.00 km"],
    [12345, "12.3 km"],
    [2_500_000, "2.50 Mm"],
    [-1500, "-1.50 km"],
    [NaN, "—"],
  ])("%d m reads %s", (m, text) => expect(distanceText(m)).toBe(text));

  it("sizes the scope to its room within 96–280", () => {
    expect(scopeSize(600, 150)).toBe(146);
    expect(scopeSize(50, 50)).toBe(96);
    expect(scopeSize(900, 900)).toBe(280);
  });
});

describe("label placement", () => {
  it("pushes a label down past an earlier one and hides it after 8 tries", () => {
    const placed = placeLabels(
      [
        { id: "a", x: 50, y: 20, chars: 5, tagged: false },
        { id: "b", x: 50, y: 22, chars: 5, tagged: true },
      ],
      [],
    );
    expect(placed[0]).toMatchObject({
      x: 57,
      y: 20,
      moved: false,
      hidden: false,
    });
    expect(placed[1]).toMatchObject({
      y: 32,
      moved: true,
      w: labelWidth(5, true),
    });
    // Nine labels on one spot: the ninth would need a ninth step down.
    const crowd = Array.from({ length: 9 }, (_, i) => ({
      id: `c${i}`,
      x: -40,
      y: 0,
      chars: 4,
      tagged: false,
    }));
    const out = placeLabels(crowd, []);
    expect(out[0]).toMatchObject({ anchor: "end", x: -47 });
    expect(out.slice(0, 8).every((l) => !l.hidden)).toBe(true);
    expect(out[8]!.hidden).toBe(true);
  });

  it("steps around the ring distance labels", () => {
    const [inner] = ringObstacles(100);
    const placed = placeLabels(
      [{ id: "a", x: 0, y: inner!.y, chars: 3, tagged: false }],
      ringObstacles(100),
    );
    expect(placed[0]!.y).toBe(inner!.y + 10);
  });
});

describe("follow tokens", () => {
  const member = row({
    accountId: "m1",
    callsign: "Rook",
    observation: at(1500, 1500, 30),
  });
  const made = calibrate({
    boardId: "b1",
    operationId: "op1",
    origin: row({ accountId: "o", observation: at(1000, 2000) }),
    anchor: { x: 300, y: 400 },
    metresPerUnit: 100,
    now: 0,
  });
  const calibration = "ok" in made ? made.ok : null;
  const binding = {
    unitId: "unit-1",
    squadCallsign: "Alpha",
    accountId: "m1",
    memberCallsign: "Rook",
    operationId: "op1",
    rosterUnitId: "",
    enabledAt: 0,
  };
  const resolve = (rows: PositionRow[], over = {}) =>
    resolveFollow({
      binding,
      rosterMembers: null,
      rows,
      calibration,
      now: 100_500,
      serverOffsetMs: 0,
      ...over,
    });

  it("maps a member through the calibration onto the board, north up", () => {
    expect(resolve([member])).toMatchObject({
      kind: "tracking",
      x: 305,
      y: 405,
      verticalM: 30,
      ageMs: 500,
    });
  });

  it("refuses calibrations in order and says why a squad is not tracking", () => {
    const base = {
      boardId: "b1",
      operationId: "op1",
      anchor: { x: 0, y: 0 },
      metresPerUnit: 100,
      now: 0,
    };
    const origin = (over: Partial<PositionRow["observation"]>, op = "op1") =>
      row({
        accountId: "o",
        operationId: op,
        observation: { ...at(0, 0), ...over },
      });
    expect(
      calibrate({ ...base, operationId: null, origin: origin({}) }),
    ).toEqual({ refused: "operation_mismatch" });
    expect(
      calibrate({ ...base, origin: origin({ frameId: "local:hangar" }) }),
    ).toEqual({ refused: "unsupported_frame" });
    expect(
      calibrate({ ...base, origin: origin({ source: "adapter" }) }),
    ).toEqual({ refused: "unsupported_source" });
    expect(
      calibrate({ ...base, metresPerUnit: 0, origin: origin({}) }),
    ).toEqual({ refused: "invalid_scale" });
    expect(calibrate({ ...base, origin: origin({ x: NaN }) })).toEqual({
      refused: "invalid_origin",
    });

    const paused = resolve([{ ...member, state: "paused" }]);
    expect(paused.kind).toBe("suspended");
    expect(followStateText(paused)).toEqual(["follow.state.paused"]);
    expect(resolve([]).kind).toBe("no_position");
    expect(resolve([member], { calibration: null }).kind).toBe("uncalibrated");
    expect(resolve([member], { rosterMembers: ["x"] }).kind).toBe(
      "representative_invalid",
    );
    expect(
      resolve([{ ...member, observation: at(0, 0, 0, "space:stanton") }]),
    ).toMatchObject({
      kind: "frame_mismatch",
      expected: FRAME,
      actual: "space:stanton",
    });
  });

  it("bows the arc to the left of its direction, at most 48 units", () => {
    expect(followArc({ x: 0, y: 0 }, { x: 100, y: 0 })).toBe(
      "M 0 0 Q 50 -16 100 0",
    );
    expect(followArc({ x: 0, y: 0 }, { x: 1000, y: 0 })).toBe(
      "M 0 0 Q 500 -48 1000 0",
    );
  });
});

describe("the built-in replay sample", () => {
  it("is a valid looping square patrol with a gentle climb", () => {
    const s = patrolSample();
    expect(isReplaySample(s)).toBe(true);
    expect(s.points).toHaveLength(164);
    expect(s.points.at(-1)!.tMs).toBe(326_000);
    expect(s.points[0]).toMatchObject({ x: 0, y: 120, headingDeg: 0 });
    expect(s.points[40]).toMatchObject({ x: 0, y: 4920 });
    expect(s.points[81]).toMatchObject({ x: 4920, y: 4920, headingDeg: 90 });
    expect(s.points[122]).toMatchObject({ x: 4920, y: 0, headingDeg: 180 });
    expect(s.points[163]).toMatchObject({ x: 0, y: 0, headingDeg: 270 });
    const zs = s.points.map((p) => p.z);
    expect(Math.min(...zs)).toBeCloseTo(1850.8, 1);
    expect(Math.max(...zs)).toBeCloseTo(2149.2, 1);
  });
});
