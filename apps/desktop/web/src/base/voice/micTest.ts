/** The microphone test: a level meter and a silence warning over an injected analyser. */
import type { Clock, TimerId } from "../env";

/** RMS of the time-domain bytes around 128, scaled so a full sine reads about 1. */
export function inputLevel(bytes: ArrayLike<number>): number {
  if (bytes.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < bytes.length; i++) {
    const v = (bytes[i]! - 128) / 128;
    sum += v * v;
  }
  return Math.min(1, Math.sqrt(sum / bytes.length) * 1.414);
}

export const SIGNAL_LEVEL = 0.02;
export const SILENT_AFTER_MS = 3000;

export type MicTestFailure = "permission" | "unavailable";

/** What the platform gives the test: an open capture and its loudness. */
export interface MicCapture {
  /** The newest input level, 0 to 1 (a full-scale sine reads about 1). */
  level(): number;
  stop(): void;
}

/** The level of a root mean square in dBFS, on the scale of `inputLevel`. */
export function levelOfDecibels(rmsDb: number): number {
  return Math.min(1, 10 ** (rmsDb / 20) * 1.414);
}

export interface MicTestState {
  running: boolean;
  level: number;
  silent: boolean;
  error: MicTestFailure | null;
}

export class MicTest {
  state: MicTestState = {
    running: false,
    level: 0,
    silent: false,
    error: null,
  };
  private capture: MicCapture | null = null;
  private timer: TimerId | null = null;
  private startedAt = 0;
  private lastSignal: number | null = null;
  private run = 0;

  constructor(
    private readonly clock: Clock,
    private readonly open: () => Promise<MicCapture>,
    private readonly onChange: (state: MicTestState) => void,
  ) {}

  async start(): Promise<void> {
    this.stop();
    const run = ++this.run;
    this.set({ running: true, level: 0, silent: false, error: null });
    let capture: MicCapture;
    try {
      capture = await this.open();
    } catch (error) {
      if (run !== this.run) return;
      const name = (error as { name?: string } | null)?.name;
      this.set({
        running: false,
        level: 0,
        silent: false,
        error:
          name === "NotAllowedError" || name === "SecurityError"
            ? "permission"
            : "unavailable",
      });
      return;
    }
    if (run !== this.run) return capture.stop();
    this.capture = capture;
    this.startedAt = this.clock.now();
    this.lastSignal = null;
    this.timer = this.clock.setInterval(() => this.tick(), 50);
  }

  private tick() {
    if (!this.capture) return;
    const level = this.capture.level();
    const now = this.clock.now();
    if (level >= SIGNAL_LEVEL) this.lastSignal = now;
    const silent = now - (this.lastSignal ?? this.startedAt) >= SILENT_AFTER_MS;
    this.set({ running: true, level, silent, error: null });
  }

  stop(): void {
    this.run += 1;
    if (this.timer !== null) this.clock.clearInterval(this.timer);
    this.timer = null;
    this.capture?.stop();
    this.capture = null;
    if (this.state.running)
      this.set({ ...this.state, running: false, level: 0 });
  }

  private set(state: MicTestState) {
    this.state = state;
    this.onChange(state);
  }
}
