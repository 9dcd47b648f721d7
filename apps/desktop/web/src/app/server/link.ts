/**
 * The main window's link to its community server: the current address and
 * the managed zone, the one `ServerConnection` built from both, the connect
 * form's requests and the trust prompt of managed servers.
 */
import type { Clock, KeyValueStore } from "../../base/env";
import {
  type ManagedZone,
  PUBLIC_ZONE,
  type RawStorage,
  bareManagedName,
  directOrigin,
  managedNameFor,
  normalizeOrigin,
  readStoredOrigin,
  startAddress,
  storeOrigin,
} from "../../base/server/address";
import type { HttpPoster } from "../../base/server/auth";
import type {
  ServerConnection,
  StateRecord,
} from "../../base/connection/connection";
import type { SocketFactory } from "../../base/server/envelope";
import { errorText } from "../../base/server/errors";
import { sessionStore } from "../../base/server/session";
import type { HostBridge } from "../../platform/host/bridge";
import { PROGRAM_COMMANDS } from "../../platform/host/commandTable.gen";
import { bridgePort } from "../../platform/host/ports";
import type { TrustRequest } from "../../platform/server/managed";
import { type ServerCode, serverCode } from "./code";
import { Signal } from "../../base/store";
import { traceStartup } from "../../platform/startupTrace";

export interface LinkDeps {
  host: HostBridge;
  storage: KeyValueStore;
  /** The page's local storage unguarded, so that an unreadable address can be told apart. */
  rawStorage: () => RawStorage | null;
  clock: Clock;
  random: () => number;
  userAgent: string;
  fetch: (input: string, init: RequestInit) => Promise<Response>;
  WebSocket: new (url: string) => WebSocket;
  /** Runs a function before the page's next frame: server events are told once per frame. */
  frame?: (fn: () => void) => void;
  /** Takes what the server's socket hears, in order; applied at once without it. */
  deliver?: (work: () => void) => void;
}

export interface ConnectRequest {
  address: string;
  username: string;
  password: string;
  remember: boolean;
  register: boolean;
  inviteCode: string | null;
}

export interface TrustPrompt {
  request: TrustRequest;
}

export interface LinkState {
  /** The current server address: an origin or a bare managed name; empty when unreadable. */
  address: string;
  unreadableAddress: boolean;
  zone: ManagedZone | null;
  zoneError: string | null;
  connection: ServerConnection | null;
  trust: TrustPrompt | null;
  /** Rises with every change of the link, or of its connection's state, error or account. */
  version: number;
  /** Rises with every sign-in from the connect form. */
  signIns: number;
  /** Until the link has started: a session is remembered for the address and will resume. */
  resuming: boolean;
}

export class ServerLink {
  private state: LinkState;
  private readonly changes = new Signal();
  private pending: ConnectRequest | null = null;
  private stopConnection: (() => void) | null = null;
  private started = false;
  private disposed = false;

  constructor(private readonly deps: LinkDeps) {
    const stored = readStoredOrigin(deps.rawStorage);
    const address = startAddress(stored);
    this.state = {
      address,
      unreadableAddress: stored.kind === "unreadable",
      zone: null,
      zoneError: null,
      connection: null,
      trust: null,
      version: 0,
      signIns: 0,
      resuming:
        address !== "" && sessionStore(deps.storage, address).load() !== null,
    };
  }

  getState = (): LinkState => this.state;

  subscribe = (listener: () => void): (() => void) =>
    this.changes.subscribe(listener);

  private set(patch: Partial<LinkState>): void {
    this.state = { ...this.state, ...patch, version: this.state.version + 1 };
    this.changes.emit();
  }

  /** Asks the host for the managed zone once; nothing connects before its answer. */
  async start(): Promise<void> {
    if (this.started) return;
    this.started = true;
    traceStartup("link started");
    // The connection's code arrives while the host answers; a failure to
    // fetch it is tried again when a connection is next built.
    const code = serverCode.load().catch(() => null);
    let zone: ManagedZone = PUBLIC_ZONE;
    let zoneError: string | null = null;
    try {
      const answer: Partial<ManagedZone> | null =
        await this.deps.host.invoke("managed_zone");
      zone = {
        resolver: String(answer?.resolver ?? "public-dns"),
        names: Array.isArray(answer?.names) ? answer.names.map(String) : [],
        suffix: typeof answer?.suffix === "string" ? answer.suffix : "",
      };
    } catch (error) {
      zoneError = errorText(error);
    }
    await code;
    traceStartup("link code loaded");
    if (this.disposed) return;
    this.set({ zone, zoneError, resuming: false });
    this.rebuild();
  }

  /** The connect form's submit. */
  submit(request: ConnectRequest): void {
    const { zone, address } = this.state;
    let target: string | null;
    if (zone) target = managedNameFor(request.address, zone);
    else target = bareManagedName(request.address);
    target ??= normalizeOrigin(request.address);
    if (target === null) return;
    storeOrigin(this.deps.rawStorage, target);
    this.state = { ...this.state, signIns: this.state.signIns + 1 };
    const connection = this.state.connection;
    if (target === address && zone && connection) {
      this.run(connection, request);
      return;
    }
    this.pending = request;
    this.set({ address: target, unreadableAddress: false, trust: null });
    this.rebuild();
  }

  private run(connection: ServerConnection, r: ConnectRequest): void {
    const username = r.username.trim();
    if (r.register)
      void connection.register(username, r.password, r.remember, r.inviteCode);
    else void connection.connect(username, r.password, r.remember);
  }

  /** A new connection for the current address and zone; the old one goes. */
  private rebuild(): void {
    const { zone, address } = this.state;
    this.stopConnection?.();
    this.stopConnection = null;
    this.state.connection?.dispose();
    if (!zone || address === "") {
      this.set({ connection: null });
      return;
    }
    if (this.state.zoneError && bareManagedName(address) === address) {
      // A name meant for the managed zone is never tried as a public address
      // when the zone itself could not be read.
      this.pending = null;
      this.set({ connection: null });
      return;
    }
    const code = serverCode.now();
    if (!code) {
      this.set({ connection: null });
      serverCode.load().then(
        () => this.disposed || this.rebuild(),
        (error: unknown) => console.error(error),
      );
      return;
    }
    const connection = this.build(code, address, zone);
    // The link draws the connection's state, error and account, not its
    // areas: a chat message or a presence change must not redraw the shell.
    this.stopConnection = connection.core.link.subscribe(() => this.set({}));
    this.set({ connection, trust: null });
    const pending = this.pending;
    this.pending = null;
    if (pending) this.run(connection, pending);
    else if (connection.hasRememberedSession) connection.resume();
  }

  private build(
    code: ServerCode,
    address: string,
    zone: ManagedZone,
  ): ServerConnection {
    const {
      ServerConnection,
      joinTactical,
      deviceDescription,
      directPoster,
      directSocketFactory,
      managedPoster,
      managedSocketFactory,
    } = code;
    const { host, clock } = this.deps;
    const name = managedNameFor(address, zone);
    let poster: HttpPoster;
    let socketFactory: SocketFactory;
    if (name) {
      poster = managedPoster(host, name);
      socketFactory = managedSocketFactory(
        host,
        name,
        (request) => {
          if (this.state.connection?.state !== "online")
            this.set({ trust: { request } });
        },
        this.deps.deliver,
      );
    } else {
      const origin = directOrigin(address);
      poster = directPoster(origin, this.deps.fetch);
      socketFactory = directSocketFactory(
        origin,
        this.deps.WebSocket,
        undefined,
        this.deps.deliver,
      );
    }
    const connection = new ServerConnection({
      address,
      poster,
      socketFactory,
      sessionStore: sessionStore(this.deps.storage, address),
      device: deviceDescription(this.deps.userAgent),
      timers: clock,
      now: () => clock.now(),
      random: this.deps.random,
      onStateRecord: (record) => this.record(record),
      onDropped: (kind) => this.recordEvent("connection.recordDropped", kind),
      frame: this.deps.frame,
      bridgeHost: () =>
        host.isDesktop
          ? {
              invoke: bridgePort(host),
              listen: (event, handler) => host.listen(event, handler),
            }
          : null,
    });
    joinTactical(connection, clock, () => clock.now());
    return connection;
  }

  /** Every change of the link's state goes to the diagnostic event log when the program keeps one. */
  private record(record: StateRecord): void {
    this.recordEvent(`connection.${record.state}`, record.detail);
  }

  private recordEvent(code: string, detail: string): void {
    if (!Object.hasOwn(PROGRAM_COMMANDS, "report_record_event")) return;
    this.deps.host
      .invoke("report_record_event", {
        kind: "connection",
        subsystem: "server",
        code,
        correlationId: "",
        detail,
      })
      .catch(() => {});
  }

  disconnect(): void {
    this.state.connection?.disconnect();
  }

  /**
   * Makes another saved community the current one: the address is kept as
   * the last one, pending sign-in details are forgotten, and the new
   * connection resumes that server's remembered session when there is one.
   */
  switchTo(address: string): void {
    if (address.toLowerCase() === this.state.address.toLowerCase()) return;
    this.pending = null;
    storeOrigin(this.deps.rawStorage, address);
    this.set({ address, unreadableAddress: false, trust: null });
    this.rebuild();
  }

  /** What a typed community address becomes under the zone, or null. */
  resolve(text: string): string | null {
    const zone = this.state.zone;
    return (
      (zone ? managedNameFor(text, zone) : null) ??
      bareManagedName(text) ??
      normalizeOrigin(text)
    );
  }

  async logout(): Promise<void> {
    await this.state.connection?.logout();
  }

  closeTrust(): void {
    this.set({ trust: null });
  }

  /** Checks that the pasted invite is for the server being reached. */
  async reviewInvite(invite: string): Promise<void> {
    const name = this.trustName();
    await this.deps.host.invoke("managed_review_invite", { name, invite });
  }

  /** Pins the invite's key once the typed fingerprint matches, then connects again. */
  async confirmInvite(invite: string, typedFingerprint: string): Promise<void> {
    const name = this.trustName();
    await this.deps.host.invoke("managed_confirm_invite", {
      name,
      invite,
      typedFingerprint,
    });
    this.set({ trust: null });
    this.state.connection?.resume();
  }

  private trustName(): string {
    const r = this.state.trust?.request;
    if (!r) return "";
    return "needsInvite" in r ? r.needsInvite.name : r.firstContact.name;
  }

  dispose(): void {
    this.disposed = true;
    this.stopConnection?.();
    this.state.connection?.dispose();
  }
}
