/**
 * The part of voice the community shell uses: join a room muted, leave it,
 * mute, deafen and a member's volume. Until a real voice engine is given,
 * a stand-in keeps only these states, so the call roster, the call panel
 * and the assigned comms work against the server without media.
 */
import type { CommsVoice } from "../../base/community/comms";

export interface ShellVoice extends CommsVoice {
  /** The room the media is in, or null. */
  room(): string | null;
  muted(): boolean;
  deafened(): boolean;
  setDeafened(deafened: boolean): void;
  volumeOf(userId: string): number;
  setVolume(userId: string, volume: number): void;
  subscribe(listener: () => void): () => void;
}

export function standInVoice(): ShellVoice {
  let room: string | null = null;
  let muted = true;
  let deafened = false;
  const volumes = new Map<string, number>();
  const listeners = new Set<() => void>();
  const changed = () => {
    for (const l of [...listeners]) l();
  };
  return {
    join(roomId, options) {
      room = roomId;
      muted = options.muted;
      changed();
    },
    leave() {
      room = null;
      changed();
    },
    setMuted(next) {
      muted = next;
      changed();
    },
    room: () => room,
    muted: () => muted,
    deafened: () => deafened,
    setDeafened(next) {
      deafened = next;
      changed();
    },
    volumeOf: (userId) => volumes.get(userId) ?? 100,
    setVolume(userId, volume) {
      volumes.set(userId, volume);
      changed();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}
