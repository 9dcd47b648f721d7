/**
 * Tracks, streams and devices over the host's media engine: a microphone the
 * engine captures, a track it receives, and `navigator.mediaDevices` for
 * audio.
 */
import { type Engine, newId, notSupported, Target } from "./hostEngine";

export class HostMediaStreamTrack extends Target {
  readonly kind: "audio" | "video" = "audio";
  readonly id: string;
  readonly label: string;
  readonly muted = false;
  contentHint = "";
  readyState: "live" | "ended" = "live";
  private isOn = true;
  private switching: Promise<unknown> = Promise.resolve();
  private gain: number | null = null;
  private boundId = "";

  constructor(
    private readonly engine: Engine,
    /**
     * What the engine calls it: a microphone ("mic…"), a received track
     * ("rx…"), or "" for a receiver's track whose sound has not come yet.
     */
    engineId: string,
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
    if (engineId) this.bind(engineId);
  }

  /** What the engine calls it; "" while nothing is bound to it. */
  get engineId(): string {
    return this.boundId;
  }

  /**
   * Binds a receiver's track to the stream the engine receives for it, once
   * that stream's first packets arrive. A gain set before then is applied.
   */
  bind(engineId: string): void {
    if (this.boundId || !engineId) return;
    this.boundId = engineId;
    this.engine.on(engineId, (e) => {
      if (e.type === "trackended") this.end();
    });
    if (this.gain !== null) void this.setGain(this.gain).catch(() => {});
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
    this.gain = gain;
    if (!this.boundId) return Promise.resolve();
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
    if (!this.boundId) return -127;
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

/** How often the device list is read while a page listens for its changes. */
export const DEVICE_WATCH_MS = 2000;

/** Audio capture and the audio devices, through the engine. */
export class HostMediaDevices extends Target {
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
