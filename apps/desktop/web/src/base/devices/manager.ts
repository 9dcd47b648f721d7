/**
 * The main window's side of the device bridge: starts it, keeps its status,
 * issues pairing codes, revokes and pauses devices, hands it the operations
 * snapshot whenever that or the link changes, and performs each device press
 * on the community server, answering its ticket once.
 */
import { failureText } from "../errorText";
import type { CommandInvoke, NoArgs } from "../hostPort";
import { AreaStore, type RequestHooks, type TimerId } from "../server/domain";
import { GUARDED_METHODS, type OpsSnapshot } from "../server/clients";
import {
  type ActionDescriptor,
  type BridgeStatus,
  type PairingTicket,
  emptyStatus,
  readStatus,
  readTicket,
} from "./records";

/** The host's bridge commands, each with what the manager passes and reads. */
export interface BridgeCommands {
  bridge_start: { args: { port?: number | null }; result: string };
  bridge_status: { args: NoArgs; result: unknown };
  bridge_publish_state: {
    args: { snapshot: OpsSnapshot; viewerId: string; link: string };
    result: null;
  };
  bridge_pairing_code: { args: { scopes: string[] }; result: unknown };
  bridge_revoke: { args: { deviceId: string }; result: boolean };
  bridge_pause: {
    args: { deviceId: string; paused: boolean };
    result: boolean;
  };
  bridge_action_result: {
    args: {
      ticket: string;
      ok: boolean;
      message: string;
      code?: number | null;
      kind?: string | null;
    };
    result: null;
  };
}

/** The host's command and event services, as far as the bridge needs them. */
export interface BridgeHost {
  invoke: CommandInvoke<BridgeCommands>;
  listen(
    event: string,
    handler: (payload: unknown) => void,
  ): (() => void) | Promise<() => void>;
}

/** What an activity line is about, for the screen to say in words. */
export type ActivityWhat =
  | { kind: "code" | "overlay"; scopes: string[] }
  | { kind: "revoked" | "paused" | "resumed"; deviceId: string }
  | {
      kind: "press";
      source: string;
      action: ActionDescriptor | null;
      failure: string | null;
    };

export interface ActivityEntry {
  at: string;
  /** The line as the log keeps it, ids and all. */
  text: string;
  what: ActivityWhat;
}

/**
 * The server calls the native action catalogue can put on an action. A press
 * event naming anything else did not come from the catalogue and is refused.
 */
export const CATALOGUE_METHODS: ReadonlySet<string> = new Set([
  "ops.order.receipt",
  "ops.request.setStatus",
  "ops.participation.set",
  "ops.logistics.transfer.setStatus",
  "ops.mission.setStatus",
  "ops.mission.setProgress",
  "ops.request.create",
]);

export const PRESS_NO_ACTION = "the press carried no action to perform";
export const PRESS_NOT_OFFERED =
  "the press asked for a change the action catalogue does not offer";
export const PRESS_FAILED = "the action could not be performed";
export const OFFLINE_PRESS = "offline — change not sent";
export const NEEDS_DESKTOP = "the bridge needs the desktop app";

const ACTIVITY_LIMIT = 50;
const ANSWERED_LIMIT = 200;
const SOURCES = new Set(["app", "overlay", "command", "adapter", "manual"]);

/** The source a request created by a press is filed under. */
export function requestSource(source: string): string {
  if (SOURCES.has(source)) return source;
  if (source === "bridge:overlay") return "overlay";
  return "adapter";
}

/** The parameters of a press: the action's own, its revision when guarded, the key, the source. */
export function pressParams(
  action: ActionDescriptor,
  idempotencyKey: string,
  source: string,
): Record<string, unknown> {
  const method = action.rpc?.method ?? "";
  const params: Record<string, unknown> = { ...(action.rpc?.params ?? {}) };
  if (GUARDED_METHODS.has(method))
    params.expectedRevision = action.expectedRevision;
  params.idempotencyKey = idempotencyKey;
  if (method === "ops.request.create") params.source = requestSource(source);
  return params;
}

function uuidHex(random: () => number): string {
  let out = "";
  for (let i = 0; i < 32; i++) out += Math.floor(random() * 16).toString(16);
  return out;
}

/**
 * The least time between two whole publishes caused by operations events: a
 * publish costs the host far more than an event, so a burst of events goes
 * out as a few snapshots a second, the newest always last.
 */
export const PUBLISH_GAP_MS = 250;

export class BridgeManager extends AreaStore {
  status: BridgeStatus = emptyStatus();
  offer: PairingTicket | null = null;
  error: string | null = null;
  /** The host's refusal of the last snapshot, until one is taken again. */
  publishRefusal: string | null = null;
  probed = false;
  recent: ActivityEntry[] = [];

  private host: BridgeHost | null | undefined;
  private unlisten: (() => void) | null = null;
  private subscribing = false;
  private generation = 0;
  private pressSeq = 0;
  private readonly pressNonce: string;
  private publishedSeq = -1;
  private lastLink = "";
  private readonly answered = new Set<string>();
  private publishTimer: TimerId | null = null;
  private lastPublishAt = -Infinity;
  private publishing = false;
  private publishWanted = false;

  constructor(
    hooks: RequestHooks,
    private readonly hostOf: () => BridgeHost | null = () => null,
  ) {
    super(hooks);
    this.pressNonce = uuidHex(hooks.random);
  }

  /** The bridge runs and presses reach this manager. */
  get dispatchable(): boolean {
    return this.status.running && this.unlisten !== null;
  }

  private getHost(): BridgeHost | null {
    if (this.host === undefined) this.host = this.hostOf();
    return this.host;
  }

  private note(text: string, what: ActivityWhat): void {
    const at = new Date(this.hooks.now()).toISOString();
    this.recent = [{ at, text, what }, ...this.recent].slice(0, ACTIVITY_LIMIT);
  }

  private async listenForPresses(generation: number): Promise<void> {
    const host = this.getHost();
    if (!host || this.unlisten || this.subscribing) return;
    if (generation !== this.generation) return;
    this.subscribing = true;
    try {
      const stop = await host.listen("bridge://action", (payload) => {
        void this.onPress(payload);
      });
      if (generation !== this.generation || this.unlisten) stop();
      else this.unlisten = stop;
    } catch (e) {
      this.error = `presses cannot be received: ${failureText(e)}`;
    } finally {
      this.subscribing = false;
    }
  }

  async start(): Promise<BridgeStatus> {
    const generation = this.generation;
    const host = this.getHost();
    this.probed = true;
    if (!host) {
      this.status = emptyStatus();
      this.hooks.emit();
      return this.status;
    }
    await this.listenForPresses(generation);
    try {
      await host.invoke("bridge_start", {});
      if (this.unlisten) this.error = null;
    } catch (e) {
      this.error = failureText(e);
    }
    await this.refresh();
    await this.publishCurrent();
    return this.status;
  }

  async refresh(): Promise<BridgeStatus> {
    const host = this.getHost();
    if (!host) return this.status;
    const generation = this.generation;
    try {
      this.status = readStatus(await host.invoke("bridge_status", {}));
    } catch (e) {
      this.error = failureText(e);
    }
    if (this.status.running) {
      await this.listenForPresses(generation);
      await this.publishCurrent();
    }
    this.hooks.emit();
    return this.status;
  }

  async publish(
    snapshot: unknown,
    viewerId: string,
    link: "online" | "offline",
  ): Promise<void> {
    const host = this.getHost();
    if (!host || !this.dispatchable) return;
    const seq =
      typeof snapshot === "object" && snapshot !== null
        ? (snapshot as { seq?: unknown }).seq
        : undefined;
    const seqNumber = typeof seq === "number" ? seq : -1;
    if (seqNumber === this.publishedSeq && link === this.lastLink) return;
    this.publishedSeq = seqNumber;
    this.lastLink = link;
    try {
      // The host reads the snapshot with its own reader and refuses one it
      // cannot read; the refusal is shown like any other.
      await host.invoke("bridge_publish_state", {
        snapshot: snapshot as OpsSnapshot,
        viewerId,
        link,
      });
      if (this.publishRefusal !== null) {
        this.publishRefusal = null;
        this.hooks.emit();
      }
    } catch (e) {
      this.error = failureText(e);
      this.publishRefusal = this.error;
      this.hooks.emit();
    }
  }

  publishCurrent(): Promise<void> {
    const { snapshot, viewerId, link } = this.hooks.current();
    return this.publish(snapshot, viewerId, link);
  }

  /**
   * The snapshot changed: it goes out now when the last publish is at least
   * `PUBLISH_GAP_MS` old, else once when the gap is over; never two at once.
   */
  publishSoon(): void {
    this.publishWanted = true;
    if (this.publishTimer !== null || this.publishing) return;
    const wait = this.lastPublishAt + PUBLISH_GAP_MS - this.hooks.now();
    if (wait <= 0) {
      void this.publishWantedNow();
      return;
    }
    this.publishTimer = this.hooks.timers.setTimeout(() => {
      this.publishTimer = null;
      void this.publishWantedNow();
    }, wait);
  }

  private async publishWantedNow(): Promise<void> {
    if (!this.publishWanted) return;
    this.publishWanted = false;
    this.publishing = true;
    this.lastPublishAt = this.hooks.now();
    try {
      await this.publishCurrent();
    } finally {
      this.publishing = false;
      if (this.publishWanted) this.publishSoon();
    }
  }

  private cancelPublishSoon(): void {
    if (this.publishTimer !== null)
      this.hooks.timers.clearTimeout(this.publishTimer);
    this.publishTimer = null;
    this.publishWanted = false;
  }

  async issueCode(scopes: string[]): Promise<PairingTicket | null> {
    const host = this.getHost();
    if (!host) return null;
    try {
      this.offer = readTicket(
        await host.invoke("bridge_pairing_code", { scopes }),
      );
      this.error = null;
      this.note(`pairing code issued · ${scopes.join(", ")}`, {
        kind: "code",
        scopes,
      });
    } catch (e) {
      this.offer = null;
      this.error = failureText(e);
    }
    this.hooks.emit();
    return this.offer;
  }

  /** A code for this computer's own overlay; the screen's offer stays as it is. */
  async issueOverlayCode(scopes: string[]): Promise<PairingTicket> {
    const host = this.getHost();
    if (!host) throw new Error(NEEDS_DESKTOP);
    try {
      const ticket = readTicket(
        await host.invoke("bridge_pairing_code", { scopes }),
      );
      if (!ticket) throw new Error("the bridge gave no pairing code");
      this.error = null;
      this.note(`overlay paired · ${scopes.join(", ")}`, {
        kind: "overlay",
        scopes,
      });
      return ticket;
    } catch (e) {
      this.error = failureText(e);
      throw e;
    } finally {
      this.hooks.emit();
    }
  }

  clearOffer(): void {
    this.offer = null;
    this.hooks.emit();
  }

  async revoke(deviceId: string): Promise<void> {
    const host = this.getHost();
    if (!host) return;
    try {
      await host.invoke("bridge_revoke", { deviceId });
      this.note(`revoked ${deviceId}`, { kind: "revoked", deviceId });
    } catch (e) {
      this.error = failureText(e);
    }
    await this.refresh();
  }

  async setPaused(deviceId: string, paused: boolean): Promise<void> {
    const host = this.getHost();
    if (!host) return;
    try {
      await host.invoke("bridge_pause", { deviceId, paused });
      this.note(`${paused ? "paused" : "resumed"} ${deviceId}`, {
        kind: paused ? "paused" : "resumed",
        deviceId,
      });
    } catch (e) {
      this.error = failureText(e);
    }
    await this.refresh();
  }

  /** Performs one device press on the community server and answers its ticket. */
  async onPress(payload: unknown): Promise<void> {
    const host = this.getHost();
    if (!host || typeof payload !== "object" || payload === null) return;
    const p = payload as {
      ticket?: unknown;
      action?: unknown;
      source?: unknown;
    };
    if (typeof p.ticket !== "string" || p.ticket === "") return;
    const ticket = p.ticket;
    const source =
      typeof p.source === "string" && p.source ? p.source : "bridge";
    const action =
      typeof p.action === "object" && p.action !== null
        ? (p.action as ActionDescriptor)
        : null;
    const actionId = action && typeof action.id === "string" ? action.id : "";
    const method = action?.rpc?.method;

    let ok = false;
    let message = "";
    let code: number | null = null;
    let kind: string | null = null;
    if (!action || typeof method !== "string" || method === "") {
      message = PRESS_NO_ACTION;
      code = 400;
    } else if (!CATALOGUE_METHODS.has(method)) {
      message = PRESS_NOT_OFFERED;
      code = 403;
    } else if (!this.hooks.isOnline()) {
      message = OFFLINE_PRESS;
    } else {
      this.pressSeq += 1;
      const key = `${actionId}@${action.expectedRevision}#bridge-${this.pressNonce}.${this.pressSeq}`;
      try {
        await this.hooks.request(method, pressParams(action, key, source));
        ok = true;
      } catch (e) {
        const err =
          typeof e === "object" && e !== null
            ? (e as { code?: unknown; message?: unknown; kind?: unknown })
            : {};
        message =
          typeof err.message === "string" && err.message
            ? err.message
            : PRESS_FAILED;
        code = typeof err.code === "number" ? err.code : null;
        kind = typeof err.kind === "string" ? err.kind : null;
      }
    }
    const shown = actionId || "unknown action";
    this.note(
      ok ? `${source} → ${shown}` : `${source} → ${shown} failed: ${message}`,
      { kind: "press", source, action, failure: ok ? null : message },
    );
    if (!this.answered.has(ticket)) {
      this.answered.add(ticket);
      if (this.answered.size > ANSWERED_LIMIT) {
        const oldest = this.answered.values().next().value;
        if (oldest !== undefined) this.answered.delete(oldest);
      }
      try {
        await host.invoke("bridge_action_result", {
          ticket,
          ok,
          message: ok ? "" : message,
          code,
          kind,
        });
      } catch {
        // The bridge gave up on the ticket already; nothing to tell.
      }
    }
    this.hooks.emit();
  }

  /** The connection was reset or signed out: the next publish goes out whole. */
  reset(): void {
    this.offer = null;
    this.error = null;
    this.publishRefusal = null;
    this.publishedSeq = -1;
    this.cancelPublishSoon();
  }

  /** The connection is replaced: presses stop reaching this manager. */
  override dispose(): void {
    super.dispose();
    this.cancelPublishSoon();
    this.generation += 1;
    this.unlisten?.();
    this.unlisten = null;
    this.answered.clear();
  }
}
