/**
 * What the area stores of a connection share: a subscription of their own
 * whose changes also reach the views of the whole connection, and for the
 * per-area request clients a single-flight load whose answer replaces the
 * data only when it is valid, reset, offline-refusing writes, and sequenced
 * events that apply, reload on a gap or are ignored.
 */
import type { TimerId } from "../env";
import { isList, isObject } from "../records";
import { Signal, Store } from "../store";
import type { Timers } from "./envelope";
import { OpsError, offlineError, toOpsError } from "./errors";

/**
 * When in a fresh session an area does its first work: messages written
 * offline and the remembered status go out first, then the areas load, then
 * what the main window shows first (the channel list).
 */
export type OpenPhase = "resend" | "load" | "show";

export interface BridgeView {
  snapshot: unknown;
  viewerId: string;
  link: "online" | "offline";
}

/** What the connection gives each of its clients. */
export interface RequestHooks {
  request(method: string, params: unknown): Promise<unknown>;
  isOnline(): boolean;
  /** Tells every subscriber of the connection that something changed. */
  emit(): void;
  /**
   * Runs a notification now, or once at the end of the batch of server
   * events being applied: a store that changes many times in one batch tells
   * its views once. Without it, notifications run at once.
   */
  settle?(notify: () => void): void;
  /** The signed-in account's id, or empty text. */
  selfId(): string;
  current(): BridgeView;
  timers: Timers;
  now(): number;
  random(): number;
  /** Counts records of a kind the server sent that could not be read. */
  dropped?(kind: string, count: number): void;
}

export { isList, isObject };

/** A pushed event's handler, given the event frame's payload. */
export type EventHandler = (payload: Record<string, unknown>) => void;

/** The event types an area follows, each with its handler. */
export type EventHandlers = Record<string, EventHandler>;

/**
 * An area's hooks: the same as the connection's, except that `emit` first
 * tells the area's own subscribers, so a view can follow just the area it
 * draws while views of the whole connection still hear every change.
 */
function areaHooks(hooks: RequestHooks, area: Signal): RequestHooks {
  const tell = () => {
    area.emit();
    hooks.emit();
  };
  return { ...hooks, emit: () => settle(hooks, tell) };
}

/** Runs the notification through the connection's batch when it has one. */
export function settle(hooks: RequestHooks, notify: () => void): void {
  if (hooks.settle) hooks.settle(notify);
  else notify();
}

/** What every area store offers its views: one subscription to its changes. */
export abstract class AreaStore {
  private readonly changes = new Signal();
  protected readonly hooks: RequestHooks;

  constructor(hooks: RequestHooks) {
    this.hooks = areaHooks(hooks, this.changes);
  }

  subscribe = (listener: () => void): (() => void) =>
    this.changes.subscribe(listener);

  dispose(): void {
    this.changes.dispose();
  }
}

/**
 * An area whose state is one typed value; its changes also reach the views
 * of the whole connection.
 */
export abstract class StateStore<S> extends Store<S> {
  constructor(
    initial: S,
    protected readonly hooks: RequestHooks,
  ) {
    super(initial);
  }

  protected override notify(): void {
    settle(this.hooks, this.tell);
  }

  private readonly tell = () => {
    super.notify();
    this.hooks.emit();
  };
}

export abstract class DomainClient<D> extends AreaStore {
  data: D;
  loaded = false;
  loadError: string | null = null;
  private inFlight: Promise<void> | null = null;
  private runAgain = false;
  private loadGeneration = 0;
  /** Clients marked "again" run one more load when a call arrives during one. */
  protected readonly again: boolean = false;
  /** Whether `reset` tells the subscribers. */
  protected readonly resetEmits: boolean = true;
  /** Whether the area loads as soon as a session opens. */
  protected readonly loadsAtOpen: boolean = false;

  constructor(
    hooks: RequestHooks,
    private readonly empty: () => D,
  ) {
    super(hooks);
    this.data = empty();
  }

  open(phase: OpenPhase): void {
    if (phase === "load" && this.loadsAtOpen) void this.load();
  }

  /** The load's request(s). */
  protected abstract fetch(): Promise<unknown>;
  /** The new data for a valid answer; null keeps the old data. */
  protected abstract accept(answer: unknown): D | null;

  load(): Promise<void> {
    if (this.inFlight) {
      if (this.again) this.runAgain = true;
      return this.inFlight;
    }
    const run = this.run().finally(() => {
      if (this.inFlight === run) this.inFlight = null;
      if (this.runAgain && this.inFlight === null) {
        this.runAgain = false;
        void this.load();
      }
    });
    this.inFlight = run;
    return run;
  }

  private async run(): Promise<void> {
    const generation = this.loadGeneration;
    try {
      const answer = await this.fetch();
      // A reset in the meantime: the answer belongs to a connection that is gone.
      if (generation !== this.loadGeneration) return;
      const next = this.accept(answer);
      if (next !== null) {
        this.data = next;
        this.loaded = true;
        this.loadError = null;
      }
    } catch (error) {
      if (generation !== this.loadGeneration) return;
      this.loadError = this.failureText(error);
    }
    this.hooks.emit();
  }

  protected failureText(error: unknown): string {
    return toOpsError(error).message;
  }

  /** Back to empty; a load still in flight no longer counts. */
  reset(): void {
    this.data = this.empty();
    this.loaded = false;
    this.loadError = null;
    this.inFlight = null;
    this.runAgain = false;
    this.loadGeneration += 1;
    if (this.resetEmits) this.hooks.emit();
  }

  async call(method: string, params: unknown): Promise<unknown> {
    if (!this.hooks.isOnline()) throw offlineError();
    try {
      return await this.hooks.request(method, params);
    } catch (error) {
      throw toOpsError(error);
    }
  }
}

export interface Sequenced {
  seq: number;
}

export interface SeqEvent {
  seq: number;
  [key: string]: unknown;
}

/** A client whose data is a numbered snapshot that follows a stream of events. */
export abstract class SequencedClient<
  D extends Sequenced,
> extends DomainClient<D> {
  /** The namespace's reducer: the snapshot with one event applied. */
  protected abstract apply(data: D, event: SeqEvent): D;

  onEvent(event: unknown): void {
    if (!this.loaded || !isObject(event) || typeof event.seq !== "number")
      return;
    const seq = event.seq;
    if (seq === this.data.seq + 1) {
      this.data = { ...this.apply(this.data, event as SeqEvent), seq };
      this.hooks.emit();
    } else if (seq > this.data.seq + 1) {
      void this.load();
    }
  }
}

export type { OpsError, TimerId };
