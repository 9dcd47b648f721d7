/**
 * One WebSocket session with a community server: hello and welcome, the
 * heartbeat watchdog, pings, requests matched to answers by id, stream
 * cursors for resume, and reconnecting with randomised exponential backoff.
 */
import type { TimerId } from "../env";
import { isObject } from "../records";

export type EnvelopeKind =
  | "req"
  | "res"
  | "event"
  | "ack"
  | "ping"
  | "pong"
  | "hello"
  | "welcome"
  | "error";

const KINDS = new Set<string>([
  "req",
  "res",
  "event",
  "ack",
  "ping",
  "pong",
  "hello",
  "welcome",
  "error",
]);

export interface Envelope {
  v: number;
  kind: EnvelopeKind;
  id: string | null;
  stream: string | null;
  seq: number | null;
  payload: unknown;
}

export const FATAL_CODES = [
  "unsupportedVersion",
  "authFailed",
  "sessionExpired",
];
export const PROTOCOL_VERSIONS = [1];
export const CLIENT_CAPS = ["presence", "typing", "receipts", "resume"];

export const NOT_CONNECTED = "ws-client: not connected";
export const CLOSED = "ws-client: closed";
export const CONNECTION_LOST = "ws-client: connection lost";
export const CREDENTIALS_CHANGED = "ws-client: credentials changed";
export const CHALLENGE_WITH_CREDENTIAL =
  "a hello that asks who the server is must not also carry a credential: the answer has not been checked yet";

/** A received text as a frame, or null when it is not one the pages read. */
export function parseEnvelope(text: string): Envelope | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(value) || typeof value.v !== "number") return null;
  if (typeof value.kind !== "string" || !KINDS.has(value.kind)) return null;
  return {
    v: value.v,
    kind: value.kind as EnvelopeKind,
    id: typeof value.id === "string" ? value.id : null,
    stream: typeof value.stream === "string" ? value.stream : null,
    seq: typeof value.seq === "number" ? value.seq : null,
    payload: value.payload ?? null,
  };
}

export function writeEnvelope(
  kind: EnvelopeKind,
  fields: Partial<Omit<Envelope, "v" | "kind">> = {},
): string {
  return JSON.stringify({
    v: 1,
    kind,
    id: fields.id ?? null,
    stream: fields.stream ?? null,
    seq: fields.seq ?? null,
    payload: fields.payload ?? null,
  });
}

// One counter per page, shared by every client of the window.
let requestCounter = 0;

/** "cid_" + time in base 36 + "_" + a page-wide counter in base 36. */
export function newRequestId(now: number): string {
  requestCounter = (requestCounter + 1) >>> 0;
  return `cid_${now.toString(36)}_${requestCounter.toString(36)}`;
}

/** What a socket factory hands back: the client sets the handlers. */
export interface SocketFacade {
  send(text: string): void;
  close(): void;
  onopen: (() => void) | null;
  onmessage: ((text: string) => void) | null;
  onclose: (() => void) | null;
  onerror: ((error: unknown) => void) | null;
}

export type SocketFactory = () => SocketFacade;

export interface Timers {
  setTimeout(fn: () => void, ms: number): TimerId;
  clearTimeout(id: TimerId): void;
}

export type ClientState =
  "idle" | "connecting" | "reconnecting" | "open" | "closed";

export interface HelloClient {
  name: string;
  version: string;
  platform: string;
}

export interface HelloPayload {
  protocolVersions: number[];
  clientCaps: string[];
  auth: string | null;
  resume: ResumeState | null;
  client: HelloClient;
  identityChallenge: string | null;
}

export interface ResumeState {
  session: string;
  cursors: { stream: string; seq: number }[];
}

/** Builds a hello; one that asks the server to prove itself never carries a credential. */
export function helloPayload(payload: HelloPayload): HelloPayload {
  if (payload.identityChallenge !== null && payload.auth !== null)
    throw new Error(CHALLENGE_WITH_CREDENTIAL);
  return payload;
}

export interface EnvelopeClientOptions {
  factory: SocketFactory;
  client: HelloClient;
  caps: string[];
  auth: string | null;
  timers: Timers;
  now: () => number;
  random: () => number;
  backoff?: { baseMs: number; capMs: number };
  onEvent?: (frame: Envelope) => void;
  onStateChange?: (state: ClientState, previous: ClientState) => void;
  onFatal?: (code: string) => void;
}

interface Waiting {
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

export class EnvelopeClient {
  state: ClientState = "idle";
  attempt = 0;
  negotiatedCaps: string[] = [];
  session: { id: string; [key: string]: unknown } | null = null;
  private intentional = false;
  private auth: string | null;
  private socket: SocketFacade | null = null;
  private readonly cursors = new Map<string, number>();
  private readonly pending = new Map<string, Waiting>();
  private watchdog: TimerId | null = null;
  private watchdogMs: number | null = null;
  private reconnectTimer: TimerId | null = null;
  private welcomed = false;

  constructor(private readonly options: EnvelopeClientOptions) {
    this.auth = options.auth;
  }

  private setState(next: ClientState): void {
    const previous = this.state;
    if (previous === next) return;
    this.state = next;
    this.options.onStateChange?.(next, previous);
  }

  connect(): void {
    if (this.state === "connecting" || this.state === "open") return;
    this.intentional = false;
    this.stopReconnect();
    this.setState(this.attempt === 0 ? "connecting" : "reconnecting");
    this.dropSocket();
    const socket = this.options.factory();
    this.socket = socket;
    const current = () => this.socket === socket;
    socket.onopen = () => {
      if (current()) this.sendHello(socket);
    };
    socket.onmessage = (text) => {
      if (current()) this.receive(text);
    };
    // Errors are always followed by a close, which is what counts.
    socket.onerror = () => {};
    socket.onclose = () => {
      if (current()) this.lost();
    };
  }

  request(method: string, params: unknown): Promise<unknown> {
    const socket = this.socket;
    if (this.state !== "open" || !socket)
      return Promise.reject(new Error(NOT_CONNECTED));
    const id = newRequestId(this.options.now());
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      socket.send(writeEnvelope("req", { id, payload: { method, params } }));
    });
  }

  close(): void {
    this.intentional = true;
    this.stopTimers();
    this.rejectAll(CLOSED);
    this.dropSocket();
    this.setState("closed");
  }

  setAuth(token: string | null): void {
    const changed = token !== this.auth;
    this.auth = token;
    if (!changed || !this.socket) return;
    this.dropSocket();
    this.rejectAll(CREDENTIALS_CHANGED);
    this.stopTimers();
    this.attempt = 0;
    this.setState("idle");
  }

  updateCursor(stream: string, seq: number): void {
    this.cursors.set(stream, seq);
  }

  resumeState(): ResumeState | null {
    if (this.cursors.size === 0 || !this.welcomed || !this.session) return null;
    return {
      session: this.session.id,
      cursors: [...this.cursors].map(([stream, seq]) => ({ stream, seq })),
    };
  }

  private sendHello(socket: SocketFacade): void {
    const payload = helloPayload({
      protocolVersions: PROTOCOL_VERSIONS,
      clientCaps: this.options.caps,
      auth: this.auth,
      resume: this.resumeState(),
      client: this.options.client,
      identityChallenge: null,
    });
    socket.send(
      writeEnvelope("hello", { id: newRequestId(this.options.now()), payload }),
    );
  }

  private receive(text: string): void {
    const frame = parseEnvelope(text);
    if (!frame) return;
    if (this.watchdogMs !== null) this.armWatchdog(this.watchdogMs);
    const payload = isObject(frame.payload) ? frame.payload : {};
    switch (frame.kind) {
      case "welcome":
        return this.welcome(payload);
      case "ping":
        this.socket?.send(writeEnvelope("pong", { id: frame.id }));
        return;
      case "res": {
        const waiting =
          frame.id === null ? undefined : this.pending.get(frame.id);
        if (!waiting || frame.id === null) return;
        this.pending.delete(frame.id);
        if (payload.error !== undefined && payload.error !== null)
          waiting.reject(payload.error);
        else waiting.resolve(payload.result ?? null);
        return;
      }
      case "event":
        if (frame.stream !== null && frame.seq !== null)
          this.cursors.set(frame.stream, frame.seq);
        this.options.onEvent?.(frame);
        return;
      case "error":
        if (
          typeof payload.close === "string" &&
          FATAL_CODES.includes(payload.close)
        )
          this.fatal(payload.close);
        return;
      default:
        return;
    }
  }

  private welcome(payload: Record<string, unknown>): void {
    if (
      typeof payload.protocolVersion !== "number" ||
      !PROTOCOL_VERSIONS.includes(payload.protocolVersion)
    )
      return this.fatal("unsupportedVersion");
    this.session = isObject(payload.session)
      ? (payload.session as { id: string })
      : null;
    this.welcomed = true;
    const serverCaps = Array.isArray(payload.serverCaps)
      ? payload.serverCaps
      : [];
    this.negotiatedCaps = this.options.caps.filter(
      (c, i, all) => serverCaps.includes(c) && all.indexOf(c) === i,
    );
    this.attempt = 0;
    this.setState("open");
    const heartbeat = isObject(payload.heartbeat) ? payload.heartbeat : {};
    if (typeof heartbeat.timeoutMs === "number" && heartbeat.timeoutMs > 0)
      this.armWatchdog(heartbeat.timeoutMs);
  }

  private armWatchdog(ms: number): void {
    this.watchdogMs = ms;
    if (this.watchdog !== null) this.options.timers.clearTimeout(this.watchdog);
    this.watchdog = this.options.timers.setTimeout(() => {
      this.watchdog = null;
      // Silence means the link is gone: a close event may come much later.
      this.dropSocket();
      this.lost();
    }, ms);
  }

  private lost(): void {
    if (this.intentional || this.state === "closed") return;
    this.socket = null;
    this.stopWatchdog();
    this.rejectAll(CONNECTION_LOST);
    this.setState("reconnecting");
    const { baseMs, capMs } = this.options.backoff ?? {
      baseMs: 500,
      capMs: 30000,
    };
    const wait = Math.floor(
      this.options.random() * Math.min(capMs, baseMs * 2 ** this.attempt),
    );
    this.stopReconnect();
    this.reconnectTimer = this.options.timers.setTimeout(() => {
      this.reconnectTimer = null;
      this.attempt += 1;
      this.connect();
    }, wait);
  }

  private fatal(code: string): void {
    this.intentional = true;
    this.stopTimers();
    this.rejectAll(`ws-client: fatal ${code}`);
    this.dropSocket();
    this.setState("closed");
    this.options.onFatal?.(code);
  }

  private dropSocket(): void {
    const socket = this.socket;
    this.socket = null;
    if (!socket) return;
    socket.onopen = socket.onmessage = socket.onclose = socket.onerror = null;
    try {
      socket.close();
    } catch {
      /* already gone */
    }
  }

  private rejectAll(text: string): void {
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const w of waiting) w.reject(new Error(text));
  }

  private stopWatchdog(): void {
    if (this.watchdog !== null) this.options.timers.clearTimeout(this.watchdog);
    this.watchdog = null;
  }

  private stopReconnect(): void {
    if (this.reconnectTimer !== null)
      this.options.timers.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private stopTimers(): void {
    this.stopWatchdog();
    this.stopReconnect();
  }
}
