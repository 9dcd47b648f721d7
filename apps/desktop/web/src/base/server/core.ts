/**
 * The session with one community server: sign-in, the socket (hello, resume,
 * heartbeat, reconnects), requests, the link's state, and the routing of
 * pushed events to the areas that registered for them. It knows no area:
 * each area store adds itself with the event types it follows, the work it
 * does when a session opens, and what it forgets at sign-out.
 */
import { isObject, list } from "../records";
import { Signal, Store } from "../store";
import {
  type Account,
  AuthSession,
  type HttpPoster,
  JOIN_FALLBACK,
  type Revocation,
  SIGN_IN_FALLBACK,
  authErrorText,
} from "./auth";
import type {
  BridgeView,
  EventHandler,
  EventHandlers,
  OpenPhase,
  RequestHooks,
} from "./domain";

export type { OpenPhase } from "./domain";
import {
  CLIENT_CAPS,
  type ClientState,
  type Envelope,
  EnvelopeClient,
  type SocketFactory,
  type Timers,
} from "./envelope";
import {
  CLIENT_VERSION,
  type DeviceDescription,
  type SessionStore,
} from "./session";

export type ConnectionState =
  "offline" | "connecting" | "online" | "reconnecting" | "error";

export interface StateRecord {
  state: ConnectionState;
  previous: ConnectionState;
  /** "old → new", then ": " and the last error when one is set. */
  detail: string;
}

export interface ConnectionDeps {
  /** The server address: an origin, or a managed name. */
  address: string;
  poster: HttpPoster;
  socketFactory: SocketFactory;
  sessionStore: SessionStore;
  device: DeviceDescription;
  timers: Timers;
  now: () => number;
  random: () => number;
  /** Every change of the link's state, for the diagnostic event log. */
  onStateRecord?: (record: StateRecord) => void;
  /** The first record of a kind the server sent unreadable, for the same log. */
  onDropped?: (kind: string) => void;
  /** Runs a function at the end of the current turn of the event loop. */
  defer?: (fn: () => void) => void;
  /**
   * When the views hear of a batch of server events: before the next frame
   * is drawn in the page, at the end of the turn (`defer`) without one.
   */
  frame?: (fn: () => void) => void;
}

export interface LinkState {
  state: ConnectionState;
  lastError: string | null;
}

const PHASES: OpenPhase[] = ["resend", "load", "show"];

/** What an area store hands the session when it is added. */
export interface Area {
  readonly events?: EventHandlers;
  /** The area's part of a fresh session's first work. */
  open?(phase: OpenPhase): void;
  /** Sign-out or disconnect: back to empty. */
  reset?(): void;
  /** The account is gone (sign-out, or the server ended the session). */
  signedOut?(): void;
}

class Link extends Store<LinkState> {
  update(members: Partial<LinkState>): void {
    this.patch(members);
  }

  /** Something the link's views draw besides its state moved: the account, the sign-out. */
  touch(): void {
    this.notify();
  }
}

export class SessionCore {
  readonly address: string;
  readonly auth: AuthSession;
  readonly client: EnvelopeClient;
  /**
   * The link's state and last error; it also tells of every change of the
   * account and of the sign-out, so the shell can follow it alone.
   */
  readonly link = new Link({ state: "offline", lastError: null });
  /** Every change of any area: views of the whole connection follow this. */
  readonly changes = new Signal();
  readonly hooks: RequestHooks;
  private epoch = 0;
  private generation = 0;
  private retrying = false;
  private readonly routes = new Map<string, EventHandler[]>();
  private readonly dropCounts = new Map<string, number>();
  private readonly areas: Area[] = [];
  /**
   * Server events apply at once, but what they change is told once per
   * batch: every event until the batch's frame, each store once, then the
   * whole connection once.
   */
  private batch: {
    notices: Set<() => void>;
    changed: boolean;
    telling: boolean;
  } | null = null;

  constructor(private readonly deps: ConnectionDeps) {
    this.address = deps.address;
    this.client = new EnvelopeClient({
      factory: deps.socketFactory,
      client: {
        name: deps.device.name,
        version: CLIENT_VERSION,
        platform: deps.device.platform,
      },
      caps: CLIENT_CAPS,
      auth: null,
      timers: deps.timers,
      now: deps.now,
      random: deps.random,
      onEvent: (frame) => this.route(frame),
      onStateChange: (state) => this.onClientState(state),
      onFatal: (code) => this.onFatal(code),
    });
    this.auth = new AuthSession({
      poster: deps.poster,
      device: deps.device,
      store: deps.sessionStore,
      onToken: (token) => {
        this.epoch += 1;
        this.client.setAuth(token);
      },
    });
    this.hooks = {
      request: (method, params) => this.request(method, params),
      isOnline: () => this.isOnline(),
      emit: () => this.emit(),
      settle: (notify) => this.settle(notify),
      selfId: () => this.selfId(),
      current: (): BridgeView => ({
        snapshot: null,
        viewerId: this.selfId(),
        link: this.isOnline() ? "online" : "offline",
      }),
      timers: deps.timers,
      now: deps.now,
      random: deps.random,
      dropped: (kind, count) => this.dropped(kind, count),
    };
  }

  /** Adds an area: its event types are routed to it from now on. */
  add<A extends Area>(area: A): A {
    this.areas.push(area);
    for (const [type, handler] of Object.entries(area.events ?? {})) {
      const list = this.routes.get(type) ?? [];
      list.push(handler);
      this.routes.set(type, list);
    }
    return area;
  }

  get state(): ConnectionState {
    return this.link.state.state;
  }

  get lastError(): string | null {
    return this.link.state.lastError;
  }

  isOnline(): boolean {
    return this.state === "online";
  }

  /** Rises at every change of the session token. */
  get sessionEpoch(): number {
    return this.epoch;
  }

  /** Rises at every connect, register, logout and disconnect. */
  get teardownGen(): number {
    return this.generation;
  }

  selfId(): string {
    return this.auth.account?.id ?? "";
  }

  get account(): Account | null {
    return this.auth.account;
  }

  emit(): void {
    if (this.batch) this.batch.changed = true;
    else this.changes.emit();
  }

  /** A change the link's views draw: told to them and to the whole connection. */
  private linkChanged(): void {
    this.link.touch();
    this.emit();
  }

  /** A store's notification: now, or once when the current batch is told. */
  settle(notify: () => void): void {
    if (this.batch && !this.batch.telling) this.batch.notices.add(notify);
    else notify();
  }

  private openBatch(): void {
    if (this.batch) return;
    this.batch = { notices: new Set(), changed: false, telling: false };
    (this.deps.frame ?? ((fn) => this.defer(fn)))(() => this.tellBatch());
  }

  private tellBatch(): void {
    const batch = this.batch;
    if (!batch) return;
    batch.telling = true;
    try {
      for (const notify of batch.notices) notify();
    } finally {
      this.batch = null;
      if (batch.changed) this.changes.emit();
    }
  }

  /** Runs a function at the end of the current turn of the event loop. */
  defer(fn: () => void): void {
    (this.deps.defer ?? queueMicrotask)(fn);
  }

  get timers(): Timers {
    return this.deps.timers;
  }

  now(): number {
    return this.deps.now();
  }

  random(): number {
    return this.deps.random();
  }

  // ---- records ----------------------------------------------------------

  /** How many records of each kind the server sent that could not be read. */
  get droppedRecords(): ReadonlyMap<string, number> {
    return this.dropCounts;
  }

  /** Counts a record of `kind` that was left out. */
  dropped(kind: string, count = 1): void {
    if (count <= 0) return;
    const before = this.dropCounts.get(kind) ?? 0;
    this.dropCounts.set(kind, before + count);
    if (before === 0) this.deps.onDropped?.(kind);
  }

  /** A record read by `parse`, or null (and counted) when it does not read. */
  read<T>(kind: string, v: unknown, parse: (v: unknown) => T | null): T | null {
    const record = parse(v);
    if (record === null) this.dropped(kind);
    return record;
  }

  /** The records of a list that read; the others are counted. Not a list: none. */
  readList<T>(kind: string, v: unknown, parse: (v: unknown) => T | null): T[] {
    const records = list(v, parse);
    if (Array.isArray(v)) this.dropped(kind, v.length - records.length);
    return records;
  }

  // ---- requests ---------------------------------------------------------

  request(method: string, params: unknown): Promise<unknown> {
    return this.client.request(method, params);
  }

  /** A request whose failure does not matter (presence, typing, read marks). */
  quiet(method: string, params: unknown): void {
    if (!this.isOnline()) return;
    this.request(method, params).catch(() => {});
  }

  private route(frame: Envelope): void {
    const p = frame.payload;
    if (!isObject(p) || typeof p.type !== "string") return;
    const handlers = this.routes.get(p.type);
    if (!handlers) return;
    this.openBatch();
    // One event a handler cannot take costs that event, not the others of
    // its batch or the socket's reader.
    for (const handler of handlers)
      try {
        handler(p);
      } catch (error) {
        this.dropped(`event ${p.type}`);
        console.error(`server event "${p.type}" not applied`, error);
      }
  }

  // ---- lifecycle --------------------------------------------------------

  private setState(next: ConnectionState): void {
    const previous = this.state;
    if (next === previous) return;
    this.link.update({ state: next });
    this.emit();
    const detail =
      `${previous} → ${next}` + (this.lastError ? `: ${this.lastError}` : "");
    this.deps.onStateRecord?.({ state: next, previous, detail });
  }

  private setError(lastError: string | null): void {
    this.link.update({ lastError });
  }

  connect(username: string, password: string, remember = false): Promise<void> {
    return this.signIn(false, username, password, remember, null);
  }

  register(
    username: string,
    password: string,
    remember = false,
    inviteCode: string | null = null,
  ): Promise<void> {
    return this.signIn(true, username, password, remember, inviteCode);
  }

  private async signIn(
    registering: boolean,
    username: string,
    password: string,
    remember: boolean,
    inviteCode: string | null,
  ): Promise<void> {
    const generation = ++this.generation;
    this.setError(null);
    this.setState("connecting");
    const stillWanted = () => generation === this.generation;
    try {
      if (registering)
        await this.auth.register(username, password, remember, inviteCode, {
          stillWanted,
        });
      else await this.auth.login(username, password, remember, { stillWanted });
    } catch (error) {
      if (!stillWanted()) return;
      this.setError(
        authErrorText(error, registering ? JOIN_FALLBACK : SIGN_IN_FALLBACK),
      );
      this.setState("error");
      this.linkChanged();
      return;
    }
    if (!stillWanted()) return;
    this.client.connect();
  }

  resume(): boolean {
    if (this.auth.state !== "authenticated" || !this.auth.token) return false;
    this.setError(null);
    this.setState("connecting");
    this.client.connect();
    return true;
  }

  get hasRememberedSession(): boolean {
    return (
      this.auth.state === "authenticated" &&
      this.auth.token !== null &&
      this.state === "offline"
    );
  }

  async logout(): Promise<Revocation> {
    this.generation += 1;
    this.client.close();
    this.signedOut();
    const revocation = this.auth.logout();
    this.resetAreas();
    this.setState("offline");
    this.linkChanged();
    const result = await revocation;
    // The sign-out notice depends on the server's answer.
    this.linkChanged();
    return result;
  }

  disconnect(): void {
    this.generation += 1;
    this.client.close();
    this.setState("offline");
    this.resetAreas();
  }

  get stayLoggedIn(): boolean {
    return this.auth.stayLoggedIn;
  }

  forgetDevice(): void {
    this.auth.forgetDevice();
    this.linkChanged();
  }

  rememberDevice(): void {
    this.auth.rememberDevice();
    this.linkChanged();
  }

  get revocationPending(): boolean {
    return this.auth.revocationPending;
  }

  get revocationRetrying(): boolean {
    return this.retrying;
  }

  async retryRevocation(): Promise<Revocation> {
    this.retrying = true;
    this.linkChanged();
    try {
      return await this.auth.retryRevocation();
    } finally {
      this.retrying = false;
      this.linkChanged();
    }
  }

  private resetAreas(): void {
    for (const area of this.areas) area.reset?.();
  }

  private signedOut(): void {
    for (const area of this.areas) area.signedOut?.();
  }

  private onClientState(state: ClientState): void {
    if (state === "open") {
      this.setState("online");
      for (const phase of PHASES)
        for (const area of this.areas) area.open?.(phase);
    } else if (state === "reconnecting") {
      this.setState("reconnecting");
    } else if (state === "closed") {
      if (this.state !== "error") this.setState("offline");
    }
  }

  private onFatal(code: string): void {
    if (code === "authFailed" || code === "sessionExpired") {
      this.auth.forgetLocal();
      this.signedOut();
    }
    this.setError(code);
    this.setState("error");
    this.linkChanged();
  }

  /** Nobody is told anything any more. */
  dispose(): void {
    this.changes.dispose();
    this.link.dispose();
  }
}
