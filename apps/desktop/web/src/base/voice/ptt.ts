/** Push-to-talk with a release delay that a quick re-press bridges without a gap. */
import type { Clock, TimerId } from "../env";

export interface PushToTalkOwner {
  setTransmitting(on: boolean): void;
  /** A start of transmitting (the window stops reading orders aloud). */
  onStart?(): void;
  /** A stop of transmitting (plays "ptt-off"). */
  onStop?(): void;
}

export class PushToTalk {
  held = false;
  transmitting = false;
  muted = false;
  presses = 0;
  releases = 0;
  retriggers = 0;
  private timer: TimerId | null = null;

  constructor(
    private readonly clock: Clock,
    private readonly owner: PushToTalkOwner,
    public releaseMs = 200,
  ) {}

  press(): void {
    if (this.held) return;
    this.held = true;
    this.presses += 1;
    if (this.timer !== null) {
      this.clock.clearTimeout(this.timer);
      this.timer = null;
      this.retriggers += 1;
    }
    this.update();
  }

  release(): void {
    if (!this.held) return;
    this.held = false;
    this.releases += 1;
    if (this.releaseMs > 0 && !this.muted) {
      this.timer = this.clock.setTimeout(() => {
        this.timer = null;
        this.update();
      }, this.releaseMs);
    }
    this.update();
  }

  setMuted(muted: boolean): void {
    this.muted = muted;
    if (muted) this.cancelPending();
    this.update();
  }

  reset(): void {
    this.held = false;
    this.cancelPending();
    this.presses = this.releases = this.retriggers = 0;
    this.update();
  }

  private cancelPending() {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
  }

  private update(): void {
    const on = !this.muted && (this.held || this.timer !== null);
    if (on === this.transmitting) return;
    this.transmitting = on;
    this.owner.setTransmitting(on);
    if (on) this.owner.onStart?.();
    else this.owner.onStop?.();
  }
}

/** Whether a key event may press push-to-talk: no repeats, not while typing unless a modifier is held. */
export function pttKeyAllowed(e: {
  repeat: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  typing: boolean;
}): boolean {
  if (e.repeat) return false;
  return !e.typing || e.ctrlKey || e.metaKey || e.altKey;
}
