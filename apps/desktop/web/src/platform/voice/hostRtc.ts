/**
 * WebRTC in the standard shapes over the host's media engine, for a web view
 * that has none of its own: `RTCPeerConnection`, `RTCSessionDescription`,
 * `RTCIceCandidate`, `RTCDataChannel`, `MediaStream`/`MediaStreamTrack` and
 * `navigator.mediaDevices` for audio, so that livekit-client runs unchanged.
 * Media never passes through the page: the engine captures, sends, receives
 * and plays; these objects name what it holds. Video and screen capture are
 * refused with a sentence.
 */
import type { HostBridge } from "../host/bridge";
import type {
  CommandArgList,
  CommandName,
  CommandResult,
} from "../host/commands";

export const VIDEO_UNSUPPORTED =
  "Video and screen sharing are not supported by this program's voice engine.";

type Handler = ((event: Event) => void) | null;

/** An event with extra fields, as the standard events carry them. */
function eventWith<T extends object>(type: string, fields: T): Event & T {
  return Object.assign(new Event(type), fields);
}

function notSupported(message = VIDEO_UNSUPPORTED): DOMException {
  return new DOMException(message, "NotSupportedError");
}

/** Event targets with the `on<type>` handler properties of the standard objects. */
class Target extends EventTarget {
  [key: `on${string}`]: Handler | undefined;
  fire(event: Event): void {
    // A handler property that a wrapper library turned into an accessor on the
    // prototype registers a listener itself: calling it here too would run it twice.
    const key = `on${event.type}` as const;
    const handler = Object.hasOwn(this, key) ? this[key] : undefined;
    if (typeof handler === "function") handler.call(this, event);
    this.dispatchEvent(event);
  }
}

let counter = 0;
const newId = () => `cv-${Date.now().toString(36)}-${(++counter).toString(36)}`;

/** A command's answer; one that answers null only says it is done. */
type EngineResult<C extends CommandName> =
  CommandResult<C> extends null ? void : CommandResult<C>;

/** The engine's calls and events, shared by every object of one page. */
class Engine {
  private readonly routes = new Map<string, (event: EngineEvent) => void>();
  private readonly early = new Map<string, EngineEvent[]>();

  constructor(readonly host: HostBridge) {
    host.listen("media://event", (payload) =>
      this.route(payload as EngineEvent),
    );
  }

  call<C extends CommandName>(
    command: C,
    ...[args]: CommandArgList<C>
  ): Promise<EngineResult<C>> {
    return this.host.invokeRaw(
      command,
      (args ?? {}) as Record<string, unknown>,
    ) as Promise<EngineResult<C>>;
  }

  /** Events for the object the engine calls `id`; those that came first are replayed. */
  on(id: string, route: (event: EngineEvent) => void): void {
    this.routes.set(id, route);
    for (const e of this.early.get(id) ?? []) route(e);
    this.early.delete(id);
  }

  private route(event: EngineEvent) {
    const id = event.channel ?? event.track ?? event.peer;
    if (!id) return;
    const route =
      this.routes.get(id) ??
      (event.type === "datachannel" || event.type === "track"
        ? this.routes.get(event.peer ?? "")
        : undefined);
    if (route) route(event);
    else this.early.set(id, [...(this.early.get(id) ?? []), event]);
  }
}

interface EngineEvent {
  type: string;
  peer?: string;
  track?: string;
  channel?: string;
  state?: string;
  candidate?: string | null;
  sdpMLineIndex?: number;
  sdpMid?: string;
  mid?: string;
  streamId?: string;
  trackId?: string;
  label?: string;
  ordered?: boolean;
  protocol?: string;
  negotiated?: boolean;
  id?: number;
  data?: string;
  binary?: boolean;
  message?: string;
}

/** One entry of a statistics report: `id`, `type`, `timestamp` and the type's fields. */
export interface StatsEntry {
  id: string;
  type: string;
  [field: string]: unknown;
}

export class HostMediaStreamTrack extends Target {
  readonly kind: "audio" | "video" = "audio";
  readonly id: string;
  readonly label: string;
  readonly muted = false;
  contentHint = "";
  readyState: "live" | "ended" = "live";
  private isOn = true;
  private switching: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly engine: Engine,
    /** What the engine calls it: a microphone ("mic…") or a received track ("rx…"). */
    readonly engineId: string,
    options: {
      id?: string;
      label?: string;
      settings?: MediaTrackSettings;
      kind?: "audio" | "video";
    },
    private readonly settings: MediaTrackSettings = options.settings ?? {},
  ) {
    super();
    this.kind = options.kind ?? "audio";
    this.id = options.id || newId();
    this.label = options.label ?? "";
    engine.on(engineId, (e) => {
      if (e.type === "trackended") this.end();
    });
  }

  get local(): boolean {
    return this.engineId.startsWith("mic");
  }

  get enabled(): boolean {
    return this.isOn;
  }
  set enabled(on: boolean) {
    if (on === this.isOn) return;
    this.isOn = on;
    if (!this.local || this.readyState !== "live") return;
    // The host runs its calls side by side, so a quick mute and unmute could
    // reach the engine the other way round: each switch waits for the answer
    // to the one before it.
    const send = () =>
      this.engine.call("media_set_track_enabled", {
        track: this.engineId,
        enabled: on,
      });
    this.switching = this.switching.then(send, send);
  }

  /** The playback gain of a received track (1 is as received, up to 10). */
  setGain(gain: number): Promise<void> {
    return this.engine.call("media_set_volume", {
      track: this.engineId,
      gain,
    });
  }

  stop(): void {
    if (this.readyState === "ended") return;
    this.readyState = "ended";
    if (this.local)
      void this.engine.call("media_stop_track", { track: this.engineId });
  }

  /** The loudness over the last 20 ms in dBFS, -127 for silence or an ended track. */
  async level(): Promise<number> {
    const levels = await this.engine.call("media_levels");
    return levels.find((l) => l.track === this.engineId)?.level ?? -127;
  }

  /** Ended by the engine: its sender left, or the microphone failed. */
  end(): void {
    if (this.readyState === "ended") return;
    this.readyState = "ended";
    this.fire(new Event("ended"));
  }

  clone(): HostMediaStreamTrack {
    return this;
  }
  getSettings(): MediaTrackSettings {
    return { ...this.settings };
  }
  getConstraints(): MediaTrackConstraints {
    return {};
  }
  getCapabilities(): MediaTrackCapabilities {
    return {};
  }
  async applyConstraints(): Promise<void> {}
}

export class HostMediaStream extends Target {
  readonly id: string;
  private readonly tracks: HostMediaStreamTrack[];

  constructor(arg?: HostMediaStream | HostMediaStreamTrack[], id?: string) {
    super();
    this.id = id || newId();
    this.tracks = Array.isArray(arg) ? [...arg] : arg ? arg.getTracks() : [];
  }
  get active(): boolean {
    return this.tracks.some((t) => t.readyState === "live");
  }
  getTracks() {
    return [...this.tracks];
  }
  getAudioTracks() {
    return [...this.tracks];
  }
  getVideoTracks(): HostMediaStreamTrack[] {
    return [];
  }
  getTrackById(id: string) {
    return this.tracks.find((t) => t.id === id) ?? null;
  }
  addTrack(track: HostMediaStreamTrack) {
    if (track.kind !== "audio") throw notSupported();
    if (!this.tracks.includes(track)) this.tracks.push(track);
  }
  removeTrack(track: HostMediaStreamTrack) {
    const at = this.tracks.indexOf(track);
    if (at >= 0) this.tracks.splice(at, 1);
  }
  clone() {
    return new HostMediaStream(this.tracks);
  }
}

export class HostSessionDescription {
  readonly type: RTCSdpType;
  readonly sdp: string;
  constructor(init: RTCSessionDescriptionInit) {
    this.type = init.type;
    this.sdp = init.sdp ?? "";
  }
  toJSON() {
    return { type: this.type, sdp: this.sdp };
  }
}

export class HostIceCandidate {
  readonly candidate: string;
  readonly sdpMid: string | null;
  readonly sdpMLineIndex: number | null;
  readonly usernameFragment: string | null;
  constructor(init: RTCIceCandidateInit = {}) {
    this.candidate = init.candidate ?? "";
    this.sdpMid = init.sdpMid ?? null;
    this.sdpMLineIndex = init.sdpMLineIndex ?? null;
    this.usernameFragment = init.usernameFragment ?? null;
  }
  toJSON() {
    return {
      candidate: this.candidate,
      sdpMid: this.sdpMid,
      sdpMLineIndex: this.sdpMLineIndex,
      usernameFragment: this.usernameFragment,
    };
  }
}

const AUDIO_CAPABILITIES = {
  codecs: [{ mimeType: "audio/opus", clockRate: 48000, channels: 2 }],
  headerExtensions: [],
};
const capabilities = (kind: string) =>
  kind === "audio" ? structuredClone(AUDIO_CAPABILITIES) : null;

export class HostRtpSender {
  engineId: string | null = null;
  transport = null;
  private parameters: RTCRtpSendParameters = {
    transactionId: "",
    encodings: [{}],
    codecs: [],
    headerExtensions: [],
    rtcp: {},
  };
  constructor(
    private readonly pc: HostPeerConnection,
    public track: HostMediaStreamTrack | null,
  ) {}
  static getCapabilities = capabilities;
  getParameters(): RTCRtpSendParameters {
    return structuredClone(this.parameters);
  }
  async setParameters(parameters: RTCRtpSendParameters): Promise<void> {
    this.parameters = structuredClone(parameters);
    await this.applyEncoding();
  }

  /** Sets the encodings a sender was made with (`addTransceiver`'s `sendEncodings`). */
  useEncodings(encodings: RTCRtpEncodingParameters[] | undefined): void {
    if (encodings?.length)
      this.parameters.encodings = structuredClone(encodings);
  }

  /**
   * The engine encodes the track at the first encoding's bitrate. Speech
   * presets (24 kbit/s and below) send nothing through silence; every preset
   * carries in-band correction against lost packets.
   */
  async applyEncoding(): Promise<void> {
    const bitrate = this.parameters.encodings[0]?.maxBitrate;
    if (!bitrate || !this.track?.local) return;
    await this.pc.setEncoding(this.track.engineId, {
      bitrate: Math.round(Math.min(510_000, Math.max(6_000, bitrate))),
      fec: true,
      dtx: bitrate <= 24_000,
    });
  }
  async replaceTrack(track: HostMediaStreamTrack | null): Promise<void> {
    await this.pc.replaceSenderTrack(this, track);
  }
  /** The connection's whole report, which holds this sender's entries. */
  getStats(): Promise<Map<string, StatsEntry>> {
    return this.pc.getStats();
  }
}

export class HostRtpReceiver {
  transport = null;
  constructor(readonly track: HostMediaStreamTrack) {}
  static getCapabilities = capabilities;
  getParameters() {
    return { codecs: [], headerExtensions: [], rtcp: {} };
  }
  getSynchronizationSources() {
    return [];
  }
  getContributingSources() {
    return [];
  }
  async getStats() {
    return new Map();
  }
}

export class HostRtpTransceiver {
  currentDirection: RTCRtpTransceiverDirection | null = null;
  constructor(
    public mid: string | null,
    readonly sender: HostRtpSender,
    readonly receiver: HostRtpReceiver,
    public direction: RTCRtpTransceiverDirection,
  ) {}
  stop() {
    this.direction = "stopped";
  }
  setCodecPreferences() {}
}

export class HostDataChannel extends Target {
  engineId: string | null = null;
  readonly label: string;
  readonly ordered: boolean;
  readonly maxRetransmits: number | null;
  readonly maxPacketLifeTime: number | null;
  readonly protocol: string;
  readonly negotiated: boolean;
  id: number | null;
  readyState: RTCDataChannelState = "connecting";
  bufferedAmount = 0;
  bufferedAmountLowThreshold = 0;
  binaryType: BinaryType = "arraybuffer";

  constructor(
    private readonly engine: Engine,
    label: string,
    init: RTCDataChannelInit = {},
  ) {
    super();
    this.label = label;
    this.ordered = init.ordered ?? true;
    this.maxRetransmits = init.maxRetransmits ?? null;
    this.maxPacketLifeTime = init.maxPacketLifeTime ?? null;
    this.protocol = init.protocol ?? "";
    this.negotiated = init.negotiated ?? false;
    this.id = init.id ?? null;
  }

  attach(engineId: string) {
    this.engineId = engineId;
    this.engine.on(engineId, (e) => this.event(e));
  }

  private event(e: EngineEvent) {
    if (e.type === "datachannelopen") {
      this.readyState = "open";
      this.fire(new Event("open"));
    } else if (e.type === "datachannelclose") {
      this.readyState = "closed";
      this.fire(new Event("close"));
    } else if (e.type === "datachannelerror") {
      this.fire(eventWith("error", { error: new Error(e.message ?? "") }));
    } else if (e.type === "message") {
      const data = e.binary ? fromBase64(e.data ?? "") : (e.data ?? "");
      this.fire(eventWith("message", { data }));
    }
  }

  send(data: string | ArrayBuffer | ArrayBufferView): void {
    if (this.readyState !== "open" || !this.engineId)
      throw new DOMException(
        "The data channel is not open.",
        "InvalidStateError",
      );
    const binary = typeof data !== "string";
    void this.engine.call("media_send", {
      channel: this.engineId,
      data: binary ? toBase64(data) : data,
      binary,
    });
  }

  close(): void {
    if (this.readyState === "closed" || this.readyState === "closing") return;
    this.readyState = "closing";
    if (this.engineId)
      void this.engine.call("media_close_channel", { channel: this.engineId });
  }
}

function toBase64(data: ArrayBuffer | ArrayBufferView): string {
  const bytes =
    data instanceof ArrayBuffer
      ? new Uint8Array(data)
      : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

function fromBase64(text: string): ArrayBuffer {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes.buffer;
}

const trackOf = (t: unknown): HostMediaStreamTrack => {
  if (!(t instanceof HostMediaStreamTrack)) throw notSupported();
  return t;
};

export class HostPeerConnection extends Target {
  signalingState: RTCSignalingState = "stable";
  iceConnectionState: RTCIceConnectionState = "new";
  connectionState: RTCPeerConnectionState = "new";
  iceGatheringState: RTCIceGatheringState = "new";
  localDescription: HostSessionDescription | null = null;
  remoteDescription: HostSessionDescription | null = null;
  readonly canTrickleIceCandidates = true;
  readonly sctp = null;
  private readonly transceivers: HostRtpTransceiver[] = [];
  private readonly peer: Promise<string>;
  // The engine's operations run in the order the page asked for them.
  private queue: Promise<unknown>;

  constructor(
    private readonly engine: Engine,
    private config: RTCConfiguration = {},
  ) {
    super();
    const urls = (u: string | string[]) => (Array.isArray(u) ? u : [u]);
    this.peer = engine.call("media_create_peer", {
      iceServers: (config.iceServers ?? []).map((s) => ({
        urls: urls(s.urls),
        ...(s.username ? { username: s.username } : {}),
        ...(typeof s.credential === "string"
          ? { credential: s.credential }
          : {}),
      })),
      iceTransportPolicy: config.iceTransportPolicy ?? null,
    });
    this.peer.then(
      (id) => engine.on(id, (e) => this.event(e)),
      () => {},
    );
    this.queue = this.peer;
  }

  private run<T>(step: (peer: string) => Promise<T>): Promise<T> {
    const next = this.queue.then(
      () => this.peer.then(step),
      () => this.peer.then(step),
    );
    this.queue = next.catch(() => {});
    return next;
  }

  getConfiguration() {
    return this.config;
  }
  setConfiguration(config: RTCConfiguration) {
    this.config = config;
  }

  createOffer(): Promise<RTCSessionDescriptionInit> {
    return this.run((peer) =>
      this.engine.call("media_create_offer", {
        peer,
      }),
    );
  }

  createAnswer(): Promise<RTCSessionDescriptionInit> {
    return this.run((peer) =>
      this.engine.call("media_create_answer", {
        peer,
      }),
    );
  }

  async setLocalDescription(init?: RTCSessionDescriptionInit): Promise<void> {
    const renegotiating = this.localDescription !== null;
    const description =
      init?.sdp !== undefined && init.type
        ? init
        : this.signalingState === "have-remote-offer"
          ? await this.createAnswer()
          : await this.createOffer();
    await this.run((peer) =>
      this.engine.call("media_set_local_description", {
        peer,
        type: description.type,
        sdp: description.sdp ?? "",
      }),
    ).catch((error: unknown) => {
      if (renegotiating) this.failed();
      throw error;
    });
    this.localDescription = new HostSessionDescription(description);
    this.setSignaling(
      description.type === "offer" ? "have-local-offer" : "stable",
    );
  }

  async setRemoteDescription(init: RTCSessionDescriptionInit): Promise<void> {
    const renegotiating = this.remoteDescription !== null;
    await this.run((peer) =>
      this.engine.call("media_set_remote_description", {
        peer,
        type: init.type,
        sdp: init.sdp ?? "",
      }),
    ).catch((error: unknown) => {
      // A connection that cannot take the far side's new description no
      // longer carries what the far side sends: it has failed, and says so,
      // so that the call reconnects instead of showing a silent "connected".
      if (renegotiating) this.failed();
      throw error;
    });
    this.remoteDescription = new HostSessionDescription(init);
    this.setSignaling(init.type === "offer" ? "have-remote-offer" : "stable");
  }

  get currentLocalDescription() {
    return this.localDescription;
  }
  get currentRemoteDescription() {
    return this.remoteDescription;
  }
  get pendingLocalDescription() {
    return this.signalingState === "have-local-offer"
      ? this.localDescription
      : null;
  }
  get pendingRemoteDescription() {
    return this.signalingState === "have-remote-offer"
      ? this.remoteDescription
      : null;
  }

  addIceCandidate(init?: RTCIceCandidateInit | null): Promise<void> {
    if (!init?.candidate) return Promise.resolve();
    const candidate = init.candidate;
    return this.run((peer) =>
      this.engine.call("media_add_ice_candidate", {
        peer,
        candidate,
        sdpMid: init.sdpMid ?? null,
        sdpMLineIndex: init.sdpMLineIndex ?? null,
      }),
    );
  }

  addTrack(track: MediaStreamTrack, ...streams: MediaStream[]): HostRtpSender {
    return this.send(trackOf(track), streams[0]?.id ?? "", "sendrecv").sender;
  }

  addTransceiver(
    trackOrKind: MediaStreamTrack | string,
    init: RTCRtpTransceiverInit = {},
  ): HostRtpTransceiver {
    if (typeof trackOrKind === "string") {
      if (trackOrKind !== "audio") return this.idleVideo(init.direction);
      const transceiver = new HostRtpTransceiver(
        null,
        new HostRtpSender(this, null),
        new HostRtpReceiver(
          new HostMediaStreamTrack(this.engine, "", { label: "audio" }),
        ),
        init.direction ?? "recvonly",
      );
      this.transceivers.push(transceiver);
      void this.run((peer) => this.engine.call("media_add_receiver", { peer }));
      return transceiver;
    }
    return this.send(
      trackOf(trackOrKind),
      init.streams?.[0]?.id ?? "",
      init.direction ?? "sendrecv",
      init.sendEncodings,
    );
  }

  /**
   * A place for video the far side might send. Clients lay these out before
   * they know what the room carries; the engine has no video, so the section
   * stays out of the offer and never receives. Asking to send video is refused.
   */
  private idleVideo(
    direction: RTCRtpTransceiverDirection = "sendrecv",
  ): HostRtpTransceiver {
    if (direction !== "recvonly" && direction !== "inactive")
      throw notSupported();
    const track = new HostMediaStreamTrack(this.engine, "", {
      kind: "video",
      label: "video",
    });
    track.end();
    const transceiver = new HostRtpTransceiver(
      null,
      new HostRtpSender(this, null),
      new HostRtpReceiver(track),
      "inactive",
    );
    transceiver.currentDirection = "inactive";
    this.transceivers.push(transceiver);
    return transceiver;
  }

  private send(
    track: HostMediaStreamTrack,
    streamId: string,
    direction: RTCRtpTransceiverDirection,
    encodings?: RTCRtpEncodingParameters[],
  ): HostRtpTransceiver {
    const sender = new HostRtpSender(this, track);
    sender.useEncodings(encodings);
    const transceiver = new HostRtpTransceiver(
      null,
      sender,
      new HostRtpReceiver(
        new HostMediaStreamTrack(this.engine, "", { label: "audio" }),
      ),
      direction,
    );
    this.transceivers.push(transceiver);
    void this.attachSender(sender, track, streamId);
    return transceiver;
  }

  private attachSender(
    sender: HostRtpSender,
    track: HostMediaStreamTrack,
    streamId: string,
  ): Promise<void> {
    return this.run(async (peer) => {
      sender.engineId = await this.engine.call("media_add_track", {
        peer,
        track: track.engineId,
        streamId: streamId || track.id,
      });
    }).then(() => sender.applyEncoding().catch(() => {}));
  }

  setEncoding(
    track: string,
    encoding: { bitrate: number; fec: boolean; dtx: boolean },
  ): Promise<void> {
    return this.engine.call("media_set_encoding", { track, ...encoding });
  }

  /**
   * The sender goes on with another track, or with none, without a new
   * negotiation: the engine feeds the transceiver it already sends on from
   * the new track. A sender that never had one is attached as by addTrack.
   */
  async replaceSenderTrack(
    sender: HostRtpSender,
    track: HostMediaStreamTrack | null,
  ): Promise<void> {
    const next = track ? trackOf(track) : null;
    await this.run(async (peer) => {
      if (sender.engineId)
        await this.engine.call("media_replace_track", {
          peer,
          sender: sender.engineId,
          track: next?.engineId ?? "",
        });
      else if (next)
        sender.engineId = await this.engine.call("media_add_track", {
          peer,
          track: next.engineId,
          streamId: next.id,
        });
    });
    sender.track = next;
    await sender.applyEncoding();
  }

  removeTrack(sender: HostRtpSender): void {
    const id = sender.engineId;
    sender.engineId = null;
    if (id)
      void this.run((peer) =>
        this.engine.call("media_remove_track", { peer, sender: id }),
      );
  }

  getSenders() {
    return this.transceivers.map((t) => t.sender);
  }
  getReceivers() {
    return this.transceivers.map((t) => t.receiver);
  }
  getTransceivers() {
    return [...this.transceivers];
  }

  createDataChannel(label: string, init: RTCDataChannelInit = {}) {
    const channel = new HostDataChannel(this.engine, label, init);
    void this.run(async (peer) => {
      channel.attach(
        await this.engine.call("media_create_data_channel", {
          peer,
          label,
          ordered: init.ordered ?? null,
          maxRetransmits: init.maxRetransmits ?? null,
          maxPacketLifeTime: init.maxPacketLifeTime ?? null,
          protocol: init.protocol ?? null,
          negotiated: init.negotiated ?? null,
          id: init.id ?? null,
        }),
      );
    });
    return channel;
  }

  /**
   * The engine's statistics in the standard report's shapes (inbound-rtp,
   * outbound-rtp, remote-inbound-rtp, codec, candidate-pair, ...), keyed by
   * id. An entry without an id or a type is left out.
   */
  async getStats(): Promise<Map<string, StatsEntry>> {
    if (this.signalingState === "closed") return new Map();
    const entries = await this.run((peer) =>
      this.engine.call("media_get_stats", { peer }),
    );
    const report = new Map<string, StatsEntry>();
    for (const entry of Array.isArray(entries) ? entries : []) {
      if (!entry || typeof entry !== "object") continue;
      const { id, type } = entry as Partial<StatsEntry>;
      if (typeof id === "string" && typeof type === "string")
        report.set(id, entry as StatsEntry);
    }
    return report;
  }

  restartIce(): void {}

  close(): void {
    if (this.signalingState === "closed") return;
    this.signalingState = "closed";
    this.connectionState = "closed";
    this.iceConnectionState = "closed";
    for (const t of this.transceivers) t.receiver.track.end();
    void this.run((peer) => this.engine.call("media_close_peer", { peer }));
  }

  private failed() {
    if (this.signalingState === "closed" || this.connectionState === "failed")
      return;
    this.iceConnectionState = "failed";
    this.fire(new Event("iceconnectionstatechange"));
    this.connectionState = "failed";
    this.fire(new Event("connectionstatechange"));
  }

  private setSignaling(state: RTCSignalingState) {
    if (this.signalingState === state || this.signalingState === "closed")
      return;
    this.signalingState = state;
    this.fire(new Event("signalingstatechange"));
  }

  private event(e: EngineEvent) {
    if (this.signalingState === "closed") return;
    switch (e.type) {
      case "icecandidate":
        this.fire(
          eventWith("icecandidate", {
            candidate: e.candidate
              ? new HostIceCandidate({
                  candidate: e.candidate,
                  sdpMLineIndex: e.sdpMLineIndex ?? 0,
                  sdpMid: this.midAt(e.sdpMLineIndex ?? 0),
                })
              : null,
          }),
        );
        break;
      case "negotiationneeded":
        this.fire(new Event("negotiationneeded"));
        break;
      case "connectionstatechange":
        this.connectionState = e.state as RTCPeerConnectionState;
        this.fire(new Event("connectionstatechange"));
        break;
      case "iceconnectionstatechange":
        this.iceConnectionState = e.state as RTCIceConnectionState;
        this.fire(new Event("iceconnectionstatechange"));
        break;
      case "icegatheringstatechange":
        this.iceGatheringState = e.state as RTCIceGatheringState;
        this.fire(new Event("icegatheringstatechange"));
        break;
      case "track":
        this.remoteTrack(e);
        break;
      case "datachannel": {
        const channel = new HostDataChannel(this.engine, e.label ?? "", {
          ordered: e.ordered,
          protocol: e.protocol,
          negotiated: e.negotiated,
          ...(e.id !== undefined ? { id: e.id } : {}),
        });
        channel.attach(e.channel ?? "");
        this.fire(eventWith("datachannel", { channel }));
        break;
      }
    }
  }

  /** The media identifier of a section of the local description. */
  private midAt(index: number): string | null {
    const sdp = this.localDescription?.sdp ?? "";
    const sections = sdp.split(/\r?\nm=/).slice(1);
    const mid = sections[index]?.match(/\r?\na=mid:([^\r\n]+)/);
    return mid ? mid[1] : null;
  }

  private remoteTrack(e: EngineEvent) {
    const track = new HostMediaStreamTrack(this.engine, e.track ?? "", {
      id: e.trackId || e.track,
      label: "audio",
    });
    const stream = new HostMediaStream([track], e.streamId || undefined);
    const receiver = new HostRtpReceiver(track);
    let transceiver = this.transceivers.find(
      (t) =>
        t.mid === null &&
        !t.sender.track &&
        t.receiver.track.kind === "audio" &&
        t.direction !== "stopped",
    );
    if (transceiver) transceiver.mid = e.mid ?? null;
    transceiver = new HostRtpTransceiver(
      e.mid ?? null,
      transceiver?.sender ?? new HostRtpSender(this, null),
      receiver,
      "recvonly",
    );
    this.transceivers.push(transceiver);
    this.fire(
      eventWith("track", {
        track,
        streams: [stream],
        receiver,
        transceiver,
      }),
    );
  }
}

/** How often the device list is read while a page listens for its changes. */
export const DEVICE_WATCH_MS = 2000;

/** Audio capture and the audio devices, through the engine. */
class HostMediaDevices extends Target {
  private watching = false;

  constructor(private readonly engine: Engine) {
    super();
  }

  /**
   * The engine tells no device changes by itself: once a page listens for
   * them, the list is read every few seconds and a change is told as
   * "devicechange" (a microphone unplugged, a headset plugged in).
   */
  override addEventListener(
    type: string,
    listener: EventListenerOrEventListenerObject | null,
    options?: AddEventListenerOptions | boolean,
  ): void {
    super.addEventListener(type, listener, options);
    if (type === "devicechange") this.watch();
  }

  private watch() {
    if (this.watching) return;
    this.watching = true;
    let known: string | null = null;
    const read = async () => {
      const list = await this.enumerateDevices().catch(() => null);
      if (!list) return;
      const now = list
        .map((d) => `${d.kind}:${d.deviceId}`)
        .sort()
        .join("\n");
      if (known !== null && now !== known) this.fire(new Event("devicechange"));
      known = now;
    };
    void read();
    setInterval(() => void read(), DEVICE_WATCH_MS);
  }

  async getUserMedia(
    constraints: MediaStreamConstraints = {},
  ): Promise<HostMediaStream> {
    if (constraints.video) throw notSupported();
    if (!constraints.audio)
      throw new TypeError("getUserMedia needs audio to be asked for.");
    const audio =
      typeof constraints.audio === "object" ? constraints.audio : {};
    const flag = (v: unknown) =>
      typeof v === "boolean"
        ? v
        : v && typeof v === "object"
          ? ((v as { exact?: boolean; ideal?: boolean }).exact ??
            (v as { ideal?: boolean }).ideal ??
            null)
          : null;
    const device = (() => {
      const d = audio.deviceId;
      if (typeof d === "string") return d;
      if (Array.isArray(d)) return d[0] ?? null;
      if (d && typeof d === "object") {
        const v = d.exact ?? d.ideal;
        return Array.isArray(v) ? (v[0] ?? null) : (v ?? null);
      }
      return null;
    })();
    const deviceId = device === "default" ? null : device;
    const id = await this.engine.call("media_open_microphone", {
      deviceId,
      echoCancellation: flag(audio.echoCancellation),
      noiseSuppression: flag(audio.noiseSuppression),
      autoGainControl: flag(audio.autoGainControl),
    });
    const track = new HostMediaStreamTrack(this.engine, id, {
      label: "microphone",
      settings: {
        deviceId: deviceId ?? "default",
        echoCancellation: flag(audio.echoCancellation) ?? true,
        noiseSuppression: flag(audio.noiseSuppression) ?? true,
        autoGainControl: flag(audio.autoGainControl) ?? true,
      },
    });
    return new HostMediaStream([track]);
  }

  async enumerateDevices() {
    const devices = await this.engine.call("media_devices");
    const entry = (deviceId: string, kind: string, label: string) => ({
      deviceId,
      kind,
      label,
      groupId: "",
      toJSON() {
        return { deviceId, kind, label, groupId: "" };
      },
    });
    return [
      entry("default", "audioinput", "Default"),
      entry("default", "audiooutput", "Default"),
      ...devices.map((d) => entry(d.deviceId, d.kind, d.label)),
    ];
  }

  getSupportedConstraints() {
    return {
      deviceId: true,
      echoCancellation: true,
      noiseSuppression: true,
      autoGainControl: true,
    };
  }
}

/** The streams media elements were given, and whether those play through the engine. */
function patchMediaElements(w: Window, engine: Engine) {
  const proto = (
    w as unknown as {
      HTMLMediaElement?: { prototype: HTMLMediaElement };
    }
  ).HTMLMediaElement?.prototype;
  if (!proto) return;
  const native = Object.getOwnPropertyDescriptor(proto, "srcObject");
  const streams = new WeakMap<HTMLMediaElement, HostMediaStream>();
  Object.defineProperty(proto, "srcObject", {
    configurable: true,
    get(this: HTMLMediaElement) {
      return streams.get(this) ?? native?.get?.call(this) ?? null;
    },
    set(this: HTMLMediaElement, value: unknown) {
      if (value instanceof HostMediaStream) {
        streams.set(this, value);
        return;
      }
      streams.delete(this);
      native?.set?.call(this, value);
    },
  });
  const play = proto.play;
  // The engine plays received audio itself: an element holding it only stands for it.
  proto.play = function (this: HTMLMediaElement) {
    if (streams.has(this)) return Promise.resolve();
    return play.call(this);
  };
  // One output for everything the engine plays.
  proto.setSinkId = function (this: HTMLMediaElement, sinkId: string) {
    return engine.call("media_set_output_device", {
      deviceId: sinkId === "default" ? "" : sinkId,
    });
  };
}

/**
 * Whether this window's peer connections are the engine's. Libraries may wrap
 * the constructor (keeping its prototype), so the prototype is what tells.
 */
export function usesHostMedia(w: Window = window): boolean {
  const made = (w as unknown as { RTCPeerConnection?: { prototype?: unknown } })
    .RTCPeerConnection?.prototype;
  return installed.has(w) && made instanceof HostPeerConnection;
}

const installed = new WeakMap<Window, Engine>();

/**
 * Where the engine plays everything it receives ("" or "default" for the
 * system's choice). livekit-client takes this web view for Safari and will
 * not switch outputs itself.
 */
export function setHostOutputDevice(
  deviceId: string,
  w: Window = window,
): Promise<void> {
  const engine = installed.get(w);
  if (!engine) return Promise.reject(new Error("no host media here"));
  return engine.call("media_set_output_device", {
    deviceId: deviceId === "default" ? "" : deviceId,
  });
}

/**
 * Offers the engine in the standard shapes where the web view lacks WebRTC
 * and the page runs in the program; returns whether it did.
 */
export function installHostMedia(w: Window, host: HostBridge): boolean {
  const g = w as unknown as Record<string, unknown>;
  if (typeof g.RTCPeerConnection === "function" || !host.isDesktop)
    return false;
  const engine = new Engine(host);
  class RTCPeerConnection extends HostPeerConnection {
    constructor(config?: RTCConfiguration) {
      super(engine, config);
    }
  }
  installed.set(w, engine);
  Object.assign(g, {
    RTCPeerConnection,
    RTCSessionDescription: HostSessionDescription,
    RTCIceCandidate: HostIceCandidate,
    RTCDataChannel: HostDataChannel,
    RTCRtpSender: HostRtpSender,
    RTCRtpReceiver: HostRtpReceiver,
    RTCRtpTransceiver: HostRtpTransceiver,
    MediaStream: HostMediaStream,
    MediaStreamTrack: HostMediaStreamTrack,
  });
  const devices = new HostMediaDevices(engine);
  Object.defineProperty(w.navigator, "mediaDevices", {
    configurable: true,
    get: () => devices,
  });
  patchMediaElements(w, engine);
  return true;
}

/** Whether the engine can run, and the sentence saying why not. */
export function hostMediaStatus(
  host: HostBridge,
): Promise<{ available: boolean; message: string }> {
  return host.invoke("media_status");
}
