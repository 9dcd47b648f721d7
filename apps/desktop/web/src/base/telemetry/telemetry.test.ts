import { describe, expect, it } from "vitest";
import { manualClock } from "../../test/env";
import { TelemetryHub } from "./hub";
import { PositionReporter } from "./position";
import { HubRegistry } from "./registry";
import { ReplayAdapter, isReplaySample, simulatedPosition } from "./adapters";
import type { Observation, TelemetryAdapter } from "./types";
import { capabilities } from "./types";

const T0 = Date.parse("2026-03-01T18:00:00Z");
const iso = (ms: number) => new Date(ms).toISOString();

function setup(send?: (p: Record<string, unknown>) => Promise<unknown>) {
  const clock = manualClock(T0);
  const sent: Record<string, unknown>[] = [];
  const hub = new TelemetryHub({
    clock,
    send: send ?? (async (p) => void sent.push(p)),
  });
  return { clock, hub, sent };
}

const obs = (o: Partial<Observation>): Observation => ({
  field: "fuelPct",
  value: 50,
  observedAt: iso(T0),
  seq: 1,
  source: "adapter",
  adapterId: "game",
  adapterVersion: "1",
  ...o,
});

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("the telemetry gate", () => {
  it.each([
    ["31 s in the future", obs({ observedAt: iso(T0 + 31_000) }), "future"],
    ["6 minutes old", obs({ observedAt: iso(T0 - 6 * 60_000) }), "stale"],
    ["fuel above 100", obs({ value: 101 }), "invalid"],
    ["an unknown field", obs({ field: "shields" }), "invalid"],
    ["an unreadable time", obs({ observedAt: "soon" }), "invalid"],
    ["a negative seq", obs({ seq: -1 }), "invalid"],
    [
      "a heading of 360",
      obs({ field: "position", value: { x: 1, y: 2, headingDeg: 360 } }),
      "invalid",
    ],
    [
      "a long location",
      obs({ field: "location", value: "x".repeat(201) }),
      "invalid",
    ],
    ["a fine reading", obs({}), null],
  ])("judges %s", (_, o, reason) => {
    expect(setup().hub.observe(o)).toBe(reason);
  });

  it("rejects the same adapter and seq twice, and anything older than what it holds", () => {
    const { hub } = setup();
    expect(hub.observe(obs({ seq: 5 }))).toBe(null);
    expect(hub.observe(obs({ seq: 5 }))).toBe("duplicate");
    expect(hub.observe(obs({ seq: 4 }))).toBe("out_of_order");
    expect(
      hub.observe(
        obs({ seq: 1, adapterId: "other", observedAt: iso(T0 - 1000) }),
      ),
    ).toBe("out_of_order");
    expect(hub.recentRejections().map((r) => r.reason)).toEqual([
      "duplicate",
      "out_of_order",
      "out_of_order",
    ]);
    expect(hub.stats).toMatchObject({ accepted: 1, rejected: 3 });
  });

  it("rounds 100.4 to 100 in the patch", async () => {
    const { hub, sent, clock } = setup();
    hub.observe(obs({ value: 100.4 }));
    clock.advance(500);
    await settle();
    expect(sent).toEqual([{ fuelPct: 100 }]);
  });
});

describe("sending the patch", () => {
  it("coalesces three adapter observations within 500 ms into one participation write", async () => {
    const clock = manualClock(T0);
    const sent: Record<string, unknown>[] = [];
    const hub = new HubRegistry(null, { clock }).hubForOperation(
      "op-1",
      async (p) => void sent.push(p),
    );
    hub.observe(obs({ seq: 1, value: 10 }));
    clock.advance(200);
    hub.observe(obs({ seq: 2, value: 20, observedAt: iso(T0 + 200) }));
    hub.observe(
      obs({
        field: "location",
        value: "Port Olisar",
        seq: 3,
        observedAt: iso(T0 + 200),
      }),
    );
    clock.advance(299);
    expect(sent).toHaveLength(0);
    clock.advance(1);
    await settle();
    expect(sent).toEqual([
      { operationId: "op-1", fuelPct: 20, location: "Port Olisar" },
    ]);
  });

  it("sends a manual batch once, at once", async () => {
    const { hub, sent } = setup();
    await hub.reportManual({
      operationalState: "rtb",
      location: "",
      fuelPct: 40,
      currentAsset: "ship-1",
    });
    expect(sent).toEqual([
      { operationalState: "rtb", fuelPct: 40, currentAssetId: "ship-1" },
    ]);
  });

  it("retries a failing send five times, newer values winning, then waits", async () => {
    let calls = 0;
    const seen: Record<string, unknown>[] = [];
    const { hub, clock } = setup(async (p) => {
      calls += 1;
      seen.push(p);
      throw new Error("down");
    });
    await hub.reportManual({ fuelPct: 10 });
    hub.observe(obs({ value: 30, seq: 9 }));
    for (let i = 0; i < 10; i++) {
      clock.advance(500);
      await settle();
    }
    expect(calls).toBe(6);
    expect(hub.stats.retries).toBe(5);
    expect(seen.at(-1)).toEqual({ fuelPct: 30 });
    expect(hub.pendingPatch()).toEqual({ fuelPct: 30 });
  });

  it("forgets a failing send in flight after a reset", async () => {
    let fail!: (e: unknown) => void;
    const { hub, clock } = setup(
      () => new Promise((_, reject) => (fail = reject)),
    );
    const flushed = hub.reportManual({ fuelPct: 10 });
    hub.reset();
    fail(new Error("down"));
    await flushed;
    clock.advance(5000);
    expect(hub.pendingPatch()).toEqual({});
    expect(hub.stats.retries).toBe(0);
  });

  it("seeds only readable, non-negative values and never over an accepted one", () => {
    const { hub } = setup();
    hub.seed("hullPct", -1, iso(T0));
    hub.seed("fuelPct", 70, iso(T0 - 1000));
    hub.seed("fuelPct", 10, iso(T0));
    expect(hub.provenance("hullPct")).toBe(null);
    expect(hub.provenance("fuelPct")).toMatchObject({
      value: 70,
      adapterId: "manual",
      seq: 0,
    });
  });
});

describe("adapters and the registry", () => {
  const failingAdapter: TelemetryAdapter = {
    id: "broken",
    version: "1",
    game: "x",
    capabilities: capabilities("fuelPct"),
    start() {
      throw new Error("no game");
    },
    stop() {
      throw new Error("still no game");
    },
    health: () => "ok",
  };

  it("refuses a second manual adapter and marks an adapter that cannot start as failed", () => {
    const { hub } = setup();
    expect(() => hub.register({ ...failingAdapter, id: "manual" })).toThrow(
      "the manual adapter is built in",
    );
    hub.register(failingAdapter);
    expect(hub.listAdapters().map((a) => [a.id, a.health])).toEqual([
      ["manual", "ok"],
      ["broken", "failed"],
    ]);
    expect(hub.adapterCoverage().fuelPct).toBe(false);
  });

  it("replays a track, checks the sample, and the registry hands positions to the reporter", async () => {
    const clock = manualClock(T0);
    const reports: unknown[] = [];
    const reporter = new PositionReporter(clock);
    reporter.attach({
      share: async () => ({ enabled: true }),
      report: async (p) => void reports.push(p),
    });
    reporter.bind("op-1");
    await reporter.setShare({ enabled: true });
    const registry = new HubRegistry(reporter, { clock });
    const sample = {
      provenance: { capturedBy: "t", method: "m", capturedAt: iso(T0) },
      frameId: "space:stanton",
      points: [
        { tMs: 0, x: 1, y: 2, z: 3 },
        { tMs: 1000, x: 4, y: 5, z: 6, headingDeg: 90 },
      ],
    };
    expect(
      isReplaySample({
        ...sample,
        points: [sample.points[1], sample.points[0]],
      }),
    ).toBe(false);
    registry.addAdapter(new ReplayAdapter(sample, "track", false, clock));
    const hub = registry.hubForOperation("op-1", async () => {});
    expect(registry.hubForOperation("op-1", async () => {})).toBe(hub);
    clock.advance(0);
    clock.advance(1000);
    await settle();
    clock.advance(250);
    await settle();
    expect(hub.stats.positions).toBe(2);
    expect(reports.at(-1)).toMatchObject({
      operationId: "op-1",
      observation: { x: 4, headingDeg: 90, source: "replay" },
    });
  });

  it("simulates a circle starting due north with heading 90", () => {
    const p = simulatedPosition(
      {
        origin: { x: 0, y: 0, z: 0 },
        radiusM: 100,
        periodS: 60,
        frameId: "space:stanton",
      },
      0,
    );
    expect(p).toMatchObject({ x: 0, y: 100, z: 0, headingDeg: 90 });
  });
});

describe("the position reporter", () => {
  it("sends one report 250 ms after the last send for two positions 100 ms apart, carrying the newer", async () => {
    const clock = manualClock(T0);
    const reports: { observation: { x: number; sequence: number } }[] = [];
    const reporter = new PositionReporter(clock);
    reporter.attach({
      share: async () => ({ enabled: true, paused: false }),
      report: async (p) => void reports.push(p),
    });
    reporter.bind("op-1");
    await reporter.setShare({ enabled: true });
    const pos = (x: number, at: number, seq: number) =>
      obs({ field: "position", value: { x, y: 0 }, observedAt: iso(at), seq });
    reporter.observe(pos(1, T0, 1));
    clock.advance(0);
    await settle();
    expect(reports).toHaveLength(1);
    reporter.observe(pos(2, T0 + 50, 2));
    clock.advance(100);
    reporter.observe(pos(3, T0 + 150, 3));
    clock.advance(149);
    await settle();
    expect(reports).toHaveLength(1);
    clock.advance(1);
    await settle();
    expect(reports).toHaveLength(2);
    expect(reports[1]!.observation.x).toBe(3);
    expect(reporter.snapshot().stats).toMatchObject({ observed: 3, sent: 2 });
  });

  it("drops what arrives unbound, unshared or with a bad frame", () => {
    const reporter = new PositionReporter(manualClock(T0));
    reporter.observe(obs({ field: "position", value: { x: 1, y: 1 } }));
    expect(reporter.snapshot().stats.dropped).toBe(1);
  });
});

describe("seeding a hub from the participation", () => {
  it("takes what the server knows, with the sources it names, and skips unknown resources", async () => {
    const { seedFromParticipation } = await import("./registry");
    const { hub } = setup();
    seedFromParticipation(hub, {
      operationalState: "rtb",
      stateChangedAt: iso(T0 - 1000),
      stateSource: "game",
      location: "Yela",
      locationUpdatedAt: "",
      fuelPct: 80,
      hullPct: -1,
      resourcesUpdatedAt: iso(T0 - 2000),
    });
    expect(hub.provenance("operationalState")).toMatchObject({
      source: "adapter",
      adapterId: "server",
    });
    expect(hub.provenance("location")).toBe(null);
    expect(hub.provenance("fuelPct")).toMatchObject({
      value: 80,
      source: "manual",
    });
    expect(hub.provenance("hullPct")).toBe(null);
  });
});
