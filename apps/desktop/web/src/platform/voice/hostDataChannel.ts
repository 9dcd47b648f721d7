/** `RTCDataChannel` over the host's media engine: text and bytes both ways. */
import { type Engine, eventWith, type EngineEvent, Target } from "./hostEngine";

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
