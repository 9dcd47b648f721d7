/** Automatic "away" presence after a period without input. */
import type { Clock, TimerId } from "../env";

export class AutoAway {
  enabled = false;
  periodMs = 10 * 60_000;
  autoAway = false;
  restoreTo = "online";
  private timer: TimerId | null = null;
  private lastActivity = -Infinity;

  constructor(
    private readonly clock: Clock,
    private readonly send: (presence: string) => void,
  ) {}

  configure(enabled: boolean, minutes: number, chosen: string): void {
    this.periodMs = Math.max(1, minutes) * 60_000;
    if (this.autoAway && chosen !== "away") {
      // The user picked something else while we held them away: keep it, send nothing.
      this.autoAway = false;
      this.restoreTo = chosen;
    } else if (!this.autoAway) this.restoreTo = chosen;
    this.enabled = enabled;
    if (!enabled) {
      this.disarm();
      if (this.autoAway) this.restore();
      return;
    }
    if (!this.autoAway) this.arm();
  }

  /** Input from the user; at most one counted per second. */
  activity(): void {
    const now = this.clock.now();
    if (now - this.lastActivity < 1000) return;
    this.lastActivity = now;
    if (!this.enabled) return;
    if (this.autoAway) this.restore();
    this.arm();
  }

  stop(): void {
    this.disarm();
    this.enabled = false;
  }

  private restore() {
    this.autoAway = false;
    this.send(this.restoreTo);
  }

  private arm() {
    this.disarm();
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      if (!this.enabled || this.autoAway) return;
      if (this.restoreTo === "away" || this.restoreTo === "offline") return;
      this.autoAway = true;
      this.send("away");
    }, this.periodMs);
  }

  private disarm() {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
  }
}
