/**
 * The one door to a media room. The LiveKit adapter in platform/voice is the
 * only implementation that touches the media library; tests use a fake.
 */
import type { AudioCapture, ScreenPreset, VoicePreset } from "./presets";

export type { AudioCapture } from "./presets";

export interface IceServer {
  urls: string | string[];
  username?: string;
  credential?: string;
}

export type Quality = "excellent" | "good" | "poor" | "unknown";

/** Whether a freshly captured microphone track may be used, and how. */
export type Acquire = "use" | "use-muted" | "superseded";

export interface RoomSetup {
  audioCapture: AudioCapture;
  audioPreset: VoicePreset;
  /** A codec the runtime can encode, or null for the library's choice. */
  videoCodec: string | null;
  screenShareEncoding: ScreenPreset | null;
  outputDeviceId: string | null;
  /** Asked before every new microphone track is published. */
  acquire(): Acquire;
}

export interface ScreenShareView {
  attach(element: HTMLVideoElement): void;
  detach(element: HTMLVideoElement): void;
}

/** What a room reports; the engine drops reports of rooms it no longer uses. */
export interface RoomObserver {
  speakers(identities: string[]): void;
  devicesChanged(): void;
  audioTrack(identity: string, trackId: string, subscribed: boolean): void;
  screenShare(identity: string, view: ScreenShareView | null): void;
  playback(canPlay: boolean): void;
  quality(identity: string, quality: string): void;
  localTracksChanged(): void;
  signal(state: "reconnecting" | "reconnected" | "disconnected"): void;
}

/** The part of a captured track the engine needs. */
export interface TrackLike {
  readonly readyState: string;
  contentHint?: string;
  stop(): void;
  clone(): TrackLike;
  addEventListener(type: "ended", fn: () => void): void;
}

export interface StreamLike {
  getVideoTracks(): TrackLike[];
  getAudioTracks(): TrackLike[];
}

export interface ScreenPublishOptions {
  codec: string | null;
  encoding: ScreenPreset | null;
}

export type StatsEntry = Record<string, unknown> & { id: string; type: string };

export interface VoiceRoom {
  connect(url: string, token: string, iceServers: IceServer[]): Promise<void>;
  disconnect(): Promise<void>;
  setMicrophoneEnabled(on: boolean): Promise<void>;
  /** The microphone publication: null when none is published. */
  microphone(): { muted: boolean; live: boolean } | null;
  setMicrophoneMuted(muted: boolean): Promise<void>;
  restartMicrophone(capture: AudioCapture): Promise<void>;
  /** Sends the published microphone at this bitrate from now on, in place. */
  setMicrophoneBitrate(maxBitrate: number): Promise<void>;
  switchDevice(
    kind: "audioinput" | "audiooutput",
    deviceId: string,
  ): Promise<void>;
  setVolume(identity: string, gain: number): void;
  remoteIdentities(): string[];
  canPlaybackAudio(): boolean;
  startAudio(): Promise<void>;
  publishScreen(
    video: TrackLike,
    audio: TrackLike | null,
    options: ScreenPublishOptions,
  ): Promise<void>;
  unpublishScreen(): Promise<void>;
  /** The microphone track's statistics report, or null without one. */
  microphoneStats(): Promise<StatsEntry[] | null>;
}

export type VoiceRoomFactory = (
  setup: RoomSetup,
  observer: RoomObserver,
) => Promise<VoiceRoom>;

/** Failures the runtime raises when the user or the system refuses the microphone. */
export const PERMISSION_ERRORS: ReadonlySet<string> = new Set([
  "NotAllowedError",
  "NotFoundError",
  "SecurityError",
  "PermissionDeniedError",
]);

export const errorName = (error: unknown): string =>
  (error as { name?: unknown } | null)?.name?.toString() ?? "";

/** The runtime cannot carry calls (no WebRTC in this web view). */
export class VoiceUnavailableError extends Error {
  override name = "VoiceUnavailableError";
  /** The host's sentence naming what it lacks, when it said one. */
  constructor(readonly missing: string | null = null) {
    super(missing ?? "voice is not available in this runtime");
  }
}

export class MicAcquisitionSupersededError extends Error {
  override name = "MicAcquisitionSupersededError";
  constructor() {
    super("microphone acquisition superseded");
  }
}

const LOOPBACK = /^(localhost|127(\.\d+){3}|\[::1\]|::1)$/i;

/** A plain ws: room address is only allowed to this computer. */
export function insecureSignalling(url: string): boolean {
  if (!/^ws:/i.test(url)) return false;
  try {
    return !LOOPBACK.test(new URL(url).hostname);
  } catch {
    return true;
  }
}

/** A room address that is not a WebSocket address at all (javascript:, http:, garbage). */
export function unsupportedSignalling(url: string): boolean {
  if (!/^wss?:\/\//i.test(url)) return true;
  try {
    new URL(url);
    return false;
  } catch {
    return true;
  }
}

export const UNSUPPORTED_SIGNALLING =
  "the voice server's address is not a ws:// or wss:// address, so voice cannot connect";

export const INSECURE_SIGNALLING =
  "secure voice signalling required: the server offered plain ws:// signalling to another computer";
