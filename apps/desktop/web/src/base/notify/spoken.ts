/**
 * Formal orders addressed to the user, read aloud by a local voice: a small
 * queue that never speaks over the user's own microphone.
 */
import { Signal } from "../store";

export interface SpeechVoice {
  uri: string;
  name: string;
  lang: string;
}
export interface SpeechOptions {
  voiceUri: string;
  rate: number;
  volume: number;
}
export interface SpeechEngine {
  voices(): SpeechVoice[];
  /** Tells when the platform's list of voices changes (they load late). */
  onVoicesChanged?(listener: () => void): () => void;
  speak(text: string, options: SpeechOptions, onEnd: () => void): void;
  cancel(): void;
}

export interface SpeechGate {
  allowed(): boolean;
  micLive(): boolean;
  stillValid(orderId: string): boolean;
  options(): SpeechOptions;
}

export interface Timers {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface SpokenOrder {
  id: string;
  revision: number;
  text: string;
  priority: string;
  status: string;
  issuerId: string;
  receipts: { userId: string; state: string }[];
}

export interface QueueEntry {
  key: string;
  orderId: string;
  text: string;
  urgent: boolean;
  queuedAt: number;
  auto: boolean;
}

export const MAX_QUEUE = 10;
export const EXPIRE_MS = 30_000;
export const WATCH_MS = 100;
export const RETRY_MS = 500;
export const MIC_HOLD_MS = 1000;

/** Whether an order is addressed to the user and still waits for the user's receipt. */
export function isForUser(order: SpokenOrder, ownId: string): boolean {
  return (
    ownId !== "" &&
    order.issuerId !== ownId &&
    order.status === "issued" &&
    order.receipts.some(
      (r) =>
        r.userId === ownId &&
        (r.state === "pending" || r.state === "delivered"),
    )
  );
}

/** The sentence read for an order: no markup, links, identifiers or control characters. */
/** Why an order asked to be read now is not read; the pages say it as "spoken.refused.<reason>". */
export type SpokenRefusal = "muted" | "noVoice" | "micLive";

export function spokenText(order: SpokenOrder, issuer: string): string {
  const text = order.text
    .replace(/<[^>]*>/g, " ")
    .replace(/https?:\/\/\S+/g, " link ")
    .replace(/\b(?:usr|op|ord|chn|unit)_[a-z0-9-]{6,}/g, " ")
    .replace(/[\u0000-\u001f\u007f]/g, " ")
    .replace(/\s+/g, " ")
    .trim();
  const cut = [...text].slice(0, 280).join("");
  const who =
    [...issuer.replace(/[<>]/g, "")].slice(0, 60).join("").trim() ||
    "your commander";
  const urgent = order.priority === "high" || order.priority === "critical";
  return `${urgent ? "Urgent order" : "Order"} from ${who}: ${cut}`;
}

export type Counters = Record<
  | "queued"
  | "spoken"
  | "interrupted"
  | "expired"
  | "dropped"
  | "deduped"
  | "overflow",
  number
>;

export class SpokenOrders {
  private queue: QueueEntry[] = [];
  private speaking: QueueEntry | null = null;
  private spoken = new Set<string>();
  private holdUntil = 0;
  private retry: unknown = null;
  private watch: unknown = null;
  private readonly changes = new Signal();
  readonly counters: Counters = {
    queued: 0,
    spoken: 0,
    interrupted: 0,
    expired: 0,
    dropped: 0,
    deduped: 0,
    overflow: 0,
  };

  constructor(
    private readonly engine: SpeechEngine | null,
    private readonly gate: SpeechGate,
    private readonly clock: Timers,
  ) {}

  state(): {
    speaking: QueueEntry | null;
    queued: QueueEntry[];
    waitingForMic: boolean;
  } {
    return {
      speaking: this.speaking,
      queued: [...this.queue],
      waitingForMic:
        this.speaking === null && this.queue.length > 0 && this.gate.micLive(),
    };
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  offer(
    order: SpokenOrder,
    issuerName: string,
    ownId: string,
  ): "ignored" | "duplicate" | "queued" {
    if (!isForUser(order, ownId)) return "ignored";
    const key = `${order.id}@${order.revision}`;
    if (
      this.spoken.has(key) ||
      this.speaking?.key === key ||
      this.queue.some((e) => e.key === key)
    ) {
      this.counters.deduped++;
      return "duplicate";
    }
    const before = this.queue.length;
    this.queue = this.queue.filter((e) => e.orderId !== order.id);
    this.counters.deduped += before - this.queue.length;
    const entry: QueueEntry = {
      key,
      orderId: order.id,
      text: spokenText(order, issuerName),
      urgent: order.priority === "high" || order.priority === "critical",
      queuedAt: this.clock.now(),
      auto: true,
    };
    const firstCalm = this.queue.findIndex((e) => !e.urgent);
    if (entry.urgent && firstCalm >= 0) this.queue.splice(firstCalm, 0, entry);
    else this.queue.push(entry);
    this.counters.queued++;
    while (this.queue.length > MAX_QUEUE) {
      let drop = -1;
      for (let i = this.queue.length - 1; i >= 0; i--)
        if (!this.queue[i].urgent) {
          drop = i;
          break;
        }
      this.queue.splice(drop >= 0 ? drop : this.queue.length - 1, 1);
      this.counters.overflow++;
    }
    this.pump();
    return "queued";
  }

  /** Reads one order at once (a user's request); a message says why not. */
  readNow(
    order: SpokenOrder,
    issuerName: string,
    opts: { masterMuted: boolean },
  ): SpokenRefusal | null {
    return this.readTextNow(
      `${order.id}@${order.revision}#manual`,
      order.id,
      spokenText(order, issuerName),
      opts,
    );
  }

  /** Reads an already prepared sentence at once, as `readNow` does. */
  readTextNow(
    key: string,
    orderId: string,
    text: string,
    opts: { masterMuted: boolean },
  ): SpokenRefusal | null {
    if (opts.masterMuted) return "muted";
    if (!this.engine || this.engine.voices().length === 0) return "noVoice";
    if (this.gate.micLive()) return "micLive";
    this.stopSpeaking();
    this.start({
      key: key.endsWith("#manual") ? key : `${key}#manual`,
      orderId,
      text,
      urgent: true,
      queuedAt: this.clock.now(),
      auto: false,
    });
    return null;
  }

  cancelAll(_reason = ""): void {
    this.queue = [];
    this.stopSpeaking();
    this.clearRetry();
    this.tell();
  }

  /** Drops entries of orders that are gone or no longer the user's. */
  /** Drops the orders no longer valid; tells only when one was dropped. */
  prune(): void {
    const before = this.queue.length;
    this.queue = this.queue.filter((e) => this.gate.stillValid(e.orderId));
    const dropped = before - this.queue.length;
    this.counters.dropped += dropped;
    let stopped = false;
    if (this.speaking?.auto && !this.gate.stillValid(this.speaking.orderId)) {
      this.stopSpeaking();
      stopped = true;
    }
    if (dropped > 0 || stopped) this.tell();
  }

  stop(): void {
    this.stopSpeaking();
    this.tell();
  }

  /** The user starts transmitting: stop, hold a moment, and try again later. */
  interruptForMic(): void {
    this.holdUntil = this.clock.now() + MIC_HOLD_MS;
    this.requeueSpeaking();
    this.pump();
  }

  private requeueSpeaking(): void {
    const entry = this.speaking;
    if (!entry) return;
    this.stopSpeaking();
    this.counters.interrupted++;
    if (entry.auto && this.gate.allowed()) this.queue.unshift(entry);
  }

  private stopSpeaking(): void {
    if (!this.speaking) return;
    this.speaking = null;
    this.clock.clearTimeout(this.watch);
    this.watch = null;
    this.engine?.cancel();
  }

  private clearRetry(): void {
    if (this.retry !== null) this.clock.clearTimeout(this.retry);
    this.retry = null;
  }

  private pump(): void {
    this.clearRetry();
    if (this.speaking) return this.tell();
    const now = this.clock.now();
    this.queue = this.queue.filter((e) => {
      if (now - e.queuedAt > EXPIRE_MS) {
        this.counters.expired++;
        return false;
      }
      if (!this.gate.stillValid(e.orderId)) {
        this.counters.dropped++;
        return false;
      }
      return true;
    });
    const first = this.queue[0];
    if (first) {
      const ready =
        now >= this.holdUntil &&
        this.gate.allowed() &&
        !this.gate.micLive() &&
        this.engine !== null &&
        this.engine.voices().length > 0;
      if (ready) {
        this.queue.shift();
        this.start(first);
      } else this.retry = this.clock.setTimeout(() => this.pump(), RETRY_MS);
    }
    this.tell();
  }

  private start(entry: QueueEntry): void {
    if (!this.engine) return;
    this.speaking = entry;
    const done = () => {
      if (this.speaking !== entry) return;
      this.speaking = null;
      this.clock.clearTimeout(this.watch);
      this.watch = null;
      if (entry.auto) this.spoken.add(entry.key);
      this.counters.spoken++;
      this.pump();
    };
    try {
      this.engine.speak(entry.text, this.gate.options(), done);
    } catch {
      done();
      return;
    }
    const check = () => {
      if (this.speaking !== entry) return;
      if (this.gate.micLive() || (entry.auto && !this.gate.allowed())) {
        this.requeueSpeaking();
        this.pump();
        return;
      }
      this.watch = this.clock.setTimeout(check, WATCH_MS);
    };
    this.watch = this.clock.setTimeout(check, WATCH_MS);
    this.tell();
  }

  private tell(): void {
    this.changes.emit();
  }
}
