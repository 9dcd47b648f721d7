/**
 * Asks the host every 10 seconds which registered programs run; after
 * failures it asks less often (20, 40, then 60 s) and a success returns to 10 s.
 */
import type { Timers } from "../server/envelope";
import type { TimerId } from "../env";
import { failureText } from "../errorText";

export type DetectionStateName =
  "off" | "checking" | "ok" | "error" | "unavailable";

export interface DetectionState {
  state: DetectionStateName;
  lastCheckAt: number | null;
  lastCostUs: number | null;
  error: string | null;
}

export const OFF: DetectionState = {
  state: "off",
  lastCheckAt: null,
  lastCostUs: null,
  error: null,
};

export const BASE_INTERVAL = 10_000;
export const MAX_INTERVAL = 60_000;

// Failures that mean the page runs outside the desktop host or the host lacks
// the command: detection cannot work in this build at all.
const UNAVAILABLE = [
  "not allowed",
  "unknown command",
  "not found",
  "invoke",
  "__corvalen_ipc__",
];

export const isUnavailable = (error: string): boolean => {
  const lower = error.toLowerCase();
  return UNAVAILABLE.some((w) => lower.includes(w));
};

export interface PollerDeps {
  running(exes: string[]): Promise<{ running: string[]; elapsedUs: number }>;
  stop(): Promise<unknown>;
  timers: Timers;
  now(): number;
  onChange(running: string[], state: DetectionState): void;
}

export class GamePoller {
  running: string[] = [];
  state: DetectionState = OFF;
  interval = BASE_INTERVAL;
  private timer: TimerId | null = null;
  private generation = 0;

  constructor(private readonly deps: PollerDeps) {}

  /** Starts (or restarts) polling for these programs; inactive when none or off. */
  configure(active: boolean, exes: string[]): void {
    this.stopTimer();
    this.generation += 1;
    if (!active || exes.length === 0) {
      // Already off (as at start): nothing new to tell the view.
      const unchanged = this.running.length === 0 && this.state === OFF;
      this.running = [];
      this.state = OFF;
      this.deps.stop().catch(() => {});
      if (!unchanged) this.tell();
      return;
    }
    this.interval = BASE_INTERVAL;
    void this.check(this.generation, exes);
  }

  dispose(): void {
    this.stopTimer();
    this.generation += 1;
  }

  private stopTimer(): void {
    if (this.timer !== null) this.deps.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  private tell(): void {
    this.deps.onChange(this.running, this.state);
  }

  private async check(generation: number, exes: string[]): Promise<void> {
    if (this.state.lastCheckAt === null && this.state.state !== "error") {
      this.state = { ...this.state, state: "checking" };
      this.tell();
    }
    try {
      const answer = await this.deps.running(exes);
      if (generation !== this.generation) return;
      this.interval = BASE_INTERVAL;
      const list = Array.isArray(answer?.running) ? answer.running : [];
      if (list.join("\n") !== this.running.join("\n")) this.running = list;
      this.state = {
        state: "ok",
        lastCheckAt: this.deps.now(),
        lastCostUs:
          typeof answer?.elapsedUs === "number" ? answer.elapsedUs : null,
        error: null,
      };
    } catch (e) {
      if (generation !== this.generation) return;
      this.interval = Math.min(this.interval * 2, MAX_INTERVAL);
      const error = failureText(e).slice(0, 160);
      this.state = {
        ...this.state,
        state: isUnavailable(error) ? "unavailable" : "error",
        error,
      };
    }
    this.tell();
    this.timer = this.deps.timers.setTimeout(() => {
      this.timer = null;
      void this.check(generation, exes);
    }, this.interval);
  }
}
