/**
 * Reads the sync runs again every 3 s while one of them is running, and
 * stops as soon as none is: a finished run needs no more traffic.
 */
import type { Clock, TimerId } from "../env";

export const RUN_POLL_MS = 3000;

export const anyRunning = (runs: readonly { state?: unknown }[]): boolean =>
  runs.some((r) => r.state === "running");

export class RunPoller {
  private timer: TimerId | null = null;
  private stopped = false;

  constructor(
    private readonly clock: Pick<Clock, "setTimeout" | "clearTimeout">,
    private readonly read: () => void,
  ) {}

  /** Told the runs after every read; schedules the next read only while one runs. */
  update(runs: readonly { state?: unknown }[]): void {
    if (this.stopped) return;
    if (!anyRunning(runs)) {
      this.cancel();
      return;
    }
    if (this.timer !== null) return;
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      if (!this.stopped) this.read();
    }, RUN_POLL_MS);
  }

  get polling(): boolean {
    return this.timer !== null;
  }

  private cancel(): void {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
  }

  stop(): void {
    this.stopped = true;
    this.cancel();
  }
}
