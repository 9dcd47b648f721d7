/**
 * The overlay window's own device connection to the bridge: pairs once as a
 * device of kind "overlay", then authenticates, follows the bridge state and
 * presses actions from its deck. It never gives up until revoked.
 */
import type { TimerId } from "../env";
import type { Timers } from "../server/envelope";
import {
  type ActionDescriptor,
  type ActionsSnapshot,
  BRIDGE_PROTOCOL,
  type BridgeContext,
} from "./records";
import { isObject } from "../records";
import { failureText } from "../errorText";

export type OverlayClientState =
  "idle" | "connecting" | "pairing" | "live" | "error" | "revoked";

/** The part of a WebSocket the client uses. */
export interface BridgeSocket {
  send(text: string): void;
  close(): void;
  onopen: (() => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: (() => void) | null;
  onerror: (() => void) | null;
}

export type BridgeSocketFactory = (endpoint: string) => BridgeSocket;

export interface Outcome {
  actionId: string;
  /** The action as it was pressed: done, it often leaves the deck. */
  action?: ActionDescriptor;
  ok: boolean;
  message: string;
}

interface BridgeFailure {
  code: number;
  message: string;
  kind?: string;
}

export const BACKOFF_MS = [500, 1000, 2000, 5000];
export const CLOSED_TEXT = "the bridge closed the connection";
export const REFUSED_TEXT = "the bridge refused the connection";
export const NO_LONGER_PAIRED = "this overlay is no longer paired";
export const REVOKED_TEXT = "this overlay was revoked from Connected Devices";
export const NOT_CONNECTED = "not connected";
const PRESS_FAILED = "the action could not be performed";

type Obj = Record<string, unknown>;

export interface OverlayClientOptions {
  socketFactory?: BridgeSocketFactory;
  onChange?: () => void;
  label?: string;
  backoff?: number[];
  timers?: Timers;
  now?: () => number;
}

export class OverlayBridgeClient {
  state: OverlayClientState = "idle";
  context: BridgeContext | null = null;
  actions: ActionsSnapshot | null = null;
  seq = 0;
  error = "";
  lastOutcome: Outcome | null = null;
  pressing = "";

  private socket: BridgeSocket | null = null;
  private endpoint = "";
  private code = "";
  private deviceId = "";
  private credential = "";
  private nextId = 1;
  private pending = new Map<
    string,
    { resolve(v: unknown): void; reject(e: BridgeFailure): void }
  >();
  private attempt = 0;
  private stopped = false;
  private retryTimer: TimerId | null = null;
  private readonly factory: BridgeSocketFactory;
  private readonly onChange: () => void;
  private readonly label: string;
  private readonly backoff: number[];
  private readonly timers: Timers;
  private readonly now: () => number;

  constructor(options: OverlayClientOptions = {}) {
    this.factory =
      options.socketFactory ??
      ((endpoint) => new WebSocket(endpoint) as unknown as BridgeSocket);
    this.onChange = options.onChange ?? (() => {});
    this.label = options.label ?? "This computer's overlay";
    this.backoff = options.backoff ?? BACKOFF_MS;
    this.timers =
      options.timers ??
      ({
        setTimeout: (fn, ms) => setTimeout(fn, ms),
        clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
      } as Timers);
    this.now = options.now ?? (() => Date.now());
  }

  get live(): boolean {
    return this.state === "live";
  }

  /** The actions offered to the overlay's deck. */
  get deck(): ActionDescriptor[] {
    return this.actions?.actions ?? [];
  }

  private set(patch: Partial<OverlayBridgeClient>): void {
    Object.assign(this, patch);
    this.onChange();
  }

  connect(endpoint: string, code: string): void {
    this.stopped = false;
    this.endpoint = endpoint;
    this.code = code;
    this.open();
  }

  private open(): void {
    if (this.stopped) return;
    this.set({ state: "connecting" });
    let socket: BridgeSocket;
    try {
      socket = this.factory(this.endpoint);
    } catch (e) {
      this.retry(failureText(e));
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket === socket) void this.handshake();
    };
    socket.onmessage = (event) => {
      if (this.socket === socket && typeof event.data === "string")
        this.onFrame(event.data);
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      if (this.state !== "revoked" && !this.stopped) this.retry(CLOSED_TEXT);
    };
    socket.onerror = () => {};
  }

  private retry(reason: string): void {
    this.socket = null;
    this.pending.clear();
    if (this.stopped || this.state === "revoked") return;
    this.set({ state: "error", error: reason });
    const delay =
      this.backoff[Math.min(this.attempt, this.backoff.length - 1)] ?? 5000;
    this.attempt += 1;
    this.retryTimer = this.timers.setTimeout(() => {
      this.retryTimer = null;
      this.open();
    }, delay);
  }

  private request(method: string, params: Obj): Promise<unknown> {
    const socket = this.socket;
    if (!socket) return Promise.reject({ code: 0, message: NOT_CONNECTED });
    const id = String(this.nextId++);
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      socket.send(
        JSON.stringify({ v: 1, kind: "req", id, payload: { method, params } }),
      );
    });
  }

  private onFrame(text: string): void {
    let frame: unknown;
    try {
      frame = JSON.parse(text);
    } catch {
      return;
    }
    if (!isObject(frame)) return;
    const payload = isObject(frame.payload) ? frame.payload : {};
    if (frame.kind === "res" && typeof frame.id === "string") {
      const waiting = this.pending.get(frame.id);
      if (!waiting) return;
      this.pending.delete(frame.id);
      if (isObject(payload.error)) {
        const e = payload.error;
        waiting.reject({
          code: typeof e.code === "number" ? e.code : 0,
          message: typeof e.message === "string" ? e.message : "",
          kind: typeof e.kind === "string" ? e.kind : undefined,
        });
      } else waiting.resolve(payload.result);
    } else if (frame.kind === "event" && isObject(payload.delta)) {
      this.onDelta(payload.delta);
    }
  }

  private async handshake(): Promise<void> {
    try {
      await this.request("bridge.hello", { protocol: BRIDGE_PROTOCOL });
      if (!this.deviceId) {
        this.set({ state: "pairing" });
        const paired = (await this.request("bridge.pair", {
          code: this.code,
          label: this.label,
          deviceKind: "overlay",
        })) as Obj | null;
        const device = isObject(paired?.device) ? paired.device : {};
        this.deviceId = String(device.deviceId ?? "");
        this.credential = String(paired?.credential ?? "");
      }
      await this.request("bridge.auth", {
        deviceId: this.deviceId,
        credential: this.credential,
      });
      await this.subscribe();
      this.attempt = 0;
    } catch (e) {
      const failure = e as Partial<BridgeFailure>;
      if (failure.code === 401 || failure.code === 403) {
        this.stopped = true;
        this.socket?.close();
        this.socket = null;
        this.set({
          state: "revoked",
          error: failure.message || NO_LONGER_PAIRED,
        });
      } else {
        this.retry(failure.message || REFUSED_TEXT);
      }
    }
  }

  private async subscribe(): Promise<void> {
    const result = (await this.request("bridge.subscribe", {})) as Obj | null;
    this.set({
      state: "live",
      seq: typeof result?.seq === "number" ? result.seq : 0,
      context: isObject(result?.context)
        ? (result.context as BridgeContext)
        : null,
      actions: isObject(result?.actions)
        ? (result.actions as unknown as ActionsSnapshot)
        : null,
    });
  }

  private onDelta(delta: Obj): void {
    if (delta.revoked === true) {
      this.stopped = true;
      const socket = this.socket;
      this.socket = null;
      this.pending.clear();
      socket?.close();
      this.set({ state: "revoked", error: REVOKED_TEXT });
      return;
    }
    const seq = typeof delta.seq === "number" ? delta.seq : 0;
    if (seq > this.seq + 1 && this.seq !== 0) {
      this.subscribe().catch(() => {});
      return;
    }
    const patch: Partial<OverlayBridgeClient> = { seq };
    if (isObject(delta.context)) patch.context = delta.context as BridgeContext;
    if (isObject(delta.actions))
      patch.actions = delta.actions as unknown as ActionsSnapshot;
    this.set(patch);
  }

  async press(action: ActionDescriptor): Promise<void> {
    if (!this.live) return;
    this.set({ pressing: action.id });
    try {
      const result = (await this.request("bridge.action", {
        actionId: action.id,
        seq: this.seq,
        expectedRevision: action.expectedRevision,
        idempotencyKey: `overlay-${action.id}-${this.seq}-${this.now()}`,
      })) as Obj | null;
      this.lastOutcome = {
        actionId: action.id,
        action,
        ok: true,
        message:
          typeof result?.outcome === "string" ? result.outcome : "performed",
      };
    } catch (e) {
      const failure = e as Partial<BridgeFailure>;
      this.lastOutcome = {
        actionId: action.id,
        action,
        ok: false,
        message: failure.message || PRESS_FAILED,
      };
      if (failure.code === 409) this.subscribe().catch(() => {});
    } finally {
      this.set({ pressing: "" });
    }
  }

  disconnect(): void {
    this.stopped = true;
    if (this.retryTimer !== null) this.timers.clearTimeout(this.retryTimer);
    this.retryTimer = null;
    this.pending.clear();
    const socket = this.socket;
    this.socket = null;
    socket?.close();
    this.set({ state: "idle" });
  }
}
