/**
 * The member's dock for one connection: one load at a time (calls during a
 * load collapse into one more), idle while offline, a failed refresh keeps
 * the last good view, and bursts of change events refresh once.
 */
import { defineArea } from "../server/area";
import type { TimerId } from "../env";
import type { OpenPhase } from "../server/core";
import {
  AreaStore,
  type EventHandlers,
  type RequestHooks,
} from "../server/domain";
import { toOpsError } from "../server/errors";
import { type DockSnapshot, dockFrom, emptyDock } from "./model";

export type DockState = "idle" | "loading" | "ready" | "error";

export const DOCK_REFRESH_DELAY_MS = 250;

export class DockClient extends AreaStore {
  snapshot: DockSnapshot = emptyDock();
  state: DockState = "idle";
  error: string | null = null;
  /** When the last good answer came; 0 = never. */
  loadedAt = 0;
  private flight: Promise<void> | null = null;
  private again = false;
  private timer: TimerId | null = null;
  private generation = 0;

  constructor(hooks: RequestHooks) {
    super(hooks);
  }

  /** What the dock shows moves with calls, operations and readiness. */
  readonly events: EventHandlers = {
    call: () => this.invalidate(),
    callSnapshot: () => this.invalidate(),
    opsEvent: () => this.invalidate(),
    preflightChanged: () => this.invalidate(),
  };

  open(phase: OpenPhase): void {
    if (phase === "load") void this.load();
  }

  get loaded(): boolean {
    return this.loadedAt > 0;
  }

  /** The snapshot under the name other clients use for their data. */
  get data(): DockSnapshot {
    return this.snapshot;
  }

  load(): Promise<void> {
    if (this.flight) {
      this.again = true;
      return this.flight;
    }
    if (!this.hooks.isOnline()) {
      if (this.state !== "ready") this.state = "idle";
      this.hooks.emit();
      return Promise.resolve();
    }
    const run = this.run().finally(() => {
      if (this.flight === run) this.flight = null;
      if (this.again && this.flight === null) {
        this.again = false;
        void this.load();
      }
    });
    this.flight = run;
    return run;
  }

  private async run(): Promise<void> {
    const generation = this.generation;
    if (!this.loaded) this.state = "loading";
    this.hooks.emit();
    try {
      const answer = await this.hooks.request("dock.snapshot", null);
      if (generation !== this.generation) return;
      const next = dockFrom(answer);
      if (next) {
        this.snapshot = next;
        this.loadedAt = this.hooks.now();
        this.state = "ready";
        this.error = null;
      }
    } catch (failure) {
      if (generation !== this.generation) return;
      const message = toOpsError(failure).message;
      this.error =
        message && message !== "request failed" ? message : "dock unavailable";
      this.state = this.loaded ? "ready" : "error";
    }
    this.hooks.emit();
  }

  /** A refresh shortly; calls while one is pending do not move it. */
  invalidate(): void {
    if (this.timer !== null) return;
    this.timer = this.hooks.timers.setTimeout(() => {
      this.timer = null;
      void this.load();
    }, DOCK_REFRESH_DELAY_MS);
  }

  reset(): void {
    if (this.timer !== null) this.hooks.timers.clearTimeout(this.timer);
    this.timer = null;
    this.snapshot = emptyDock();
    this.state = "idle";
    this.error = null;
    this.loadedAt = 0;
    this.again = false;
    this.flight = null;
    this.generation += 1;
    this.hooks.emit();
  }
}

// The dock tells the views that draw it and the whole connection, not the shell.
export const dockArea = defineArea({
  name: "dock",
  create: (c) => c.add(new DockClient(c.quiet)),
});
