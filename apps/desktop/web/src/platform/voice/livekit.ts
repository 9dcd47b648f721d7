/**
 * The media room over livekit-client. The only file that imports the library;
 * it is loaded on first use of voice, so the first paint does not carry it.
 */
import {
  AudioPresets,
  ConnectionQuality,
  LocalAudioTrack,
  type Participant,
  type RemoteTrack,
  Room,
  RoomEvent,
  Track,
  TrackEvent,
  createLocalAudioTrack,
} from "livekit-client";
import type {
  AudioCapture,
  IceServer,
  RoomObserver,
  RoomSetup,
  ScreenPublishOptions,
  StatsEntry,
  TrackLike,
  VoiceRoom,
} from "../../base/voice/room";
import { MicAcquisitionSupersededError } from "../../base/voice/room";
import {
  HostMediaStreamTrack,
  setHostOutputDevice,
  usesHostMedia,
} from "./hostRtc";

const QUALITY: Record<string, string> = {
  [ConnectionQuality.Excellent]: "excellent",
  [ConnectionQuality.Good]: "good",
  [ConnectionQuality.Poor]: "poor",
  [ConnectionQuality.Lost]: "lost",
};

class LiveKitRoom implements VoiceRoom {
  private readonly room: Room;
  private readonly elements = new Map<string, HTMLMediaElement>();
  private screenTracks: MediaStreamTrack[] = [];

  constructor(
    private readonly setup: RoomSetup,
    private readonly observer: RoomObserver,
  ) {
    this.room = new Room({
      adaptiveStream: true,
      dynacast: true,
      // Gains above 1 (a participant at 200 %) need the Web Audio path; over
      // the host's engine the audio never enters the page, and the engine
      // applies the gain itself.
      webAudioMix: !usesHostMedia(),
      // One connection for both directions lays out video receivers in the
      // first offer, which the host's audio-only engine refuses; the
      // publisher/subscriber pair negotiates only what is published.
      singlePeerConnection: !usesHostMedia(),
      audioCaptureDefaults: { ...setup.audioCapture },
      publishDefaults: {
        audioPreset: {
          ...AudioPresets[setup.audioPreset.preset],
          maxBitrate: setup.audioPreset.maxBitrate,
        },
        ...(setup.videoCodec ? { videoCodec: setup.videoCodec as "vp8" } : {}),
        ...(setup.screenShareEncoding
          ? {
              screenShareEncoding: {
                maxBitrate: setup.screenShareEncoding.maxBitrate,
                maxFramerate: setup.screenShareEncoding.frameRate,
                priority: setup.screenShareEncoding.priority,
              },
            }
          : {}),
      },
      ...(setup.outputDeviceId && !usesHostMedia()
        ? { audioOutput: { deviceId: setup.outputDeviceId } }
        : {}),
    });
    if (setup.outputDeviceId && usesHostMedia())
      void setHostOutputDevice(setup.outputDeviceId).catch(() => {});
    this.observe();
  }

  private observe() {
    const r = this.room;
    const o = this.observer;
    r.on(RoomEvent.ActiveSpeakersChanged, (speakers: Participant[]) =>
      o.speakers(speakers.map((p) => p.identity)),
    );
    r.on(RoomEvent.MediaDevicesChanged, () => o.devicesChanged());
    r.on(RoomEvent.TrackSubscribed, (track: RemoteTrack, _pub, participant) => {
      const identity = participant.identity;
      if (track.kind === Track.Kind.Audio) {
        const sid = track.sid ?? track.mediaStreamTrack.id;
        const key = `${identity}/${sid}`;
        if (!this.elements.has(key)) {
          const element = track.attach();
          element.hidden = true;
          document.body.appendChild(element);
          this.elements.set(key, element);
        }
        o.audioTrack(identity, sid, true);
      } else if (track.source === Track.Source.ScreenShare) {
        o.screenShare(identity, {
          attach: (el) => void track.attach(el),
          detach: (el) => void track.detach(el),
        });
      }
    });
    r.on(
      RoomEvent.TrackUnsubscribed,
      (track: RemoteTrack, _pub, participant) => {
        const identity = participant.identity;
        if (track.kind === Track.Kind.Audio) {
          const sid = track.sid ?? track.mediaStreamTrack.id;
          const key = `${identity}/${sid}`;
          const element = this.elements.get(key);
          if (element) {
            track.detach(element);
            element.remove();
            this.elements.delete(key);
          }
          o.audioTrack(identity, sid, false);
        } else if (track.source === Track.Source.ScreenShare)
          o.screenShare(identity, null);
      },
    );
    r.on(RoomEvent.AudioPlaybackStatusChanged, () =>
      o.playback(r.canPlaybackAudio),
    );
    r.on(
      RoomEvent.ConnectionQualityChanged,
      (q: ConnectionQuality, p: Participant) =>
        o.quality(p.identity, QUALITY[q] ?? "unknown"),
    );
    for (const ev of [
      RoomEvent.LocalTrackPublished,
      RoomEvent.LocalTrackUnpublished,
      RoomEvent.TrackMuted,
      RoomEvent.TrackUnmuted,
    ])
      r.on(ev, () => o.localTracksChanged());
    r.on(RoomEvent.SignalReconnecting, () => o.signal("reconnecting"));
    r.on(RoomEvent.Reconnecting, () => o.signal("reconnecting"));
    r.on(RoomEvent.Reconnected, () => o.signal("reconnected"));
    r.on(RoomEvent.Disconnected, () => {
      this.releaseElements();
      o.signal("disconnected");
    });
  }

  private releaseElements() {
    for (const element of this.elements.values()) element.remove();
    this.elements.clear();
  }

  async connect(
    url: string,
    token: string,
    iceServers: IceServer[],
  ): Promise<void> {
    await this.room.connect(url, token, {
      rtcConfig: { iceServers: iceServers as RTCIceServer[] },
    });
  }

  async disconnect(): Promise<void> {
    this.releaseElements();
    await this.room.disconnect();
  }

  private get micPublication() {
    return this.room.localParticipant.getTrackPublication(
      Track.Source.Microphone,
    );
  }

  // Turning the microphone on or off, and muting it, run one after another.
  // An "on" that came while an earlier one was still capturing or publishing
  // would find no publication yet and publish a second microphone; a mute
  // then reaches only one of the two, and the other goes on sending.
  private micChanges: Promise<void> = Promise.resolve();

  private inTurn(change: () => Promise<void>): Promise<void> {
    const turn = this.micChanges.then(change);
    this.micChanges = turn.catch(() => {});
    return turn;
  }

  setMicrophoneEnabled(on: boolean): Promise<void> {
    return this.inTurn(() => this.applyMicrophone(on));
  }

  private async applyMicrophone(on: boolean): Promise<void> {
    const pub = this.micPublication;
    if (!on) {
      await pub?.mute();
      return;
    }
    if (pub?.track) {
      await pub.unmute();
      return;
    }
    // A new track goes through the guard: a room that is no longer ours, or
    // a mic the user turned off meanwhile, must not go out live.
    const track = await createLocalAudioTrack(this.setup.audioCapture);
    const how = this.setup.acquire();
    if (how === "superseded") {
      track.stop();
      throw new MicAcquisitionSupersededError();
    }
    if (how === "use-muted") await track.mute();
    // A microphone that stops by itself (its device gone, the engine's chain
    // failed) or is restarted in place changes whether it is live, and no
    // room event says so.
    const changed = () => this.observer.localTracksChanged();
    track.on(TrackEvent.Ended, changed);
    track.on(TrackEvent.Restarted, changed);
    await this.room.localParticipant.publishTrack(track, {
      source: Track.Source.Microphone,
    });
  }

  microphone() {
    const pub = this.micPublication;
    if (!pub) return null;
    const media = pub.track?.mediaStreamTrack;
    return {
      muted: pub.isMuted,
      live: !!media && media.readyState === "live" && media.enabled,
    };
  }

  setMicrophoneMuted(muted: boolean): Promise<void> {
    return this.inTurn(async () => {
      const pub = this.micPublication;
      if (muted) await pub?.mute();
      else await pub?.unmute();
    });
  }

  async restartMicrophone(capture: AudioCapture): Promise<void> {
    const track = this.micPublication?.track;
    if (track instanceof LocalAudioTrack) await track.restartTrack(capture);
  }

  async setMicrophoneBitrate(maxBitrate: number): Promise<void> {
    const sender = this.micPublication?.track?.sender;
    if (!sender) return;
    const parameters = sender.getParameters();
    const [first, ...rest] = parameters.encodings?.length
      ? parameters.encodings
      : [{}];
    parameters.encodings = [{ ...first, maxBitrate }, ...rest];
    await sender.setParameters(parameters);
  }

  async switchDevice(
    kind: "audioinput" | "audiooutput",
    deviceId: string,
  ): Promise<void> {
    if (kind === "audiooutput" && usesHostMedia())
      await setHostOutputDevice(deviceId);
    else await this.room.switchActiveDevice(kind, deviceId || "default");
  }

  setVolume(identity: string, gain: number): void {
    const participant = this.room.remoteParticipants.get(identity);
    if (!participant) return;
    if (!usesHostMedia()) return participant.setVolume(gain);
    for (const pub of participant.audioTrackPublications.values()) {
      const media = pub.track?.mediaStreamTrack;
      if (media instanceof HostMediaStreamTrack) void media.setGain(gain);
    }
  }

  remoteIdentities(): string[] {
    return [...this.room.remoteParticipants.keys()];
  }

  canPlaybackAudio(): boolean {
    return this.room.canPlaybackAudio;
  }

  async startAudio(): Promise<void> {
    await this.room.startAudio();
  }

  async publishScreen(
    video: TrackLike,
    audio: TrackLike | null,
    options: ScreenPublishOptions,
  ) {
    const lp = this.room.localParticipant;
    const v = video as unknown as MediaStreamTrack;
    await lp.publishTrack(v, {
      source: Track.Source.ScreenShare,
      name: "screen",
      ...(options.codec ? { videoCodec: options.codec as "vp8" } : {}),
      ...(options.encoding
        ? {
            screenShareEncoding: {
              maxBitrate: options.encoding.maxBitrate,
              maxFramerate: options.encoding.frameRate,
              priority: options.encoding.priority,
            },
          }
        : {}),
    });
    this.screenTracks = [v];
    if (audio) {
      const a = audio as unknown as MediaStreamTrack;
      await lp.publishTrack(a, {
        source: Track.Source.ScreenShareAudio,
        name: "screen-audio",
      });
      this.screenTracks.push(a);
    }
  }

  async unpublishScreen(): Promise<void> {
    const tracks = this.screenTracks;
    this.screenTracks = [];
    for (const t of tracks)
      await this.room.localParticipant.unpublishTrack(t, true);
  }

  async microphoneStats(): Promise<StatsEntry[] | null> {
    const report = await this.micPublication?.track?.getRTCStatsReport();
    if (!report) return null;
    const out: StatsEntry[] = [];
    report.forEach((entry: StatsEntry) => out.push(entry));
    return out;
  }
}

export function makeLiveKitRoom(
  setup: RoomSetup,
  observer: RoomObserver,
): VoiceRoom {
  return new LiveKitRoom(setup, observer);
}
