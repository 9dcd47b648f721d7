/** The main window's voice session: the server's call, the media room, and what the views show. */
import type { Clock, TimerId } from "../env";
import { type AudioDevice, type MediaDeviceLike, deviceLists } from "./devices";
import type { DiagnosticsSample } from "./diagnostics";
import { type EngineEvents, type MediaState, VoiceEngine } from "./engine";
import { CallMembershipGuard, MicGate, type Release } from "./gate";
import {
  type VoicePreferences,
  clampParticipantVolume,
  samePreferences,
} from "./presets";
import { VoiceReconnector } from "./reconnect";
import type { IceServer, ScreenShareView } from "./room";
import type { Cue } from "./sounds";
import { Signal } from "../store";

export interface CallParticipantLike {
  userId: string;
  muted?: boolean;
  [key: string]: unknown;
}

export type JoinResult =
  { ok: true } | { ok: false; code: number | null; message: string };

/** What the session needs of the server connection. */
export interface VoiceConnection {
  readonly state: string;
  readonly callSnapshotSeq: number;
  readonly callSocketGen: number;
  selfId(): string;
  requestVoiceToken(
    channelId: string,
  ): Promise<Record<string, unknown> | "unconfigured" | null>;
  joinCallResult(channelId: string): Promise<JoinResult>;
  joinCallOutcome(channelId: string): Promise<"joined" | "refused" | "failed">;
  leaveCall(channelId: string): void;
  setCallMuted(channelId: string, muted: boolean): void;
  setCallScreenSharing(channelId: string, sharing: boolean): void;
  callParticipants(channelId: string): CallParticipantLike[];
  inCall(channelId: string): boolean;
  callListedFresh(channelId: string): boolean | null;
  callJoinPending(): boolean;
  onVoiceMigrate(listener: (channelId: string) => void): () => void;
  onCallMembership(listener: () => void): () => void;
  subscribe(listener: () => void): () => void;
}

export type NoticeKind = "ended" | "refused";
export interface VoiceNotice {
  kind: NoticeKind;
  channelId: string;
  /** For "refused": the call the user is still in, or null. */
  current: string | null;
}

export interface VoiceView {
  mediaState: MediaState;
  mediaChannel: string | null;
  mediaJoining: string | null;
  speakingIds: string[];
  micLive: boolean;
  deafened: boolean;
  audioBlocked: boolean;
  screenSharing: boolean;
  screenShares: Map<string, ScreenShareView>;
  screenShareEnded: "source-ended" | "unauthorized" | null;
  mediaError: string | null;
  mediaErrorDetail: string | null;
  quality: Record<string, string>;
  inputs: AudioDevice[];
  outputs: AudioDevice[];
  selectedInput: string;
  selectedOutput: string;
  participantVolumes: Record<string, number>;
  diagnostics: DiagnosticsSample | null;
  lostDevice: "audioinput" | "audiooutput" | null;
  devicesLabeled: boolean;
  joinMuted: boolean;
  notice: VoiceNotice | null;
}

const NOBODY: string[] = [];

const initialMedia = () => ({
  mediaState: "idle" as MediaState,
  mediaChannel: null,
  mediaJoining: null,
  speakingIds: [],
  micLive: false,
  deafened: false,
  audioBlocked: false,
  screenSharing: false,
  screenShares: new Map<string, ScreenShareView>(),
  screenShareEnded: null,
  mediaError: null,
  mediaErrorDetail: null,
  quality: {},
  participantVolumes: {},
  diagnostics: null,
  joinMuted: false,
  notice: null as VoiceNotice | null,
});

export interface SessionDeps {
  connection: VoiceConnection;
  clock: Clock;
  preferences: VoicePreferences;
  voiceMode(): string;
  codecs: readonly string[];
  /** Whether the user's choices say the microphone should stay off. */
  micOff(): boolean;
  onMembershipLost?(channelId: string): void;
  /** A user join began: pending automatic joins to that channel are cancelled. */
  onUserJoin?(channelId: string): void;
  makeEngine(events: EngineEvents): VoiceEngine;
  listDevices?(): Promise<MediaDeviceLike[]>;
  cue?(cue: Cue): void;
}

const TOKEN_WAIT_MS = 10_000;
const DIAGNOSTICS_MS = 2000;

export class VoiceSession {
  view: VoiceView;
  readonly gate: MicGate;
  readonly reconnector: VoiceReconnector;
  private engineRef: VoiceEngine | null = null;
  private readonly guard = new CallMembershipGuard();
  private readonly changes = new Signal();
  private joinNumber = 0;
  private choice = 0;
  private roomChannel: string | null = null;
  private lastJoinMuted = false;
  private diagTimer: TimerId | null = null;
  private prefs: VoicePreferences;
  private stops: (() => void)[] = [];

  constructor(private readonly deps: SessionDeps) {
    this.prefs = deps.preferences;
    this.view = {
      ...initialMedia(),
      inputs: [],
      outputs: [],
      selectedInput: deps.preferences.audioInputDeviceId,
      selectedOutput: deps.preferences.audioOutputDeviceId,
      lostDevice: null,
      devicesLabeled: false,
    };
    this.gate = new MicGate(
      (on) => void this.engineRef?.setMicEnabled(on),
      () => this.view.mediaChannel,
    );
    this.reconnector = new VoiceReconnector({
      clock: deps.clock,
      channel: () => this.view.mediaChannel,
      connected: () => this.view.mediaState === "connected",
      waiting: () => this.set({ mediaState: "reconnecting" }),
      rejoin: async (channel) => {
        await this.joinMedia(channel, {
          recovering: true,
          joinMuted: this.lastJoinMuted || deps.micOff(),
        });
        if (this.view.mediaState === "connected")
          await this.engineRef?.republishScreenShareIfActive();
      },
    });
    const conn = deps.connection;
    this.stops.push(conn.onCallMembership(() => this.checkMembership()));
    this.stops.push(
      conn.onVoiceMigrate((channelId) => {
        if (channelId !== this.view.mediaChannel) return;
        void this.joinMedia(channelId, {
          rejoin: true,
          joinMuted: this.lastJoinMuted || deps.micOff(),
        }).then(() => this.engineRef?.republishScreenShareIfActive());
      }),
    );
  }

  // ---- subscription ------------------------------------------------------

  subscribe = (listener: () => void): (() => void) =>
    this.changes.subscribe(listener);

  getView = (): VoiceView => this.view;

  /** What the engine last said of the microphone and the speakers. */
  private heard = { micLive: false, speakingIds: [] as string[] };

  private set(patch: Partial<VoiceView>) {
    if (patch.micLive !== undefined) this.heard.micLive = patch.micLive;
    if (patch.speakingIds) this.heard.speakingIds = patch.speakingIds;
    const next = { ...this.view, ...patch };
    // A room that is reconnecting or unavailable sends nothing and nobody is
    // heard in it, whatever the engine said before it went.
    const connected = next.mediaState === "connected";
    if (!connected) this.heard.speakingIds = NOBODY;
    next.micLive = connected && this.heard.micLive;
    next.speakingIds = connected ? this.heard.speakingIds : NOBODY;
    this.view = next;
    this.changes.emit();
  }

  get engine(): VoiceEngine | null {
    return this.engineRef;
  }

  private ensureEngine(): VoiceEngine {
    if (this.engineRef) return this.engineRef;
    this.engineRef = this.deps.makeEngine({
      state: (state) => this.onEngineState(state),
      speakers: (ids) => this.set({ speakingIds: ids }),
      micLive: (live) => this.set({ micLive: live }),
      audioBlocked: (blocked) => this.set({ audioBlocked: blocked }),
      screenShares: (shares) => this.set({ screenShares: shares }),
      screenShareEnded: (why) => {
        this.set({ screenShareEnded: why, screenSharing: false });
        const ch = this.view.mediaChannel;
        if (ch) this.deps.connection.setCallScreenSharing(ch, false);
      },
      screenSharing: (on) =>
        this.set({
          screenSharing: on,
          ...(on ? { screenShareEnded: null } : {}),
        }),
      error: (error) => {
        if (error === null) {
          if (
            this.view.mediaError === "microphone" ||
            this.view.mediaError === "permission"
          )
            this.set({ mediaError: null, mediaErrorDetail: null });
          return;
        }
        this.set({ mediaError: error.kind, mediaErrorDetail: error.message });
      },
      quality: (identity, q) =>
        this.set({ quality: { ...this.view.quality, [identity]: q } }),
      devicesChanged: () => void this.refreshDevices(),
    });
    return this.engineRef;
  }

  private onEngineState(state: MediaState) {
    this.set({ mediaState: state });
    if (state === "connected") {
      if (this.diagTimer === null)
        this.diagTimer = this.deps.clock.setInterval(
          () => void this.sample(),
          DIAGNOSTICS_MS,
        );
    } else this.stopDiagnostics();
    this.reconnector.onState(state);
  }

  private async sample() {
    const d = await this.engineRef?.diagnostics();
    if (d) this.set({ diagnostics: d });
  }

  private stopDiagnostics() {
    if (this.diagTimer !== null) this.deps.clock.clearInterval(this.diagTimer);
    this.diagTimer = null;
  }

  // ---- joining -----------------------------------------------------------

  /** The Join button: the server's call first, then the room. */
  async userJoin(channelId: string): Promise<void> {
    const conn = this.deps.connection;
    this.gate.personActed();
    this.set({ notice: null });
    this.deps.onUserJoin?.(channelId);
    const current = this.view.mediaChannel;
    const release: ((how: Release) => void) | null =
      current !== null && current !== channelId ? this.gate.suspendMic() : null;
    const choice = ++this.choice;
    const result = await conn.joinCallResult(channelId);
    if (result.ok) {
      release?.("lift");
      if (choice === this.choice)
        await this.joinMedia(channelId, {
          joinMuted: this.deps.voiceMode() === "ptt",
        });
      return;
    }
    release?.(result.code === null ? "hold" : "restore");
    if (result.code !== null && choice === this.choice)
      this.set({
        notice: { kind: "refused", channelId, current: this.view.mediaChannel },
      });
  }

  /** Leave, or the leave-voice key: the server's call, the room, and the sound. */
  userLeave(): void {
    const channel = this.view.mediaChannel;
    if (channel) this.deps.connection.leaveCall(channel);
    void this.leaveMedia();
    this.deps.cue?.("leave");
  }

  async joinMedia(
    channelId: string,
    options: {
      joinMuted?: boolean;
      recovering?: boolean;
      rejoin?: boolean;
    } = {},
  ): Promise<void> {
    const { joinMuted = false, recovering = false, rejoin = false } = options;
    if (!recovering && !rejoin) this.lastJoinMuted = joinMuted;
    const join = ++this.joinNumber;
    if (!recovering) this.reconnector.reset();
    this.set({
      mediaChannel: channelId,
      mediaJoining: channelId,
      mediaError: null,
      mediaErrorDetail: null,
      joinMuted: this.lastJoinMuted,
    });
    this.gate.beginMedia(channelId);
    const engine = this.ensureEngine();
    if (this.roomChannel !== null && this.roomChannel !== channelId) {
      this.roomChannel = null;
      await engine.disconnect();
      if (join !== this.joinNumber) return;
    }
    const token = await this.tokenFor(channelId);
    if (join !== this.joinNumber) return;
    this.set({ mediaJoining: null });
    if (token === "unconfigured") {
      this.set({ mediaState: "error", mediaError: "unconfigured" });
      return;
    }
    if (
      !token ||
      typeof token.url !== "string" ||
      typeof token.token !== "string"
    ) {
      if (recovering) this.set({ mediaState: "reconnecting" });
      else this.set({ mediaState: "error", mediaError: "connection" });
      return;
    }
    this.roomChannel = channelId;
    this.gate.lastRequest = !(joinMuted || this.deps.micOff());
    await engine.connect(
      token.url,
      token.token,
      iceServersOf(token.iceServers),
      this.gate.joinMuted(joinMuted || this.deps.micOff()),
      this.prefs,
      this.deps.codecs,
    );
    if (join !== this.joinNumber) return;
    void this.refreshDevices();
  }

  private async tokenFor(channelId: string) {
    let timer: TimerId | null = null;
    const late = new Promise<null>((resolve) => {
      timer = this.deps.clock.setTimeout(() => resolve(null), TOKEN_WAIT_MS);
    });
    try {
      return await Promise.race([
        this.deps.connection.requestVoiceToken(channelId).catch(() => null),
        late,
      ]);
    } finally {
      if (timer !== null) this.deps.clock.clearTimeout(timer);
    }
  }

  async leaveMedia(): Promise<void> {
    this.joinNumber += 1;
    this.choice += 1;
    this.roomChannel = null;
    this.reconnector.reset();
    this.stopDiagnostics();
    this.lastJoinMuted = false;
    this.set({ ...initialMedia() });
    await this.engineRef?.disconnect();
  }

  retry(): Promise<void> {
    const channel = this.view.mediaChannel;
    if (!channel) return Promise.resolve();
    return this.joinMedia(channel, {
      rejoin: true,
      joinMuted: this.lastJoinMuted || this.deps.micOff(),
    });
  }

  // ---- microphone and playback ---------------------------------------------

  setMicEnabled(on: boolean): void {
    const granted = this.gate.request(on);
    void this.engineRef?.setMicEnabled(granted);
  }

  suspendMic(): (how: Release) => void {
    return this.gate.suspendMic();
  }

  personActed(): void {
    this.gate.personActed();
  }

  toggleDeafen(): void {
    const deafened = !this.view.deafened;
    this.engineRef?.setDeafened(deafened);
    this.set({ deafened });
  }

  enableAudio(): Promise<void> {
    return this.engineRef?.enableAudio() ?? Promise.resolve();
  }

  /** The share button: tells the server and switches the engine's share. */
  async userScreenShare(on: boolean): Promise<void> {
    const ch = this.view.mediaChannel;
    if (ch) this.deps.connection.setCallScreenSharing(ch, on);
    await this.engineRef?.setScreenShareEnabled(on);
  }

  setParticipantVolume(identity: string, value: number): void {
    const v = clampParticipantVolume(value);
    this.engineRef?.setParticipantVolume(identity, v);
    this.set({
      participantVolumes: { ...this.view.participantVolumes, [identity]: v },
    });
  }

  selectInput(deviceId: string): void {
    this.set({ selectedInput: deviceId });
    void this.engineRef?.switchDevice("audioinput", deviceId);
  }

  selectOutput(deviceId: string): void {
    this.set({ selectedOutput: deviceId });
    void this.engineRef?.switchDevice("audiooutput", deviceId);
  }

  async refreshDevices(): Promise<void> {
    if (!this.deps.listDevices) return;
    const devices = await this.deps.listDevices().catch(() => []);
    const lists = deviceLists(
      devices,
      this.prefs.audioInputDeviceId,
      this.prefs.audioOutputDeviceId,
    );
    this.set({
      inputs: lists.inputs,
      outputs: lists.outputs,
      devicesLabeled: lists.labeled,
      lostDevice: lists.lost,
    });
  }

  /** Changed preferences go to the live room. */
  applyPreferences(prefs: VoicePreferences): void {
    if (samePreferences(prefs, this.prefs)) return;
    const devicesMoved =
      prefs.audioInputDeviceId !== this.prefs.audioInputDeviceId ||
      prefs.audioOutputDeviceId !== this.prefs.audioOutputDeviceId;
    this.prefs = prefs;
    if (devicesMoved)
      this.set({
        selectedInput: prefs.audioInputDeviceId,
        selectedOutput: prefs.audioOutputDeviceId,
      });
    void this.engineRef?.applyPreferences(prefs, this.deps.codecs);
    if (devicesMoved) void this.refreshDevices();
  }

  get preferences(): VoicePreferences {
    return this.prefs;
  }

  dismissNotice(): void {
    this.set({ notice: null });
  }

  // ---- the server's roster ----------------------------------------------------

  private checkMembership(): void {
    const conn = this.deps.connection;
    const channel = this.view.mediaChannel;
    const answer = this.guard.check({
      channel,
      listed: channel ? conn.callListedFresh(channel) : null,
      online: conn.state === "online",
      joinUnsettled: conn.callJoinPending(),
      socket: conn.callSocketGen,
      account: conn.selfId(),
    });
    if (answer === "block") this.gate.block("roster", channel);
    else if (answer === "lift") this.gate.unblock("roster");
    else if (answer === "end" && channel) {
      void this.engineRef?.setMicEnabled(false);
      void this.leaveMedia();
      this.set({
        notice: { kind: "ended", channelId: channel, current: null },
      });
      this.deps.onMembershipLost?.(channel);
    }
  }

  dispose(): void {
    for (const stop of this.stops) stop();
    this.stops = [];
    this.reconnector.reset();
    this.stopDiagnostics();
    void this.engineRef?.disconnect();
  }
}

function iceServersOf(value: unknown): IceServer[] {
  if (!Array.isArray(value)) return [];
  const out: IceServer[] = [];
  for (const s of value) {
    if (!s || typeof s !== "object") continue;
    const o = s as Record<string, unknown>;
    const urls = o.urls;
    if (typeof urls !== "string" && !Array.isArray(urls)) continue;
    const server: IceServer = { urls: urls as string | string[] };
    if (typeof o.username === "string") server.username = o.username;
    if (typeof o.credential === "string") server.credential = o.credential;
    out.push(server);
  }
  return out;
}
