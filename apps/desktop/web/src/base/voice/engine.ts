/** One media room at a time: connecting, the microphone, volumes and the screen share. */
import type { Clock, TimerId } from "../env";
import {
  type DiagnosticsSample,
  type SendCounter,
  sampleDiagnostics,
} from "./diagnostics";
import {
  SCREEN_PRESETS,
  type VoicePreferences,
  captureOf,
  effectiveScreenShareQuality,
  effectiveVideoCodec,
  participantGain,
  processingChanged,
  systemAudioCapture,
  voicePreset,
} from "./presets";
import {
  type IceServer,
  INSECURE_SIGNALLING,
  UNSUPPORTED_SIGNALLING,
  MicAcquisitionSupersededError,
  PERMISSION_ERRORS,
  type RoomObserver,
  type RoomSetup,
  type ScreenShareView,
  type StreamLike,
  type TrackLike,
  type VoiceRoom,
  type VoiceRoomFactory,
  type VoiceUnavailableError,
  errorName,
  insecureSignalling,
  unsupportedSignalling,
} from "./room";

export type MediaState =
  "idle" | "connecting" | "connected" | "reconnecting" | "error";

export interface EngineError {
  kind: string;
  message: string;
}

export interface EngineEvents {
  state?(state: MediaState): void;
  speakers?(ids: string[]): void;
  micLive?(live: boolean): void;
  audioBlocked?(blocked: boolean): void;
  screenShares?(shares: Map<string, ScreenShareView>): void;
  screenShareEnded?(why: "source-ended" | "unauthorized"): void;
  /** null clears a "microphone" or "permission" error once the mic is live. */
  error?(error: EngineError | null): void;
  quality?(identity: string, quality: string): void;
  devicesChanged?(): void;
  screenSharing?(on: boolean): void;
}

export interface EngineDeps {
  makeRoom: VoiceRoomFactory;
  clock: Clock;
  /** Display capture; absent where the runtime has none. */
  captureScreen?: (constraints: {
    video: boolean | { width: number; height: number; frameRate: number };
    audio: boolean;
  }) => Promise<StreamLike>;
  userAgent?: string;
  events: EngineEvents;
}

const MIC_WATCHDOG_MS = 10_000;

export class VoiceEngine {
  state: MediaState = "idle";
  room: VoiceRoom | null = null;
  attempt = 0;
  micWanted: boolean | null = null;
  micLive = false;
  deafened = false;
  readonly volumes = new Map<string, number>();
  readonly audioKeys = new Set<string>();
  private connecting: { room: VoiceRoom | null; attempt: number } | null = null;
  private micIntent: boolean | null = null;
  private prefs: VoicePreferences | null = null;
  private codecs: readonly string[] = [];
  private watchdog: TimerId | null = null;
  private shares = new Map<string, ScreenShareView>();
  private shareRequest = 0;
  private shareIntent = false;
  private shareStream: StreamLike | null = null;
  private sharePublished = false;
  private shareAudio = false;
  private sendCounter: SendCounter | null = null;

  constructor(private readonly deps: EngineDeps) {}

  private get ev() {
    return this.deps.events;
  }

  private setState(state: MediaState) {
    if (this.state === state) return;
    this.state = state;
    this.ev.state?.(state);
  }

  async connect(
    url: string,
    token: string,
    iceServers: IceServer[],
    joinMuted: boolean,
    prefs: VoicePreferences | null,
    codecs: readonly string[],
  ): Promise<void> {
    const attempt = ++this.attempt;
    const stale = this.connecting;
    this.connecting = { room: null, attempt };
    if (stale?.room) void stale.room.disconnect().catch(() => {});
    this.micIntent = null;
    this.setState("connecting");
    this.prefs = prefs;
    this.codecs = codecs;
    const previous = this.room;
    this.room = null;
    this.releaseRoomState();
    if (previous) await previous.disconnect().catch(() => {});
    if (attempt !== this.attempt) return;
    const refused = unsupportedSignalling(url)
      ? UNSUPPORTED_SIGNALLING
      : insecureSignalling(url)
        ? INSECURE_SIGNALLING
        : null;
    if (refused) {
      this.connecting = null;
      this.setState("error");
      this.ev.error?.({ kind: "signalling", message: refused });
      return;
    }
    const setup = this.setup(attempt, joinMuted);
    let room: VoiceRoom;
    try {
      room = await this.deps.makeRoom(setup, this.observer(attempt));
    } catch (error) {
      if (attempt !== this.attempt) return;
      this.connecting = null;
      this.setState("error");
      this.ev.error?.({
        kind:
          errorName(error) !== "VoiceUnavailableError"
            ? "connection"
            : (error as VoiceUnavailableError).missing
              ? "missing"
              : "unavailable",
        message: String((error as Error)?.message ?? error),
      });
      return;
    }
    if (attempt !== this.attempt) {
      void room.disconnect().catch(() => {});
      return;
    }
    this.connecting = { room, attempt };
    try {
      await room.connect(url, token, iceServers);
    } catch (error) {
      if (attempt !== this.attempt) return;
      this.connecting = null;
      void room.disconnect().catch(() => {});
      this.setState("error");
      this.ev.error?.({
        kind: PERMISSION_ERRORS.has(errorName(error))
          ? "permission"
          : "connection",
        message: String((error as Error)?.message ?? error),
      });
      return;
    }
    if (attempt !== this.attempt) {
      void room.disconnect().catch(() => {});
      return;
    }
    this.connecting = null;
    this.room = room;
    this.ev.audioBlocked?.(!room.canPlaybackAudio());
    this.setState("connected");
    this.micWanted = this.micIntent ?? !joinMuted;
    await this.applyMic(room, this.micWanted);
    this.ev.audioBlocked?.(!room.canPlaybackAudio());
    this.evaluateMicLive();
  }

  private setup(attempt: number, joinMuted: boolean): RoomSetup {
    const prefs = this.prefs;
    const codec = prefs
      ? effectiveVideoCodec(prefs, this.codecs).codec
      : "auto";
    const screen =
      prefs && prefs.screenShareQuality !== "auto"
        ? (SCREEN_PRESETS[prefs.screenShareQuality] ?? null)
        : null;
    return {
      audioCapture: captureOf(prefs),
      audioPreset: voicePreset(prefs?.voiceQuality ?? "balanced"),
      videoCodec: codec === "auto" ? null : codec,
      screenShareEncoding: screen,
      outputDeviceId: prefs?.audioOutputDeviceId || null,
      acquire: () => {
        if (attempt !== this.attempt) return "superseded";
        const wanted = this.micWanted ?? this.micIntent ?? !joinMuted;
        return wanted ? "use" : "use-muted";
      },
    };
  }

  private observer(attempt: number): RoomObserver {
    const live = () => attempt === this.attempt;
    return {
      speakers: (ids) => live() && this.ev.speakers?.(ids),
      devicesChanged: () => live() && this.ev.devicesChanged?.(),
      audioTrack: (identity, trackId, subscribed) => {
        if (!live()) return;
        const key = `${identity}/${trackId}`;
        if (subscribed) this.audioKeys.add(key);
        else this.audioKeys.delete(key);
        this.applyGains();
      },
      screenShare: (identity, view) => {
        if (!live()) return;
        if (view) this.shares.set(identity, view);
        else this.shares.delete(identity);
        this.ev.screenShares?.(new Map(this.shares));
      },
      playback: (canPlay) => live() && this.ev.audioBlocked?.(!canPlay),
      quality: (identity, q) => {
        if (!live()) return;
        const quality =
          q === "excellent" || q === "good"
            ? q
            : q === "poor" || q === "lost"
              ? "poor"
              : "unknown";
        this.ev.quality?.(identity, quality);
      },
      localTracksChanged: () => live() && this.evaluateMicLive(),
      signal: (s) => {
        if (!live()) return;
        if (s === "reconnecting") this.setState("reconnecting");
        else if (s === "reconnected") this.setState("connected");
        else {
          this.room = null;
          this.releaseRoomState();
          this.setState("idle");
        }
      },
    };
  }

  async disconnect(): Promise<void> {
    this.attempt += 1;
    const rooms = [this.room, this.connecting?.room].filter(
      (r): r is VoiceRoom => !!r,
    );
    this.room = null;
    this.connecting = null;
    this.micWanted = null;
    this.micIntent = null;
    this.stopShare();
    this.releaseRoomState();
    this.setState("idle");
    await Promise.all(rooms.map((r) => r.disconnect().catch(() => {})));
  }

  private releaseRoomState() {
    this.clearWatchdog();
    this.audioKeys.clear();
    if (this.shares.size) {
      this.shares.clear();
      this.ev.screenShares?.(new Map());
    }
    if (this.micLive) {
      this.micLive = false;
      this.ev.micLive?.(false);
    }
    this.sendCounter = null;
  }

  async setMicEnabled(on: boolean): Promise<void> {
    if (!this.room) {
      // Still connecting: only an "off" is remembered; "on" leaves the join's choice.
      if (this.connecting && !on) this.micIntent = false;
      return;
    }
    this.micWanted = on;
    await this.applyMic(this.room, on);
  }

  private async applyMic(room: VoiceRoom, on: boolean): Promise<void> {
    if (on) {
      this.clearWatchdog();
      this.watchdog = this.deps.clock.setTimeout(() => {
        this.watchdog = null;
        if (this.room === room && !this.micLive)
          this.ev.error?.({
            kind: "microphone",
            message: "microphone not live",
          });
      }, MIC_WATCHDOG_MS);
      try {
        await room.setMicrophoneEnabled(true);
        this.ev.devicesChanged?.();
      } catch (error) {
        if (
          this.room !== room ||
          error instanceof MicAcquisitionSupersededError
        )
          return;
        this.ev.error?.({
          kind: PERMISSION_ERRORS.has(errorName(error))
            ? "permission"
            : "microphone",
          message: String((error as Error)?.message ?? error),
        });
      }
    } else {
      this.clearWatchdog();
      await room.setMicrophoneEnabled(false).catch(() => {});
    }
    if (this.room !== room) return;
    // Once more if the publication still disagrees with what is wanted.
    const pub = room.microphone();
    if (pub && this.micWanted !== null && pub.muted === this.micWanted)
      await room.setMicrophoneMuted(!this.micWanted).catch(() => {});
    this.evaluateMicLive();
  }

  private clearWatchdog() {
    if (this.watchdog !== null) this.deps.clock.clearTimeout(this.watchdog);
    this.watchdog = null;
  }

  private evaluateMicLive() {
    const pub = this.room?.microphone() ?? null;
    const live = !!pub && !pub.muted && pub.live;
    if (live === this.micLive) return;
    this.micLive = live;
    this.ev.micLive?.(live);
    if (live) {
      this.clearWatchdog();
      this.ev.error?.(null);
    }
  }

  setDeafened(on: boolean): void {
    this.deafened = on;
    this.applyGains();
  }

  setParticipantVolume(identity: string, value: number): void {
    this.volumes.set(identity, value);
    this.applyGains();
  }

  private applyGains() {
    const room = this.room ?? this.connecting?.room;
    if (!room) return;
    const ids = new Set(room.remoteIdentities());
    for (const key of this.audioKeys)
      ids.add(key.slice(0, key.lastIndexOf("/")));
    for (const id of ids)
      room.setVolume(
        id,
        participantGain(
          this.prefs?.outputVolume ?? 100,
          this.volumes.get(id),
          this.deafened,
        ),
      );
  }

  async switchDevice(
    kind: "audioinput" | "audiooutput",
    deviceId: string,
  ): Promise<void> {
    await this.room?.switchDevice(kind, deviceId).catch(() => {});
  }

  /** Live changes: processing restarts the mic, devices switch, volume reapplies. */
  async applyPreferences(
    prefs: VoicePreferences,
    codecs: readonly string[],
  ): Promise<void> {
    const before = this.prefs;
    this.prefs = prefs;
    this.codecs = codecs;
    const room = this.room;
    if (!room || !before) return;
    if (processingChanged(before, prefs))
      await room.restartMicrophone(captureOf(prefs)).catch(() => {});
    // A quality preset chosen in a call is what the call sends from then on,
    // not only at the next join.
    if (before.voiceQuality !== prefs.voiceQuality)
      await room
        .setMicrophoneBitrate(voicePreset(prefs.voiceQuality).maxBitrate)
        .catch(() => {});
    if (before.audioInputDeviceId !== prefs.audioInputDeviceId)
      await this.switchDevice("audioinput", prefs.audioInputDeviceId);
    if (before.audioOutputDeviceId !== prefs.audioOutputDeviceId)
      await this.switchDevice("audiooutput", prefs.audioOutputDeviceId);
    if (before.outputVolume !== prefs.outputVolume) this.applyGains();
  }

  async diagnostics(): Promise<DiagnosticsSample | null> {
    const room = this.room;
    if (!room) return null;
    const stats = await room.microphoneStats().catch(() => null);
    if (!stats || room !== this.room) return null;
    const { sample, counter } = sampleDiagnostics(
      stats,
      this.deps.clock.now(),
      this.sendCounter,
    );
    this.sendCounter = counter;
    return sample;
  }

  async enableAudio(): Promise<void> {
    const room = this.room;
    if (!room) return;
    await room.startAudio().catch(() => {});
    this.ev.audioBlocked?.(!room.canPlaybackAudio());
  }

  isScreenSharing(): boolean {
    return this.sharePublished;
  }

  async setScreenShareEnabled(on: boolean): Promise<void> {
    const request = ++this.shareRequest;
    this.shareIntent = on;
    if (!on) {
      this.stopShare();
      return;
    }
    const capture = this.deps.captureScreen;
    if (!capture || !this.room) {
      this.shareIntent = false;
      this.ev.error?.({
        kind: "connection",
        message: "screen capture unavailable",
      });
      return;
    }
    const viewers = Math.max(1, this.room.remoteIdentities().length);
    const { quality } = effectiveScreenShareQuality(
      this.prefs ?? { screenShareQuality: "auto" },
      viewers,
    );
    const preset = SCREEN_PRESETS[quality];
    this.shareAudio =
      !!this.prefs?.screenShareAudio &&
      systemAudioCapture(this.deps.userAgent ?? "", true);
    let stream: StreamLike;
    try {
      stream = await capture({
        video: preset
          ? {
              width: preset.width,
              height: preset.height,
              frameRate: preset.frameRate,
            }
          : true,
        audio: this.shareAudio,
      });
    } catch (error) {
      if (request !== this.shareRequest) return;
      this.shareIntent = false;
      this.ev.error?.({
        kind: PERMISSION_ERRORS.has(errorName(error))
          ? "permission"
          : "connection",
        message: String((error as Error)?.message ?? error),
      });
      return;
    }
    if (request !== this.shareRequest) {
      for (const t of [...stream.getVideoTracks(), ...stream.getAudioTracks()])
        t.stop();
      return;
    }
    this.shareStream = stream;
    const video = stream.getVideoTracks()[0];
    if (video) {
      video.contentHint =
        quality === "1080p30" || quality === "1080p60" ? "motion" : "detail";
      video.addEventListener("ended", () => {
        if (this.shareStream === stream) this.endShare("source-ended");
      });
    }
    await this.publishShare(quality);
  }

  private async publishShare(quality?: string): Promise<void> {
    const room = this.room;
    const stream = this.shareStream;
    if (!this.shareIntent || this.sharePublished || !room || !stream) return;
    const video: TrackLike | undefined = stream.getVideoTracks()[0];
    if (!video || video.readyState === "ended")
      return this.endShare("source-ended");
    const audio = this.shareAudio
      ? (stream.getAudioTracks().find((t) => t.readyState === "live") ?? null)
      : null;
    const q = quality ?? this.prefs?.screenShareQuality ?? "auto";
    const codec = this.prefs
      ? effectiveVideoCodec(this.prefs, this.codecs).codec
      : "auto";
    try {
      this.sharePublished = true;
      await room.publishScreen(video.clone(), audio ? audio.clone() : null, {
        codec: codec === "auto" ? null : codec,
        encoding: SCREEN_PRESETS[q] ?? null,
      });
      this.ev.screenSharing?.(true);
    } catch {
      this.sharePublished = false;
      if (this.room === room) this.endShare("unauthorized");
    }
  }

  async republishScreenShareIfActive(): Promise<void> {
    if (!this.shareIntent) return;
    this.sharePublished = false;
    await this.publishShare();
  }

  private endShare(why: "source-ended" | "unauthorized") {
    this.shareIntent = false;
    this.stopShare();
    this.ev.screenShareEnded?.(why);
  }

  private stopShare() {
    const stream = this.shareStream;
    this.shareStream = null;
    const was = this.sharePublished;
    this.sharePublished = false;
    if (was) void this.room?.unpublishScreen().catch(() => {});
    if (stream)
      for (const t of [...stream.getVideoTracks(), ...stream.getAudioTracks()])
        t.stop();
    if (was) this.ev.screenSharing?.(false);
  }
}
