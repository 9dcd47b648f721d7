/**
 * Coalesces rapid zone edits into few updates. Keystrokes wait for a short
 * idle; drags and editor changes go out at once. Updates leave strictly one
 * after another, each with the newest revision this client knows, so a
 * burst of edits never races itself at the server.
 */
import type { TacticalZone } from "../model";

/** Keyboard edits are held this long after the last one before they are sent. */
export const ZONE_EDIT_IDLE_MS = 300;

export interface ZoneEditHooks {
  /** Sends "updateZone"; true when the server took it. */
  commit(zone: TacticalZone, expectedRevision: number): Promise<boolean>;
  /** The zone's revision in the board copy now, when it is still there. */
  liveRevision(zoneId: string): number | undefined;
  /** The zone drawn in place of the stored one, or null to draw the stored one. */
  preview(zone: TacticalZone | null): void;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface ZoneEditStats {
  inputs: number;
  commits: number;
  rejected: number;
}

export class ZoneEditBuffer {
  private pending: TacticalZone | null = null;
  private baseRevision: number | null = null;
  private timer: unknown = null;
  private inFlight: Promise<boolean> | null = null;
  private readonly ownRevision = new Map<string, number>();
  readonly stats: ZoneEditStats = { inputs: 0, commits: 0, rejected: 0 };

  constructor(private readonly hooks: ZoneEditHooks) {}

  /** The zone the next edit starts from: the pending version of it, else the live one. */
  current(live: TacticalZone): TacticalZone {
    return this.pending?.id === live.id ? this.pending : live;
  }

  /** A keyboard edit: held until the keys rest for the idle time. */
  step(edited: TacticalZone, live: TacticalZone): void {
    this.stats.inputs++;
    if (this.pending && this.pending.id !== edited.id) void this.flush();
    if (!this.pending) this.baseRevision = live.revision;
    this.pending = edited;
    this.hooks.preview(edited);
    this.stopTimer();
    this.timer = this.hooks.setTimeout(() => {
      this.timer = null;
      void this.flush();
    }, ZONE_EDIT_IDLE_MS);
  }

  /** A finished drag, resize, corner or editor change: sent at once. */
  release(edited: TacticalZone, live: TacticalZone): Promise<boolean> {
    this.stats.inputs++;
    if (this.pending && this.pending.id !== edited.id) void this.flush();
    if (this.pending?.id !== edited.id) this.baseRevision = live.revision;
    this.pending = edited;
    this.hooks.preview(edited);
    return this.flush();
  }

  /** Sends what is pending after the commit in flight; resolves with its outcome. */
  flush(): Promise<boolean> {
    this.stopTimer();
    const zone = this.pending;
    const base = this.baseRevision ?? zone?.revision ?? 0;
    this.pending = null;
    this.baseRevision = null;
    if (!zone) return this.inFlight ?? Promise.resolve(true);
    const send = async () => {
      this.stats.commits++;
      const confirmed = this.ownRevision.get(zone.id);
      const expected = Math.max(base, confirmed ?? base);
      let ok: boolean;
      try {
        ok = await this.hooks.commit(zone, expected);
      } catch {
        ok = false;
      }
      if (ok) {
        const live = this.hooks.liveRevision(zone.id);
        if (live !== undefined) this.ownRevision.set(zone.id, live);
      } else {
        this.stats.rejected++;
        this.ownRevision.delete(zone.id);
      }
      if (this.inFlight === run) this.inFlight = null;
      if (!this.pending) this.hooks.preview(null);
      return ok;
    };
    // With nothing in flight the update leaves now, else right after the one before.
    const run: Promise<boolean> = this.inFlight
      ? this.inFlight.then(send, send)
      : send();
    this.inFlight = run;
    return run;
  }

  /** Drops the pending edit and its preview (the zone was deleted or left the board). */
  cancel(): void {
    this.stopTimer();
    this.pending = null;
    this.baseRevision = null;
    this.hooks.preview(null);
  }

  private stopTimer(): void {
    if (this.timer !== null) this.hooks.clearTimeout(this.timer);
    this.timer = null;
  }
}
