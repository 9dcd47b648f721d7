/**
 * The part of voice the community shell uses: join a room muted, leave it,
 * mute, deafen and a member's volume. Until a real voice engine is given,
 * a stand-in keeps only these states, so the call roster, the call panel
 * and the assigned comms work against the server without media.
 */
import { useMemo, useRef } from "react";
import type { CommsVoice } from "../../base/community/comms";
import type { ConnectionState } from "../../base/server/core";
import { Signal } from "../../base/store";
import type { MediaState } from "../../base/voice/engine";
import type { CallStatus } from "../../ui/community/ShellParts";
import type { VoiceAccess } from "../../ui/voice/context";
import type { VoicePort } from "../../ui/voice/port";

export interface ShellVoice extends CommsVoice {
  /** Leaves the media; answers the channel whose server call it left with them, if any. */
  leave(): string | null;
  /** The room the media is in, or null. */
  room(): string | null;
  /** The media's state in that room. */
  mediaState(): MediaState;
  /** The microphone is published, unmuted and live in a connected room. */
  onAir(): boolean;
  /** Who the room hears speaking now (user ids). */
  speakingIds(): readonly string[];
  /** The push-to-talk key in push-to-talk mode, else null. */
  pttKey(): string | null;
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
  const changes = new Signal();
  const changed = () => changes.emit();
  return {
    join(roomId, options) {
      room = roomId;
      muted = options.muted;
      changed();
    },
    leave() {
      room = null;
      changed();
      return null;
    },
    setMuted(next) {
      muted = next;
      changed();
    },
    room: () => room,
    mediaState: () => (room ? "connected" : "idle"),
    onAir: () => false,
    speakingIds: () => [],
    pttKey: () => null,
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
    subscribe: changes.subscribe,
  };
}

/**
 * The shell's voice over the main window's voice session: muted joins go
 * straight to the media with a mute hold (the server's call is already
 * joined by then), everything else through the voice controls. One object
 * for the life of the surface, reading the newest session and controls.
 */
export function useEngineVoice(
  access: VoiceAccess,
  port: VoicePort | null,
): ShellVoice {
  const latest = useRef({ access, port });
  latest.current = { access, port };
  return useMemo(() => {
    const now = () => latest.current;
    return {
      join(roomId, options) {
        const { access } = now();
        if (options.muted) access.setMuteHold(roomId, true);
        return access.session?.joinMedia(roomId, { joinMuted: options.muted });
      },
      leave() {
        const { access, port } = now();
        const room = port?.view.mediaChannel ?? null;
        if (port && room) {
          port.leave(room);
          return room;
        }
        void access.session?.leaveMedia();
        return null;
      },
      setMuted(muted) {
        const { port } = now();
        if (port && port.muted !== muted) port.toggleMute();
      },
      hold(channelId, on) {
        now().access.setMuteHold(channelId, on);
      },
      suspendMic: () => now().access.session?.suspendMic() ?? null,
      onUserJoin: (listener) => now().access.onUserJoin(listener),
      room: () => now().port?.view.mediaChannel ?? null,
      mediaState: () => now().port?.view.mediaState ?? "idle",
      onAir: () => {
        const port = now().port;
        return (
          !!port && port.view.mediaState === "connected" && port.transmitting
        );
      },
      speakingIds: () => now().port?.view.speakingIds ?? [],
      pttKey: () => now().port?.pttKey ?? null,
      muted: () => now().port?.muted ?? true,
      deafened: () => now().port?.view.deafened ?? false,
      setDeafened(deafened) {
        const { port } = now();
        if (port && port.view.deafened !== deafened) port.toggleDeafen();
      },
      volumeOf: (userId) => now().port?.view.participantVolumes[userId] ?? 100,
      setVolume(userId, volume) {
        now().port?.setVolume(userId, volume);
      },
      // The root draws again whenever the voice view changes.
      subscribe: () => () => {},
    };
  }, []);
}

/**
 * The call panel's status line. It speaks of the media, not of the server's
 * roster: a call is "connected" only while its room carries sound, and a
 * failed room is a problem even though the server still lists the member.
 */
export function callStatus(
  server: ConnectionState,
  media: MediaState,
  inThisRoom: boolean,
): CallStatus {
  if (inThisRoom && media === "error") return "problem";
  if (inThisRoom && media === "reconnecting") return "reconnecting";
  if (inThisRoom && media === "connected") return "connected";
  return server === "online" ? "joining" : "notConnected";
}
