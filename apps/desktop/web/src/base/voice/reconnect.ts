/** Rejoins a room that dropped after it had been connected: 2, 4, 8, 16, then every 30 s. */
import type { Clock, TimerId } from "../env";

export const reconnectDelay = (attempt: number) =>
  Math.min(2000 * 2 ** attempt, 30_000);

export interface ReconnectorDeps {
  clock: Clock;
  /** The channel still chosen, or null. */
  channel(): string | null;
  connected(): boolean;
  waiting(): void;
  /** A recovering join of the channel. */
  rejoin(channel: string): Promise<void>;
}

export class VoiceReconnector {
  attempt = 0;
  private wasConnected = false;
  private timer: TimerId | null = null;
  private generation = 0;

  constructor(private readonly deps: ReconnectorDeps) {}

  get scheduled(): boolean {
    return this.timer !== null;
  }

  onState(state: string): void {
    if (state === "connected") {
      this.wasConnected = true;
      this.attempt = 0;
      return;
    }
    if (
      (state === "idle" || state === "error") &&
      this.wasConnected &&
      this.deps.channel()
    )
      this.schedule();
  }

  private schedule() {
    if (this.timer !== null) return;
    this.deps.waiting();
    const generation = this.generation;
    this.timer = this.deps.clock.setTimeout(() => {
      this.timer = null;
      this.attempt += 1;
      const channel = this.deps.channel();
      if (!channel) return;
      void this.deps.rejoin(channel).then(() => {
        if (generation !== this.generation) return;
        if (!this.deps.connected() && this.deps.channel()) this.schedule();
      });
    }, reconnectDelay(this.attempt));
  }

  /** A fresh join, or leaving: forget the episode. */
  reset(): void {
    this.generation += 1;
    if (this.timer !== null) this.deps.clock.clearTimeout(this.timer);
    this.timer = null;
    this.attempt = 0;
    this.wasConnected = false;
  }
}
