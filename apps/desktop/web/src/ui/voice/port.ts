import type { LinkView } from "../../base/voice/link";
import type { CallParticipantLike, VoiceView } from "../../base/voice/session";

/** What the voice views read and press; the application root provides it. */
export interface VoicePort {
  view: VoiceView;
  link: LinkView;
  /** This runtime can carry calls (WebRTC and microphone capture). */
  available: boolean;
  ptt: boolean;
  /** The push-to-talk key as the user reads it, in push-to-talk mode; else null. */
  pttKey?: string | null;
  /** The user's mute in the call the media are in. */
  muted: boolean;
  transmitting: boolean;
  noiseSuppression: boolean;
  outputSelection: boolean;
  displayCapture: boolean;
  selfId: string;
  nameOf(userId: string): string;
  channelName(channelId: string): string | null;
  participants(channelId: string): CallParticipantLike[];
  join(channelId: string): void;
  /** Leaves that channel's call (and the media, when they are in it). */
  leave(channelId: string): void;
  toggleMute(): void;
  toggleDeafen(): void;
  share(on: boolean): void;
  retry(): void;
  enableAudio(): void;
  setVolume(identity: string, value: number): void;
  selectInput(deviceId: string): void;
  selectOutput(deviceId: string): void;
  toggleNoise(): void;
  dismissNotice(): void;
  linkMute(muted: boolean): void;
  linkLeave(): void;
}
