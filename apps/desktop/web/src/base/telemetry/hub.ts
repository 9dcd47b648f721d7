/**
 * The participant's telemetry for one operation: observations from the
 * manual adapter and from installed adapters are checked, deduplicated and
 * coalesced into one participation patch before they reach the server.
 */
import { type Freshness, reportFreshness } from "../ops/rules";
import { parseTimestamp } from "../time";
import {
  type Capabilities,
  type Clock,
  type Observation,
  type ObservationSource,
  type TelemetryAdapter,
  type TelemetryField,
  TELEMETRY_FIELDS,
  capabilities,
  systemClock,
} from "./types";
import { Signal } from "../store";

export type RejectReason =
  "invalid" | "future" | "stale" | "duplicate" | "out_of_order";

export interface Provenance {
  field: string;
  value: unknown;
  source: ObservationSource | "server";
  adapterId: string;
  adapterVersion: string;
  observedAt: string;
  seq: number;
}

export interface Rejection {
  at: number;
  field: string;
  adapterId: string;
  seq: number;
  reason: RejectReason;
}

export interface HubStats {
  accepted: number;
  rejected: number;
  flushes: number;
  sendFailures: number;
  retries: number;
  positions: number;
}

export type Patch = Record<string, unknown>;

export interface HubOptions {
  send(patch: Patch): Promise<unknown>;
  clock?: Clock;
  maxAgeMs?: number;
  coalesceMs?: number;
  futureToleranceMs?: number;
  cadenceS?: Partial<Record<ObservationSource, number>>;
  maxSendRetries?: number;
}

const PERCENT_FIELDS = new Set(["fuelPct", "ammoPct", "hullPct"]);
const finite = (v: unknown): v is number =>
  typeof v === "number" && Number.isFinite(v);

function validValue(field: string, value: unknown): boolean {
  // The range holds for the whole percentage that is sent, so a reading of
  // 100.4 counts as 100 and one of 101 is refused.
  if (PERCENT_FIELDS.has(field))
    return finite(value) && Math.round(value) >= 0 && Math.round(value) <= 100;
  if (field === "position") {
    if (typeof value !== "object" || value === null || Array.isArray(value))
      return false;
    const p = value as Record<string, unknown>;
    if (!finite(p.x) || !finite(p.y)) return false;
    if (p.z !== undefined && !finite(p.z)) return false;
    const h = p.headingDeg;
    return h === undefined || h === null || (finite(h) && h >= 0 && h < 360);
  }
  return typeof value === "string" && [...value].length <= 200;
}

/** The adapter every hub has: the member reporting by hand. */
export class ManualAdapter implements TelemetryAdapter {
  readonly id = "manual";
  readonly version = "1";
  readonly game = "generic";
  readonly capabilities: Capabilities = capabilities(...TELEMETRY_FIELDS);
  private sink: ((o: Observation) => unknown) | null = null;
  private seq = 0;

  constructor(private readonly clock: Clock) {}

  start(sink: (o: Observation) => unknown) {
    this.sink = sink;
  }
  stop() {
    this.sink = null;
  }
  health() {
    return this.sink ? "ok" : "disabled";
  }

  report(field: string, value: unknown, time?: string): Observation | null {
    if (!this.sink) return null;
    this.seq += 1;
    const observation: Observation = {
      field,
      value,
      observedAt: time ?? new Date(this.clock.now()).toISOString(),
      seq: this.seq,
      source: "manual",
      adapterId: this.id,
      adapterVersion: this.version,
    };
    this.sink(observation);
    return observation;
  }
}

export class TelemetryHub {
  readonly manual: ManualAdapter;
  private readonly adapters = new Map<string, TelemetryAdapter>();
  private readonly failed = new Set<string>();
  private readonly accepted = new Map<string, Provenance>();
  private rejections: Rejection[] = [];
  private pending: Patch = {};
  private coalesceTimer: unknown = null;
  private retryTimer: unknown = null;
  private batching = 0;
  private inFlight: Promise<void> | null = null;
  private flushAgain = false;
  private failures = 0;
  private generation = 0;
  private readonly changes = new Signal();
  readonly stats: HubStats = {
    accepted: 0,
    rejected: 0,
    flushes: 0,
    sendFailures: 0,
    retries: 0,
    positions: 0,
  };
  /** Where accepted positions go (the position reporter). */
  positionSink: ((o: Observation) => void) | null = null;

  private readonly clock: Clock;
  private readonly maxAgeMs: number;
  private readonly coalesceMs: number;
  private readonly futureMs: number;
  private readonly cadence: Record<ObservationSource, number>;
  private readonly maxRetries: number;

  constructor(private readonly options: HubOptions) {
    this.clock = options.clock ?? systemClock;
    this.maxAgeMs = options.maxAgeMs ?? 5 * 60_000;
    this.coalesceMs = options.coalesceMs ?? 500;
    this.futureMs = options.futureToleranceMs ?? 30_000;
    this.cadence = {
      manual: 600,
      adapter: 15,
      replay: 15,
      simulated: 15,
      ...options.cadenceS,
    };
    this.maxRetries = options.maxSendRetries ?? 5;
    this.manual = new ManualAdapter(this.clock);
    this.manual.start((o) => this.observe(o));
  }

  // ---- adapters -----------------------------------------------------------

  register(adapter: TelemetryAdapter): void {
    if (adapter.id === "manual")
      throw new Error("the manual adapter is built in");
    const old = this.adapters.get(adapter.id);
    if (old && old !== adapter) stopQuietly(old);
    this.adapters.set(adapter.id, adapter);
    this.failed.delete(adapter.id);
    try {
      adapter.start((o) => this.observe(o));
    } catch {
      this.failed.add(adapter.id);
      stopQuietly(adapter);
    }
    this.notify();
  }

  unregister(id: string): void {
    const adapter = this.adapters.get(id);
    if (!adapter) return;
    stopQuietly(adapter);
    this.adapters.delete(id);
    this.failed.delete(id);
    this.notify();
  }

  listAdapters() {
    const row = (a: TelemetryAdapter, health: string) => ({
      id: a.id,
      version: a.version,
      game: a.game,
      health,
      capabilities: a.capabilities,
    });
    return [
      row(this.manual, this.manual.health()),
      ...[...this.adapters.values()].map((a) =>
        row(a, this.failed.has(a.id) ? "failed" : a.health()),
      ),
    ];
  }

  adapterCoverage(): Record<TelemetryField, boolean> {
    const live = [...this.adapters.values()].filter(
      (a) =>
        !this.failed.has(a.id) &&
        a.health() !== "disabled" &&
        a.health() !== "failed",
    );
    return Object.fromEntries(
      TELEMETRY_FIELDS.map((f) => [f, live.some((a) => a.capabilities[f])]),
    ) as Record<TelemetryField, boolean>;
  }

  // ---- observations ---------------------------------------------------------

  private gate(o: Observation): RejectReason | null {
    if (!(TELEMETRY_FIELDS as readonly string[]).includes(o.field))
      return "invalid";
    const at =
      typeof o.observedAt === "string" ? parseTimestamp(o.observedAt) : null;
    if (at === null) return "invalid";
    if (!finite(o.seq) || o.seq < 0) return "invalid";
    if (!validValue(o.field, o.value)) return "invalid";
    const now = this.clock.now();
    if (at - now > this.futureMs) return "future";
    if (now - at > this.maxAgeMs) return "stale";
    const prior = this.accepted.get(o.field);
    if (prior) {
      if (prior.adapterId === o.adapterId && prior.seq === o.seq)
        return "duplicate";
      const priorAt = parseTimestamp(prior.observedAt) ?? 0;
      if (
        (prior.adapterId === o.adapterId && prior.seq > o.seq) ||
        priorAt > at
      )
        return "out_of_order";
    }
    return null;
  }

  observe(o: Observation): RejectReason | null {
    const reason = this.gate(o);
    if (reason !== null) {
      this.stats.rejected += 1;
      this.rejections = [
        ...this.rejections,
        {
          at: this.clock.now(),
          field: o.field,
          adapterId: o.adapterId,
          seq: o.seq,
          reason,
        },
      ].slice(-100);
      this.notify();
      return reason;
    }
    this.accepted.set(o.field, {
      field: o.field,
      value: o.value,
      source: o.source,
      adapterId: o.adapterId,
      adapterVersion: o.adapterVersion,
      observedAt: o.observedAt,
      seq: o.seq,
    });
    this.stats.accepted += 1;
    this.queue(o);
    this.notify();
    return null;
  }

  private queue(o: Observation): void {
    switch (o.field) {
      case "operationalState":
      case "location":
        this.pending[o.field] = o.value;
        break;
      case "currentAsset":
        this.pending.currentAssetId = String(o.value);
        break;
      case "fuelPct":
      case "ammoPct":
      case "hullPct":
        this.pending[o.field] = Math.round(o.value as number);
        break;
      case "position":
        this.stats.positions += 1;
        this.positionSink?.(o);
        return;
      default:
        // A loadout is kept as provenance only; the participation has no field for it.
        return;
    }
    if (o.source === "manual") {
      if (this.batching === 0) void this.flush();
    } else if (this.coalesceTimer === null) {
      this.coalesceTimer = this.clock.setTimeout(() => {
        this.coalesceTimer = null;
        void this.flush();
      }, this.coalesceMs);
    }
  }

  /** The member's own values, reported together and sent once. */
  reportManual(
    values: Partial<Record<TelemetryField, unknown>>,
  ): Promise<void> {
    this.batching += 1;
    try {
      for (const [field, value] of Object.entries(values)) {
        if (value === undefined || value === null || value === "") continue;
        this.manual.report(field, value);
      }
    } finally {
      this.batching -= 1;
    }
    return this.flush();
  }

  /** A value the server already holds, taken as accepted when nothing newer is. */
  seed(
    field: string,
    value: unknown,
    observedAt: string,
    source: ObservationSource = "manual",
  ): void {
    if (this.accepted.has(field)) return;
    if (parseTimestamp(observedAt) === null) return;
    if (value === undefined || value === null || value === "") return;
    if (typeof value === "number" && value < 0) return;
    this.accepted.set(field, {
      field,
      value,
      source,
      adapterId: source === "manual" ? "manual" : "server",
      adapterVersion: "0",
      observedAt,
      seq: 0,
    });
    this.notify();
  }

  // ---- sending ---------------------------------------------------------------

  flush(): Promise<void> {
    if (this.coalesceTimer !== null) {
      this.clock.clearTimeout(this.coalesceTimer);
      this.coalesceTimer = null;
    }
    if (this.inFlight) {
      this.flushAgain = true;
      return this.inFlight;
    }
    if (Object.keys(this.pending).length === 0) return Promise.resolve();
    const patch = this.pending;
    this.pending = {};
    this.stats.flushes += 1;
    const generation = this.generation;
    const run = (async () => {
      let ok = false;
      try {
        await this.options.send(patch);
        ok = true;
        this.failures = 0;
      } catch {
        this.stats.sendFailures += 1;
        if (generation === this.generation) {
          this.failures += 1;
          // Newer values queued during the send win over the failed ones.
          this.pending = { ...patch, ...this.pending };
          if (this.failures <= this.maxRetries && this.retryTimer === null) {
            this.retryTimer = this.clock.setTimeout(() => {
              this.retryTimer = null;
              this.stats.retries += 1;
              void this.flush();
            }, this.coalesceMs);
          }
        }
      } finally {
        this.inFlight = null;
      }
      if (this.flushAgain) {
        this.flushAgain = false;
        if (
          Object.keys(this.pending).length > 0 &&
          (ok || generation !== this.generation)
        )
          await this.flush();
      }
      this.notify();
    })();
    this.inFlight = run;
    return run;
  }

  // ---- reading -----------------------------------------------------------------

  provenance(field: string): Provenance | null {
    return this.accepted.get(field) ?? null;
  }

  freshness(field: string, now: number): Freshness {
    const p = this.accepted.get(field);
    if (!p) return "offline";
    const source = p.source === "server" ? "adapter" : p.source;
    return reportFreshness(p.observedAt, now, this.cadence[source]);
  }

  snapshot(now: number) {
    const coverage = this.adapterCoverage();
    return TELEMETRY_FIELDS.map((field) => ({
      field,
      provenance: this.provenance(field),
      freshness: this.freshness(field, now),
      coveredByAdapter: coverage[field],
    }));
  }

  recentRejections(): readonly Rejection[] {
    return this.rejections;
  }

  pendingPatch(): Patch {
    return { ...this.pending };
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  private notify(): void {
    this.changes.emit();
  }

  // ---- ending ----------------------------------------------------------------------

  reset(): void {
    this.accepted.clear();
    this.pending = {};
    if (this.coalesceTimer !== null)
      this.clock.clearTimeout(this.coalesceTimer);
    if (this.retryTimer !== null) this.clock.clearTimeout(this.retryTimer);
    this.coalesceTimer = null;
    this.retryTimer = null;
    this.failures = 0;
    this.flushAgain = false;
    this.generation += 1;
    this.notify();
  }

  dispose(): void {
    for (const id of [...this.adapters.keys()]) this.unregister(id);
    this.manual.stop();
    this.reset();
  }
}

function stopQuietly(adapter: TelemetryAdapter): void {
  try {
    adapter.stop();
  } catch {
    /* an adapter that fails to stop is forgotten all the same */
  }
}
