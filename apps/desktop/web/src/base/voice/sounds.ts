/** Short tones for voice actions and notifications, and the gate that keeps them off the user's speech. */
import type { Clock, TimerId } from "../env";

export type Cue =
  "join" | "leave" | "unmute" | "ptt-on" | "mute" | "ptt-off" | "mention";

interface Tone {
  freq: number;
  at: number;
  dur: number;
}

const JOIN: Tone[] = [
  { freq: 523, at: 0, dur: 0.08 },
  { freq: 784, at: 0.09, dur: 0.12 },
];
const LEAVE: Tone[] = [
  { freq: 784, at: 0, dur: 0.08 },
  { freq: 523, at: 0.09, dur: 0.12 },
];
const HIGH: Tone[] = [{ freq: 880, at: 0, dur: 0.05 }];
const LOW: Tone[] = [{ freq: 440, at: 0, dur: 0.05 }];

export const CUES: Readonly<Record<Cue, { tones: Tone[]; gain: number }>> = {
  join: { tones: JOIN, gain: 0.18 },
  leave: { tones: LEAVE, gain: 0.18 },
  unmute: { tones: HIGH, gain: 0.12 },
  "ptt-on": { tones: HIGH, gain: 0.12 },
  mute: { tones: LOW, gain: 0.12 },
  "ptt-off": { tones: LOW, gain: 0.12 },
  mention: {
    tones: [
      { freq: 659, at: 0, dur: 0.1 },
      { freq: 988, at: 0.12, dur: 0.16 },
    ],
    gain: 0.16,
  },
};

/** The slice of the Web Audio interface the tones use, so tests can record them. */
export interface ToneContext {
  readonly currentTime: number;
  readonly state: string;
  readonly destination: unknown;
  resume(): Promise<void>;
  suspend(): Promise<void>;
  close(): Promise<void>;
  setSinkId?(id: string): Promise<void>;
  createOscillator(): {
    type: string;
    frequency: { value: number };
    connect(node: unknown): unknown;
    start(at: number): void;
    stop(at: number): void;
  };
  createGain(): {
    gain: {
      setValueAtTime(v: number, t: number): void;
      linearRampToValueAtTime(v: number, t: number): void;
    };
    connect(node: unknown): unknown;
  };
}

export type ToneContextFactory = () => ToneContext | null;

export interface PlayOptions {
  category?: "effects" | "notification";
  event?: string;
}

// Quiet after a cue's last tone before its context is suspended: a cue that
// follows soon after finds it still running.
const SUSPEND_AFTER_MS = 500;

export class SoundPlayer {
  enabled = true;
  gains = { notification: 1, effects: 1 };
  disabled: readonly string[] = [];
  suppressed = 0;
  private shared: ToneContext | null = null;
  // When the shared context's last tone ends, in its own time, and which
  // play's timer may suspend it then.
  private busyUntil = 0;
  private lastPlay = 0;

  constructor(
    private readonly makeContext: ToneContextFactory,
    private readonly clock: Pick<Clock, "setTimeout">,
  ) {}

  play(
    cue: Cue,
    outputDeviceId: string | null = null,
    volume = 1,
    options: PlayOptions = {},
  ): boolean {
    const category = options.category ?? "effects";
    const event = options.event ?? cue;
    const gain = this.gains[category];
    if (!this.enabled || this.disabled.includes(event) || !(gain > 0)) {
      this.suppressed += 1;
      return false;
    }
    const level = Math.min(1, Math.max(0, volume * gain));
    let ctx: ToneContext | null;
    if (outputDeviceId) {
      ctx = this.makeContext();
      if (!ctx) return false;
      void ctx.setSinkId?.(outputDeviceId).catch(() => {});
      const own = ctx;
      this.clock.setTimeout(() => void own.close().catch(() => {}), 1500);
    } else {
      ctx = this.shared ??= this.makeContext();
      if (!ctx) return false;
      if (ctx.state === "suspended") void ctx.resume().catch(() => {});
    }
    const { tones, gain: peak } = CUES[cue];
    const t0 = ctx.currentTime;
    for (const tone of tones) {
      const osc = ctx.createOscillator();
      const g = ctx.createGain();
      osc.type = "sine";
      osc.frequency.value = tone.freq;
      const start = t0 + tone.at;
      const end = start + tone.dur;
      g.gain.setValueAtTime(0, start);
      g.gain.linearRampToValueAtTime(peak * level, start + 0.01);
      g.gain.linearRampToValueAtTime(0, end);
      osc.connect(g);
      g.connect(ctx.destination);
      osc.start(start);
      osc.stop(end + 0.02);
    }
    if (ctx === this.shared) this.suspendWhenQuiet(ctx, t0, tones);
    return true;
  }

  // A running context renders silence without end, and that costs processor
  // time for as long as the page is open: it is suspended once its tones are
  // done, and the next play resumes it.
  private suspendWhenQuiet(
    ctx: ToneContext,
    t0: number,
    tones: readonly Tone[],
  ): void {
    const end = Math.max(...tones.map((t) => t0 + t.at + t.dur + 0.02));
    this.busyUntil = Math.max(this.busyUntil, end);
    const play = ++this.lastPlay;
    const wait = (this.busyUntil - t0) * 1000 + SUSPEND_AFTER_MS;
    this.clock.setTimeout(() => {
      if (this.shared === ctx && this.lastPlay === play)
        void ctx.suspend().catch(() => {});
    }, wait);
  }

  stopAll(): void {
    const ctx = this.shared;
    this.shared = null;
    void ctx?.close().catch(() => {});
  }
}

/** Whether a voice action makes a sound; "join" and "unmute" only when the mic is not open. */
export function actionSounds(cue: Cue, openMic: boolean): boolean {
  if (cue === "ptt-on") return false;
  if (cue === "join" || cue === "unmute") return !openMic;
  return true;
}

export type CueOutcome = "played" | "deferred" | "coalesced" | "visual-only";

export interface CueGateDeps {
  clock: Clock;
  talking(): boolean;
  micLive(): boolean;
  /** Plays the cue at full volume. */
  play(cue: Cue): void;
  /** Shows the cue without a sound. */
  show?(cue: Cue): void;
}

const CHECK_MS = 100;
const DROP_AFTER_MS = 6000;
const QUIET_MS = 300;

/** App sounds never play over your speech. */
export class CueGate {
  private pending: { cue: Cue; critical: boolean } | null = null;
  private timer: TimerId | null = null;
  private talkingSince = 0;
  private quietSince: number | null = null;

  constructor(private readonly deps: CueGateDeps) {}

  request(
    cue: Cue,
    { critical = false }: { critical?: boolean } = {},
  ): CueOutcome {
    if (this.pending) {
      this.pending.critical ||= critical;
      return "coalesced";
    }
    if (this.deps.talking()) {
      this.pending = { cue, critical };
      this.talkingSince = this.deps.clock.now();
      this.quietSince = null;
      this.timer = this.deps.clock.setInterval(() => this.check(), CHECK_MS);
      return "deferred";
    }
    if (this.deps.micLive()) {
      this.deps.show?.(cue);
      return "visual-only";
    }
    this.deps.play(cue);
    return "played";
  }

  private check() {
    const p = this.pending;
    if (!p) return this.stopTimer();
    const now = this.deps.clock.now();
    if (this.deps.talking()) {
      if (this.quietSince !== null) this.talkingSince = now;
      this.quietSince = null;
      if (!p.critical && now - this.talkingSince >= DROP_AFTER_MS)
        this.cancel();
      return;
    }
    if (this.quietSince === null) this.quietSince = now;
    if (now - this.quietSince < QUIET_MS) return;
    this.pending = null;
    this.stopTimer();
    if (this.deps.micLive()) this.deps.show?.(p.cue);
    else this.deps.play(p.cue);
  }

  cancel(): void {
    this.pending = null;
    this.stopTimer();
  }

  dispose(): void {
    this.cancel();
  }

  private stopTimer() {
    if (this.timer !== null) this.deps.clock.clearInterval(this.timer);
    this.timer = null;
  }
}
