// Speaking levels from the audio itself: each published track's Opus
// packets are decoded and their loudness kept, so a speaking indicator
// follows what a participant actually sends, not what it claims.
import { createRequire } from "node:module";

const OpusScript = createRequire(import.meta.url)("opusscript");

// Below this RMS (about -46 dBFS) a track counts as silent.
export const SPEAKING_THRESHOLD = 0.005;
// A speaker stays active this long after its last loud packet, so words
// and short pauses do not flicker the indicator.
export const SPEAKING_HOLD_MS = 400;

export class LevelMeter {
  constructor(now = Date.now) {
    this.now = now;
    this.decoder = new OpusScript(48000, 1);
    this.level = 0;
    this.loudAt = -Infinity;
  }

  // One Opus payload; a packet the decoder cannot read counts as silence.
  push(payload) {
    if (!payload || payload.length < 3) return this.quiet();
    let pcm;
    try {
      pcm = this.decoder.decode(Buffer.from(payload));
    } catch {
      return this.quiet();
    }
    let sum = 0;
    const samples = pcm.length >> 1;
    for (let i = 0; i < samples; i++) {
      const s = pcm.readInt16LE(i * 2) / 32768;
      sum += s * s;
    }
    const rms = samples ? Math.sqrt(sum / samples) : 0;
    // Quick attack, slower release, as a meter on a mixing desk.
    this.level = rms > this.level ? rms : this.level * 0.8 + rms * 0.2;
    if (rms >= SPEAKING_THRESHOLD) this.loudAt = this.now();
  }

  quiet() {
    this.level *= 0.8;
  }

  get active() {
    return this.now() - this.loudAt <= SPEAKING_HOLD_MS;
  }

  close() {
    this.decoder.delete?.();
  }
}
