/**
 * Shares the member's position with the bound operation: at most one report
 * in flight, the newest pending report wins, and sends are paced 250 ms
 * apart. A failed report is never retried; the next observation brings a
 * new one.
 */
import { type Clock, type Observation, isFrameId, systemClock } from "./types";
import { Signal } from "../store";

export interface PositionReport {
  frameId: string;
  x: number;
  y: number;
  z: number;
  units: "m";
  headingDeg: number | null;
  accuracyM: number | null;
  confidence: number;
  sequence: number;
  source: "manual" | "replay" | "simulated" | "adapter";
  adapterId: string;
  observedAt: string;
}

/** The two calls the reporter makes on the server. */
export interface PositionsLink {
  share(params: Record<string, unknown>): Promise<unknown>;
  report(params: {
    operationId: string;
    observation: PositionReport;
  }): Promise<unknown>;
}

export interface ReporterState {
  operationId: string | null;
  enabled: boolean;
  paused: boolean;
  scope: string;
  frameId: string;
  lastSent: PositionReport | null;
  lastSentAt: number | null;
  lastError: string | null;
  stats: { observed: number; sent: number; dropped: number; failed: number };
  rangeM: number;
  headingUp: boolean;
  contactView: string;
}

export const PACE_MS = 250;

const messageOf = (e: unknown, fallback: string) =>
  e instanceof Error && e.message ? e.message : fallback;

const finite = (v: unknown): v is number =>
  typeof v === "number" && Number.isFinite(v);

export class PositionReporter {
  private s: ReporterState = {
    operationId: null,
    enabled: false,
    paused: false,
    scope: "operation",
    frameId: "space:stanton",
    lastSent: null,
    lastSentAt: null,
    lastError: null,
    stats: { observed: 0, sent: 0, dropped: 0, failed: 0 },
    rangeM: 20000,
    headingUp: false,
    contactView: "list",
  };
  private client: PositionsLink | null = null;
  private counter = 0;
  private pending: PositionReport | null = null;
  private timer: unknown = null;
  private inFlight = false;
  private readonly changes = new Signal();

  constructor(private readonly clock: Clock = systemClock) {}

  snapshot(): ReporterState {
    return { ...this.s, stats: { ...this.s.stats } };
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  private set(patch: Partial<ReporterState>) {
    this.s = { ...this.s, ...patch };
    this.changes.emit();
  }

  attach(client: PositionsLink | null): void {
    this.client = client;
    if (!client) this.clear();
  }

  bind(operationId: string | null): void {
    if (operationId === this.s.operationId) return;
    this.pending = null;
    this.set({
      operationId,
      enabled: false,
      paused: false,
      lastSent: null,
      lastError: null,
    });
  }

  applyStatus(status: {
    operationId: string;
    enabled?: boolean;
    paused?: boolean;
    scope?: string;
  }) {
    if (status.operationId !== this.s.operationId) return;
    this.set({
      enabled: Boolean(status.enabled),
      paused: Boolean(status.paused),
      scope: typeof status.scope === "string" ? status.scope : this.s.scope,
    });
  }

  setRadarPrefs(p: {
    rangeM?: number;
    headingUp?: boolean;
    contactView?: string;
  }) {
    const patch: Partial<ReporterState> = {};
    if (finite(p.rangeM) && p.rangeM > 0) patch.rangeM = p.rangeM;
    if (p.headingUp !== undefined) patch.headingUp = p.headingUp;
    if (p.contactView !== undefined) patch.contactView = p.contactView;
    this.set(patch);
  }

  setDefaultFrame(frameId: string) {
    if (isFrameId(frameId)) this.set({ frameId });
  }

  async setShare(share: {
    enabled: boolean;
    paused?: boolean;
    scope?: string;
  }) {
    const operationId = this.s.operationId;
    if (!operationId || !this.client) return;
    this.set({ lastError: null });
    const params: Record<string, unknown> = {
      operationId,
      enabled: share.enabled,
      paused: share.paused ?? false,
    };
    if (share.scope !== undefined) params.scope = share.scope;
    try {
      const answer = (await this.client.share(params)) as Record<
        string,
        unknown
      > | null;
      this.applyStatus({ operationId, ...(answer ?? {}) });
      if (!this.s.enabled) this.pending = null;
    } catch (e) {
      this.set({ lastError: messageOf(e, "share failed") });
      throw e;
    }
  }

  observe(o: Observation): void {
    this.s.stats.observed += 1;
    if (
      !this.s.operationId ||
      !this.s.enabled ||
      this.s.paused ||
      !this.client
    ) {
      this.s.stats.dropped += 1;
      return;
    }
    const report = this.toReport(o);
    if (!report) {
      this.s.stats.dropped += 1;
      return;
    }
    this.pending = report;
    if (this.timer !== null) return;
    const wait =
      o.source === "manual"
        ? 0
        : Math.max(
            0,
            (this.s.lastSentAt ?? -Infinity) + PACE_MS - this.clock.now(),
          );
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      void this.flush();
    }, wait);
  }

  private toReport(o: Observation): PositionReport | null {
    if (
      o.field !== "position" ||
      typeof o.value !== "object" ||
      o.value === null
    )
      return null;
    const v = o.value as Record<string, unknown>;
    const frameId = typeof v.frameId === "string" ? v.frameId : this.s.frameId;
    if (!isFrameId(frameId)) return null;
    this.counter += 1;
    const source =
      o.source === "manual" || o.source === "replay" || o.source === "simulated"
        ? o.source
        : "adapter";
    return {
      frameId,
      x: Number(v.x),
      y: Number(v.y),
      z: finite(v.z) ? v.z : 0,
      units: "m",
      headingDeg: finite(v.headingDeg) ? v.headingDeg : null,
      accuracyM: finite(v.accuracyM) ? v.accuracyM : null,
      confidence: finite(v.confidence)
        ? v.confidence
        : o.source === "manual"
          ? 1
          : 0.5,
      sequence: this.counter,
      source,
      adapterId: o.adapterId,
      observedAt: o.observedAt,
    };
  }

  async flush(): Promise<void> {
    const operationId = this.s.operationId;
    if (!operationId || !this.pending || !this.client || this.inFlight) return;
    const report = this.pending;
    this.pending = null;
    this.inFlight = true;
    try {
      await this.client.report({ operationId, observation: report });
      this.s.stats.sent += 1;
      this.set({ lastSent: report, lastSentAt: this.clock.now() });
    } catch (e) {
      this.s.stats.failed += 1;
      this.set({ lastError: messageOf(e, "report failed") });
    } finally {
      this.inFlight = false;
    }
    if (this.pending && this.timer === null) {
      this.timer = this.clock.setTimeout(() => {
        this.timer = null;
        void this.flush();
      }, PACE_MS);
    }
  }

  clear(): void {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
    this.pending = null;
    this.set({
      operationId: null,
      enabled: false,
      paused: false,
      lastSent: null,
    });
  }
}
