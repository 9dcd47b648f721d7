/**
 * The member's dock for one connection: one load at a time (calls during a
 * load collapse into one more), idle while offline, a failed refresh keeps
 * the last good view, and bursts of change events refresh once.
 *
 * A large organisation's dock is a large answer, and its operations change
 * many times a second: a change that names the member or an operation on
 * one of the dock's cards refreshes it shortly, one about any other
 * operation (which moves only a lane's risks and counts) at most every
 * `DOCK_FAR_REFRESH_MS`, and one the dock already holds (its seq at or below
 * the dock's) not at all.
 */
import { defineArea } from "../server/area";
import type { TimerId } from "../env";
import type { OpenPhase } from "../server/core";
import {
  AreaStore,
  type EventHandlers,
  type RequestHooks,
  isObject,
} from "../server/domain";
import { toOpsError } from "../server/errors";
import { type DockSnapshot, dockFrom, emptyDock } from "./model";

export type DockState = "idle" | "loading" | "ready" | "error";

export const DOCK_REFRESH_DELAY_MS = 250;
/** How long a change to an operation the dock shows no card of may wait. */
export const DOCK_FAR_REFRESH_MS = 10_000;

export class DockClient extends AreaStore {
  snapshot: DockSnapshot = emptyDock();
  state: DockState = "idle";
  error: string | null = null;
  /** When the last good answer came; 0 = never. */
  loadedAt = 0;
  private flight: Promise<void> | null = null;
  private again = false;
  private timer: TimerId | null = null;
  /** When the pending refresh runs. */
  private due = 0;
  private generation = 0;

  constructor(hooks: RequestHooks) {
    super(hooks);
  }

  /** What the dock shows moves with calls, operations and readiness. */
  readonly events: EventHandlers = {
    call: () => this.invalidate(),
    callSnapshot: () => this.invalidate(),
    opsEvent: (p) => {
      const event = isObject(p.event) ? p.event : {};
      if (typeof event.seq === "number" && event.seq <= this.snapshot.opsSeq)
        return;
      this.invalidate(this.delayFor(event.op));
    },
    preflightChanged: (p) => this.invalidate(this.delayFor(p.operationId)),
  };

  /**
   * How soon a change refreshes the dock: shortly when it names the member
   * or an operation on a card (or nothing is loaded yet), else at most every
   * `DOCK_FAR_REFRESH_MS`. Read from the change's own text, which is small.
   */
  private delayFor(change: unknown): number {
    if (!this.loaded) return DOCK_REFRESH_DELAY_MS;
    const text = JSON.stringify(change) ?? "";
    const named = (id: string) => id !== "" && text.includes(`"${id}"`);
    const { active, next } = this.snapshot;
    const near =
      named(this.hooks.selfId()) ||
      active.some((card) => named(card.operationId)) ||
      (next !== null && named(next.operationId));
    return near ? DOCK_REFRESH_DELAY_MS : DOCK_FAR_REFRESH_MS;
  }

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

  /**
   * A refresh `delay` from now, or when the pending one runs if that is
   * sooner: calls while one is pending never put it off.
   */
  invalidate(delay = DOCK_REFRESH_DELAY_MS): void {
    const due = this.hooks.now() + delay;
    if (this.timer !== null) {
      if (this.due <= due) return;
      this.hooks.timers.clearTimeout(this.timer);
    }
    this.due = due;
    this.timer = this.hooks.timers.setTimeout(() => {
      this.timer = null;
      void this.load();
    }, delay);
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
