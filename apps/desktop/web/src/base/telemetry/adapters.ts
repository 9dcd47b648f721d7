/** Position sources that need no game: a recorded track and a circling simulation. */
import {
  type Capabilities,
  type Clock,
  type Observation,
  type Sink,
  type TelemetryAdapter,
  capabilities,
  isFrameId,
  systemClock,
} from "./types";

export interface ReplayPoint {
  tMs: number;
  x: number;
  y: number;
  z: number;
  headingDeg?: number | null;
}

export interface ReplaySample {
  provenance: { capturedBy: string; method: string; capturedAt: string };
  frameId: string;
  points: ReplayPoint[];
}

const finite = (v: unknown): v is number =>
  typeof v === "number" && Number.isFinite(v);

/** Whether a recorded track may be replayed: a valid frame and 1–100000 ordered, finite points. */
export function isReplaySample(v: unknown): v is ReplaySample {
  if (typeof v !== "object" || v === null) return false;
  const s = v as Record<string, unknown>;
  const p = s.provenance as Record<string, unknown> | null;
  if (
    typeof p !== "object" ||
    p === null ||
    typeof p.capturedBy !== "string" ||
    typeof p.method !== "string" ||
    typeof p.capturedAt !== "string"
  )
    return false;
  if (!isFrameId(s.frameId)) return false;
  if (
    !Array.isArray(s.points) ||
    s.points.length < 1 ||
    s.points.length > 100_000
  )
    return false;
  let last = -Infinity;
  for (const point of s.points as unknown[]) {
    if (typeof point !== "object" || point === null) return false;
    const q = point as Record<string, unknown>;
    if (!finite(q.tMs) || q.tMs < last) return false;
    if (!finite(q.x) || !finite(q.y) || !finite(q.z)) return false;
    if (
      q.headingDeg !== undefined &&
      q.headingDeg !== null &&
      !finite(q.headingDeg)
    )
      return false;
    last = q.tMs;
  }
  return true;
}

export class ReplayAdapter implements TelemetryAdapter {
  readonly id: string;
  readonly version = "1";
  readonly game = "star-citizen";
  readonly capabilities: Capabilities = capabilities("position");
  private sink: Sink | null = null;
  private timer: unknown = null;
  private startAt = 0;
  private index = 0;
  private seq = 0;

  constructor(
    private readonly sample: ReplaySample,
    name: string,
    private readonly loop = true,
    private readonly clock: Clock = systemClock,
  ) {
    if (!isReplaySample(sample)) throw new Error("replay sample is not valid");
    this.id = `replay:${name}`;
  }

  start(sink: Sink) {
    if (this.sink) return;
    this.sink = sink;
    this.startAt = this.clock.now();
    this.index = 0;
    this.schedule();
  }

  private schedule() {
    const point = this.sample.points[this.index]!;
    const due = Math.max(0, this.startAt + point.tMs - this.clock.now());
    this.timer = this.clock.setTimeout(() => this.fire(), due);
  }

  private fire() {
    this.timer = null;
    if (!this.sink) return;
    const p = this.sample.points[this.index]!;
    this.seq += 1;
    const observation: Observation = {
      field: "position",
      value: {
        x: p.x,
        y: p.y,
        z: p.z,
        frameId: this.sample.frameId,
        headingDeg: p.headingDeg ?? null,
        confidence: 1,
      },
      observedAt: new Date(this.clock.now()).toISOString(),
      seq: this.seq,
      source: "replay",
      adapterId: this.id,
      adapterVersion: this.version,
    };
    this.sink(observation);
    this.index += 1;
    if (this.index >= this.sample.points.length) {
      if (!this.loop) {
        this.sink = null;
        return;
      }
      this.index = 0;
      this.startAt = this.clock.now();
    }
    this.schedule();
  }

  stop() {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
    this.sink = null;
  }

  health() {
    return this.sink ? "ok" : "disabled";
  }
}

export interface SimulatedOptions {
  origin: { x: number; y: number; z: number };
  radiusM: number;
  periodS: number;
  climbM?: number;
  frameId: string;
  intervalMs?: number;
}

/** The simulated position at t ms after start: a circle with an optional climb. */
export function simulatedPosition(o: SimulatedOptions, t: number) {
  const a = (t / 1000 / o.periodS) * 2 * Math.PI;
  const heading = ((((a * 180) / Math.PI + 90) % 360) + 360) % 360;
  return {
    x: o.origin.x + Math.sin(a) * o.radiusM,
    y: o.origin.y + Math.cos(a) * o.radiusM,
    z: o.origin.z + Math.sin(2 * a) * (o.climbM ?? 0),
    frameId: o.frameId,
    headingDeg: heading,
    confidence: 1,
  };
}

export class SimulatedAdapter implements TelemetryAdapter {
  readonly id = "simulated";
  readonly version = "1";
  readonly game = "star-citizen";
  readonly capabilities: Capabilities = capabilities("position");
  private sink: Sink | null = null;
  private timer: unknown = null;
  private startAt = 0;
  private seq = 0;
  private readonly interval: number;

  constructor(
    private readonly options: SimulatedOptions,
    private readonly clock: Clock = systemClock,
  ) {
    this.interval = Math.max(250, options.intervalMs ?? 1000);
  }

  start(sink: Sink) {
    if (this.sink) return;
    this.sink = sink;
    this.startAt = this.clock.now();
    this.tick();
  }

  private tick() {
    this.timer = this.clock.setTimeout(() => {
      if (!this.sink) return;
      const now = this.clock.now();
      this.seq += 1;
      this.sink({
        field: "position",
        value: simulatedPosition(this.options, now - this.startAt),
        observedAt: new Date(now).toISOString(),
        seq: this.seq,
        source: "simulated",
        adapterId: this.id,
        adapterVersion: this.version,
      });
      this.tick();
    }, this.interval);
  }

  stop() {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
    this.sink = null;
  }

  health() {
    return this.sink ? "ok" : "disabled";
  }
}
