/** A fake media room and a fake server connection for the voice logic's tests. */
import type { Clock } from "../base/env";
import { VoiceEngine, type EngineEvents } from "../base/voice/engine";
import type { VoicePreferences } from "../base/voice/presets";
import type {
  AudioCapture,
  IceServer,
  RoomObserver,
  RoomSetup,
  StatsEntry,
  TrackLike,
  VoiceRoom,
} from "../base/voice/room";
import type {
  CallParticipantLike,
  JoinResult,
  VoiceConnection,
} from "../base/voice/session";

export const PREFS: VoicePreferences = {
  audioInputDeviceId: "",
  audioOutputDeviceId: "",
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: true,
  voiceQuality: "balanced",
  screenShareQuality: "auto",
  screenShareAudio: false,
  videoCodec: "auto",
  outputVolume: 100,
};

/** What every fake room did, in order, across all rooms of a test. */
export type RoomLog = string[];

export class FakeRoom implements VoiceRoom {
  connected = false;
  mic: { muted: boolean; live: boolean } | null = null;
  gains = new Map<string, number>();
  remotes: string[] = [];
  playback = true;
  /** Set to make the next connect fail with this error. */
  failConnect: Error | null = null;
  /** Connects wait for this when set. */
  hold: Promise<void> | null = null;
  micLiveOnEnable = true;
  stats: StatsEntry[] | null = null;
  published: { video: TrackLike; audio: TrackLike | null } | null = null;

  constructor(
    readonly setup: RoomSetup,
    readonly observer: RoomObserver,
    private readonly log: RoomLog,
    readonly n: number,
  ) {}

  async connect(url: string, token: string, _ice: IceServer[]): Promise<void> {
    this.log.push(`connect#${this.n} ${url} ${token}`);
    if (this.hold) await this.hold;
    if (this.failConnect) throw this.failConnect;
    this.connected = true;
  }
  async disconnect(): Promise<void> {
    this.log.push(`disconnect#${this.n}`);
    const was = this.connected;
    this.connected = false;
    if (was) this.observer.signal("disconnected");
  }
  async setMicrophoneEnabled(on: boolean): Promise<void> {
    this.log.push(`mic#${this.n} ${on ? "on" : "off"}`);
    if (on) {
      const how = this.setup.acquire();
      if (how === "superseded")
        throw Object.assign(new Error("superseded"), {
          name: "MicAcquisitionSupersededError",
        });
      this.mic = { muted: how === "use-muted", live: this.micLiveOnEnable };
    } else if (this.mic) this.mic = { ...this.mic, muted: true };
    this.observer.localTracksChanged();
  }
  microphone() {
    return this.mic;
  }
  async setMicrophoneMuted(muted: boolean): Promise<void> {
    if (this.mic) this.mic = { ...this.mic, muted };
    this.observer.localTracksChanged();
  }
  async restartMicrophone(capture: AudioCapture): Promise<void> {
    this.log.push(`restart#${this.n} ns=${capture.noiseSuppression}`);
  }
  async setMicrophoneBitrate(maxBitrate: number): Promise<void> {
    this.log.push(`bitrate#${this.n} ${maxBitrate}`);
  }
  async switchDevice(kind: string, id: string): Promise<void> {
    this.log.push(`switch#${this.n} ${kind} ${id}`);
  }
  setVolume(identity: string, gain: number): void {
    this.gains.set(identity, gain);
  }
  remoteIdentities(): string[] {
    return this.remotes;
  }
  canPlaybackAudio(): boolean {
    return this.playback;
  }
  async startAudio(): Promise<void> {
    this.playback = true;
  }
  async publishScreen(
    video: TrackLike,
    audio: TrackLike | null,
  ): Promise<void> {
    this.published = { video, audio };
  }
  async unpublishScreen(): Promise<void> {
    this.published = null;
  }
  async microphoneStats(): Promise<StatsEntry[] | null> {
    return this.stats;
  }
}

/** Makes engines whose rooms are fake; `rooms` holds every room made. */
export function fakeRooms(clock: Clock) {
  const log: RoomLog = [];
  const rooms: FakeRoom[] = [];
  let prepare: ((room: FakeRoom) => void) | null = null;
  return {
    log,
    rooms,
    /** Runs on every new room before it connects. */
    prepare(fn: (room: FakeRoom) => void) {
      prepare = fn;
    },
    get last(): FakeRoom {
      return rooms[rooms.length - 1]!;
    },
    makeEngine: (events: EngineEvents) =>
      new VoiceEngine({
        clock,
        events,
        makeRoom: async (setup, observer) => {
          const room = new FakeRoom(setup, observer, log, rooms.length + 1);
          rooms.push(room);
          prepare?.(room);
          return room;
        },
      }),
  };
}

/** A scripted server connection: answers are set per test. */
export class FakeVoiceConnection implements VoiceConnection {
  state = "online";
  callSnapshotSeq = 0;
  callSocketGen = 1;
  self = "usr_me";
  calls = new Map<string, CallParticipantLike[]>();
  fresh = new Set<string>();
  joinPending = false;
  sent: string[] = [];
  token: Record<string, unknown> | "unconfigured" | null = {
    url: "wss://media.example.test",
    token: "tok",
    iceServers: [],
  };
  /** Token requests wait for this when set. */
  tokenHold: Promise<void> | null = null;
  joinAnswer: JoinResult = { ok: true };
  joinHold: Promise<void> | null = null;
  outcome: "joined" | "refused" | "failed" = "joined";
  private listeners = new Set<() => void>();
  private membership = new Set<() => void>();
  private migrate = new Set<(id: string) => void>();

  selfId() {
    return this.self;
  }
  async requestVoiceToken(channelId: string) {
    this.sent.push(`voice.token ${channelId}`);
    if (this.tokenHold) await this.tokenHold;
    return this.token;
  }
  async joinCallResult(channelId: string): Promise<JoinResult> {
    this.sent.push(`call.join ${channelId}`);
    if (this.joinHold) await this.joinHold;
    return this.joinAnswer;
  }
  async joinCallOutcome(channelId: string) {
    this.sent.push(`call.join ${channelId}`);
    return this.outcome;
  }
  leaveCall(channelId: string) {
    this.sent.push(`call.leave ${channelId}`);
  }
  setCallMuted(channelId: string, muted: boolean) {
    this.sent.push(`call.setMuted ${channelId} ${muted}`);
  }
  setCallScreenSharing(channelId: string, sharing: boolean) {
    this.sent.push(`call.setScreenSharing ${channelId} ${sharing}`);
  }
  callParticipants(channelId: string) {
    return this.calls.get(channelId) ?? [];
  }
  inCall(channelId: string) {
    return this.callParticipants(channelId).some((p) => p.userId === this.self);
  }
  callListedFresh(channelId: string) {
    if (this.state !== "online" || !this.fresh.has(channelId)) return null;
    return this.inCall(channelId);
  }
  callJoinPending() {
    return this.joinPending;
  }
  onVoiceMigrate(l: (id: string) => void) {
    this.migrate.add(l);
    return () => void this.migrate.delete(l);
  }
  onCallMembership(l: () => void) {
    this.membership.add(l);
    return () => void this.membership.delete(l);
  }
  subscribe(l: () => void) {
    this.listeners.add(l);
    return () => void this.listeners.delete(l);
  }
  /** A "call" event: the channel's roster, fresh on this socket. */
  roster(channelId: string, participants: CallParticipantLike[]) {
    this.calls.set(channelId, participants);
    this.fresh.add(channelId);
    this.tell();
  }
  snapshot(rooms: Record<string, CallParticipantLike[]>) {
    this.calls = new Map(Object.entries(rooms));
    for (const id of Object.keys(rooms)) this.fresh.add(id);
    this.callSnapshotSeq += 1;
    this.tell();
  }
  setState(state: string) {
    this.state = state;
    if (state === "online") {
      this.callSocketGen += 1;
      this.fresh.clear();
    }
    this.tell();
  }
  fireMigrate(channelId: string) {
    for (const l of [...this.migrate]) l(channelId);
  }
  private tell() {
    for (const l of [...this.membership]) l();
    for (const l of [...this.listeners]) l();
  }
}

/** Lets every pending promise callback run. */
export const settle = async (rounds = 10) => {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
};

/** A promise the test resolves when it likes. */
export function gate() {
  let open!: () => void;
  const promise = new Promise<void>((r) => (open = r));
  return { promise, open };
}
