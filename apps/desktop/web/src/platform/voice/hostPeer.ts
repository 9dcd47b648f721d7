/**
 * `RTCPeerConnection` over the host's media engine, with its descriptions,
 * candidates, senders, receivers and transceivers: each operation a typed
 * engine call, run in the order the page asked for them.
 */
import { HostDataChannel } from "./hostDataChannel";
import {
  type Engine,
  type EngineEvent,
  eventWith,
  notSupported,
  type StatsEntry,
  Target,
} from "./hostEngine";
import { HostMediaStream, HostMediaStreamTrack } from "./hostTrack";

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
  constructor(private current: HostMediaStreamTrack) {}
  /** Always a track: one made with the receiver, bound to the engine's stream once sound comes. */
  get track(): HostMediaStreamTrack {
    return this.current;
  }
  /**
   * The track for a stream the engine now receives here. A section used again
   * by a new sender gets a new track: the engine ended the one before when
   * its sender left.
   */
  receive(
    engineId: string,
    fresh: () => HostMediaStreamTrack,
  ): HostMediaStreamTrack {
    const track = this.current;
    if (!track.engineId && track.readyState === "live") {
      track.bind(engineId);
      return track;
    }
    this.current = fresh();
    return this.current;
  }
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

/** The audio sections of a description: media id, direction and the track id of its msid. */
function audioSections(sdp: string) {
  return sdp
    .split(/\r?\nm=/)
    .slice(1)
    .filter((section) => section.startsWith("audio "))
    .flatMap((section) => {
      const attribute = (name: string) =>
        section.match(new RegExp(`\\r?\\na=${name}:([^\\r\\n]+)`))?.[1];
      const mid = attribute("mid");
      if (!mid) return [];
      const direction =
        section.match(/\r?\na=(sendrecv|sendonly|recvonly|inactive)\b/)?.[1] ??
        "sendrecv";
      const trackId = attribute("msid")?.trim().split(/\s+/)[1];
      return [{ mid, direction, trackId }];
    });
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
    if (init.type === "offer") this.takeOffer(init.sdp ?? "");
    this.setSignaling(init.type === "offer" ? "have-remote-offer" : "stable");
  }

  /**
   * Each audio section of the far side's offer has its transceiver from the
   * moment the offer is taken, its receiver holding a track that the
   * engine's stream is bound to once it arrives. Sections seen before keep
   * theirs; a section that no longer sends is inactive here.
   */
  private takeOffer(sdp: string) {
    for (const section of audioSections(sdp)) {
      const direction: RTCRtpTransceiverDirection =
        section.direction === "sendonly" || section.direction === "sendrecv"
          ? "recvonly"
          : "inactive";
      const known = this.transceivers.find((t) => t.mid === section.mid);
      if (known) {
        if (!known.sender.track && known.direction !== "stopped")
          known.direction = direction;
        continue;
      }
      const track = new HostMediaStreamTrack(this.engine, "", {
        ...(section.trackId ? { id: section.trackId } : {}),
        label: "audio",
      });
      this.transceivers.push(
        new HostRtpTransceiver(
          section.mid,
          new HostRtpSender(this, null),
          new HostRtpReceiver(track),
          direction,
        ),
      );
    }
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
    const mid = e.mid ?? null;
    const audio = (t: HostRtpTransceiver) =>
      t.receiver.track.kind === "audio" && t.direction !== "stopped";
    // The section the stream came on; or, on a connection that offered, the
    // first receive-only place laid out before the answer named its section.
    let transceiver =
      (mid !== null
        ? this.transceivers.find((t) => t.mid === mid && audio(t))
        : undefined) ??
      this.transceivers.find(
        (t) => t.mid === null && !t.sender.track && audio(t),
      );
    if (!transceiver) {
      transceiver = new HostRtpTransceiver(
        mid,
        new HostRtpSender(this, null),
        new HostRtpReceiver(
          new HostMediaStreamTrack(this.engine, "", {
            id: e.trackId || e.track,
            label: "audio",
          }),
        ),
        "recvonly",
      );
      this.transceivers.push(transceiver);
    }
    if (transceiver.mid === null) transceiver.mid = mid;
    const track = transceiver.receiver.receive(
      e.track ?? "",
      () =>
        new HostMediaStreamTrack(this.engine, e.track ?? "", {
          id: e.trackId || e.track,
          label: "audio",
        }),
    );
    const stream = new HostMediaStream([track], e.streamId || undefined);
    this.fire(
      eventWith("track", {
        track,
        streams: [stream],
        receiver: transceiver.receiver,
        transceiver,
      }),
    );
  }
}
