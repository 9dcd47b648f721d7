/**
 * The main window's one object per community server: sign-in, the socket,
 * the chat outbox, the per-area clients and the live community state that
 * pushed events keep current. Views subscribe and re-render on each change.
 */
import { timestampMillis } from "../time";
import {
  type Account,
  AuthSession,
  type HttpPoster,
  JOIN_FALLBACK,
  type Revocation,
  SIGN_IN_FALLBACK,
  authErrorText,
} from "./auth";
import {
  ActionsClient,
  AnalyticsClient,
  AutomationClient,
  CatalogClient,
  DebriefClient,
  DockClient,
  KnowledgeClient,
  OnboardingClient,
  OpsClient,
  PacksClient,
  PositionsClient,
  PreflightClient,
  ScheduleClient,
  TrainingClient,
} from "./clients";
import { type BridgeHost, BridgeManager } from "../devices/manager";
import { type RequestHooks, isList, isObject } from "./domain";
import {
  CLIENT_CAPS,
  type ClientState,
  type Envelope,
  EnvelopeClient,
  type SocketFactory,
  type Timers,
} from "./envelope";
import { newIdempotencyKey, toOpsError } from "./errors";
import { type HubEvent, type HubState, reduceHub } from "./hub";
import { Outbox, outboxId } from "./outbox";
import {
  type CustomStatusValue,
  type Presence,
  normalizeCustomStatus,
} from "./presence";
import {
  CLIENT_VERSION,
  type DeviceDescription,
  type SessionStore,
} from "./session";

export type ConnectionState =
  "offline" | "connecting" | "online" | "reconnecting" | "error";

type Obj = Record<string, unknown>;

export interface Channel {
  id: string;
  name: string;
  kind?: string;
  [key: string]: unknown;
}

export interface ServerMessage {
  id: string;
  channelId: string;
  authorId: string;
  body: string;
  sentAt: string;
  [key: string]: unknown;
}

export interface CallParticipant {
  userId: string;
  muted?: boolean;
  [key: string]: unknown;
}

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
  /** Runs a function at the end of the current turn of the event loop. */
  defer?: (fn: () => void) => void;
  /** The host's services for the device bridge; none outside the desktop app. */
  bridgeHost?: () => BridgeHost | null;
}

export interface ConnectionView {
  state: ConnectionState;
  lastError: string | null;
  presences: Map<string, Presence>;
  typing: Map<string, string[]>;
  pending: number;
}

interface UnsettledJoin {
  channelId: string;
  answered: boolean;
  listedAfterAnswer: boolean;
  callerDone: boolean;
  failed: boolean;
}

const HUB_LOG_LIMIT = 100;

const byTimeThenId = (a: ServerMessage, b: ServerMessage) =>
  timestampMillis(a.sentAt) - timestampMillis(b.sentAt) ||
  (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

const texts = (v: unknown): string[] =>
  isList(v) ? v.filter((x): x is string => typeof x === "string") : [];

/** Lower-case letters and digits with single hyphens between the words. */
const slug = (name: string) =>
  name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");

export class ServerConnection {
  state: ConnectionState = "offline";
  lastError: string | null = null;
  readonly address: string;
  readonly auth: AuthSession;
  readonly client: EnvelopeClient;
  readonly outbox = new Outbox();

  presences = new Map<string, Presence>();
  myCustomStatus: CustomStatusValue | null = null;
  typing = new Map<string, string[]>();
  channels: Channel[] = [];
  categories: Obj[] = [];
  serverRoles: Obj[] = [];
  serverMembers: Obj[] = [];
  myRoleIds: string[] = [];
  myCapabilities: string[] = [];
  serverFeatures: string[] = [];
  identityInfo = { name: "", icon: "", iconImage: "" };
  messagesByChannel = new Map<string, ServerMessage[]>();
  hasMoreByChannel = new Map<string, boolean>();
  unreadByChannel = new Map<string, number>();
  summaries: Obj[] = [];
  activeChannel: string | null = null;
  userNames = new Map<string, string>();
  private asked = new Set<string>();
  private nameQueue = new Set<string>();
  private nameFlushScheduled = false;

  callByChannel = new Map<string, CallParticipant[]>();
  callSnapshotSeq = 0;
  callSocket = 0;
  private fresh = { snapshot: false, channels: new Set<string>() };
  private joins = new Map<number, UnsettledJoin>();
  private joinCounter = 0;
  private selfMuted = new Map<string, boolean>();

  liveHub: HubState | null = null;
  hubSeq = 0;
  hubLog: HubEvent[] = [];

  sessionEpoch = 0;
  teardownGen = 0;
  revocationRetrying = false;

  readonly ops: OpsClient;
  readonly dock: DockClient;
  readonly schedule: ScheduleClient;
  readonly onboarding: OnboardingClient;
  readonly preflight: PreflightClient;
  readonly debrief: DebriefClient;
  readonly knowledge: KnowledgeClient;
  readonly training: TrainingClient;
  readonly analytics: AnalyticsClient;
  readonly packs: PacksClient;
  readonly automation: AutomationClient;
  readonly catalog: CatalogClient;
  readonly positions: PositionsClient;
  readonly actions: ActionsClient;
  readonly quickActions: ActionsClient;
  readonly bridge: BridgeManager;

  private listeners = new Set<() => void>();
  private profileCardListeners = new Set<(accountId: string) => void>();
  private positionListeners = new Set<(update: unknown) => void>();
  private voiceMigrateListeners = new Set<(channelId: string) => void>();
  private callMembershipListeners = new Set<() => void>();
  onMessage: ((message: ServerMessage) => void) | null = null;
  private view: ConnectionView;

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
      onEvent: (frame) => this.onEvent(frame),
      onStateChange: (state) => this.onClientState(state),
      onFatal: (code) => this.onFatal(code),
    });
    this.auth = new AuthSession({
      poster: deps.poster,
      device: deps.device,
      store: deps.sessionStore,
      onToken: (token) => {
        this.sessionEpoch += 1;
        this.client.setAuth(token);
      },
    });
    const hooks: RequestHooks = {
      request: (method, params) => this.client.request(method, params),
      isOnline: () => this.state === "online",
      emit: () => this.emit(),
      selfId: () => this.selfId(),
      current: () => ({
        snapshot: this.ops.data,
        viewerId: this.selfId(),
        link: this.state === "online" ? "online" : "offline",
      }),
      timers: deps.timers,
      now: deps.now,
      random: deps.random,
    };
    this.ops = new OpsClient(hooks);
    this.dock = new DockClient(hooks);
    this.schedule = new ScheduleClient(hooks);
    this.onboarding = new OnboardingClient(hooks);
    this.preflight = new PreflightClient(hooks);
    this.debrief = new DebriefClient(hooks);
    this.knowledge = new KnowledgeClient(hooks);
    this.training = new TrainingClient(hooks);
    this.analytics = new AnalyticsClient(hooks);
    this.packs = new PacksClient(hooks);
    this.automation = new AutomationClient(hooks);
    this.catalog = new CatalogClient(hooks);
    this.positions = new PositionsClient(hooks);
    this.actions = new ActionsClient(hooks);
    this.quickActions = new ActionsClient(hooks);
    this.bridge = new BridgeManager(hooks, deps.bridgeHost);
    this.view = this.makeView();
  }

  // ---- subscription -----------------------------------------------------

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** What the subscription hook gives views; a new object after every change. */
  snapshot(): ConnectionView {
    return this.view;
  }

  private makeView(): ConnectionView {
    return {
      state: this.state,
      lastError: this.lastError,
      presences: this.presences,
      typing: this.typing,
      pending: this.outbox.size,
    };
  }

  emit(): void {
    this.view = this.makeView();
    for (const listener of [...this.listeners]) listener();
  }

  /** Members' published positions as the server pushes them. */
  onPositionUpdate(listener: (update: unknown) => void): () => void {
    this.positionListeners.add(listener);
    return () => void this.positionListeners.delete(listener);
  }

  onProfileCardChanged(listener: (accountId: string) => void): () => void {
    this.profileCardListeners.add(listener);
    return () => void this.profileCardListeners.delete(listener);
  }

  onVoiceMigrate(listener: (channelId: string) => void): () => void {
    this.voiceMigrateListeners.add(listener);
    return () => void this.voiceMigrateListeners.delete(listener);
  }

  onCallMembership(listener: () => void): () => void {
    this.callMembershipListeners.add(listener);
    return () => void this.callMembershipListeners.delete(listener);
  }

  private tellCallMembership(): void {
    for (const l of [...this.callMembershipListeners]) l();
  }

  // ---- lifecycle --------------------------------------------------------

  private setState(next: ConnectionState): void {
    const previous = this.state;
    if (next === previous) return;
    this.state = next;
    if (next === "online") {
      this.callSocket += 1;
      this.fresh = { snapshot: false, channels: new Set() };
      this.joins.clear();
    }
    this.tellCallMembership();
    this.emit();
    void this.bridge.publishCurrent();
    const detail =
      `${previous} → ${next}` + (this.lastError ? `: ${this.lastError}` : "");
    this.deps.onStateRecord?.({ state: next, previous, detail });
  }

  selfId(): string {
    return this.auth.account?.id ?? "";
  }

  get account(): Account | null {
    return this.auth.account;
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
    const generation = ++this.teardownGen;
    this.lastError = null;
    this.setState("connecting");
    const stillWanted = () => generation === this.teardownGen;
    try {
      if (registering)
        await this.auth.register(username, password, remember, inviteCode, {
          stillWanted,
        });
      else await this.auth.login(username, password, remember, { stillWanted });
    } catch (error) {
      if (!stillWanted()) return;
      this.lastError = authErrorText(
        error,
        registering ? JOIN_FALLBACK : SIGN_IN_FALLBACK,
      );
      this.setState("error");
      this.emit();
      return;
    }
    if (!stillWanted()) return;
    this.client.connect();
  }

  resume(): boolean {
    if (this.auth.state !== "authenticated" || !this.auth.token) return false;
    this.lastError = null;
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
    this.teardownGen += 1;
    this.client.close();
    this.outbox.clear();
    const revocation = this.auth.logout();
    this.resetClients();
    this.setState("offline");
    this.emit();
    const result = await revocation;
    // The sign-out notice depends on the server's answer.
    this.emit();
    return result;
  }

  disconnect(): void {
    this.teardownGen += 1;
    this.client.close();
    this.setState("offline");
    this.resetClients();
  }

  /** A replaced connection: closed, and its bridge publisher gone. */
  dispose(): void {
    this.disconnect();
    this.bridge.dispose();
    this.listeners.clear();
  }

  get stayLoggedIn(): boolean {
    return this.auth.stayLoggedIn;
  }

  forgetDevice(): void {
    this.auth.forgetDevice();
    this.emit();
  }

  rememberDevice(): void {
    this.auth.rememberDevice();
    this.emit();
  }

  get revocationPending(): boolean {
    return this.auth.revocationPending;
  }

  async retryRevocation(): Promise<Revocation> {
    this.revocationRetrying = true;
    this.emit();
    try {
      return await this.auth.retryRevocation();
    } finally {
      this.revocationRetrying = false;
      this.emit();
    }
  }

  private resetClients(): void {
    for (const c of [
      this.ops,
      this.dock,
      this.schedule,
      this.onboarding,
      this.preflight,
      this.debrief,
      this.knowledge,
      this.training,
      this.analytics,
      this.packs,
      this.automation,
      this.catalog,
      this.positions,
      this.actions,
      this.quickActions,
    ])
      c.reset();
    this.bridge.reset();
  }

  private onClientState(state: ClientState): void {
    if (state === "open") {
      this.setState("online");
      this.onOpen();
    } else if (state === "reconnecting") {
      this.setState("reconnecting");
    } else if (state === "closed") {
      if (this.state !== "error") this.setState("offline");
    }
  }

  private onFatal(code: string): void {
    if (code === "authFailed" || code === "sessionExpired") {
      this.auth.forgetLocal();
      this.outbox.clear();
    }
    this.lastError = code;
    this.setState("error");
    this.emit();
  }

  /** What a fresh session does first, in this order. */
  private onOpen(): void {
    this.flushOutbox();
    if (this.myCustomStatus)
      this.quiet("presence.setStatus", { customStatus: this.myCustomStatus });
    void this.fetchServerRoles();
    void this.fetchMe();
    void this.fetchServerMembers();
    void this.fetchCategories();
    void this.fetchServerFeatures();
    void this.ops.load().then(() => this.bridge.publishCurrent());
    this.quickActions.target = {};
    void this.quickActions.load();
    void this.dock.load();
    void this.schedule.load();
    void this.onboarding.load();
    void this.knowledge.load();
    void this.training.load();
    // Cached tactical boards would resync here; none are kept yet.
    void this.listChannels();
    void this.loadSummaries();
  }

  // ---- requests ---------------------------------------------------------

  private request(method: string, params: unknown): Promise<unknown> {
    return this.client.request(method, params);
  }

  /** A request whose failure does not matter (presence, typing, read marks). */
  private quiet(method: string, params: unknown): void {
    if (this.state !== "online") return;
    this.request(method, params).catch(() => {});
  }

  private flushOutbox(): void {
    for (const entry of this.outbox.list()) {
      if (entry.op.session !== this.sessionEpoch) {
        this.outbox.remove(entry.id);
        continue;
      }
      const { channelId, body, replyToId, attachments, idempotencyKey } =
        entry.op;
      this.request("message.send", {
        channelId,
        body,
        replyToId,
        attachments,
        idempotencyKey,
      }).then(
        (message) => {
          this.outbox.remove(entry.id);
          if (isObject(message)) this.storeMessage(message as ServerMessage);
          this.emit();
        },
        () => {
          /* stays queued for the next open */
        },
      );
    }
    this.emit();
  }

  // ---- presence and identity --------------------------------------------

  setPresence(state: string): void {
    this.quiet("presence.set", { state });
  }

  setCustomStatus(
    status: { emoji?: string | null; text?: string | null } | null,
  ): void {
    this.myCustomStatus = normalizeCustomStatus(status);
    this.quiet("presence.setStatus", { customStatus: this.myCustomStatus });
    this.emit();
  }

  async setActivity(
    activity: unknown,
  ): Promise<"offline" | "unsupported" | "ok" | "error"> {
    if (this.state !== "online") return "offline";
    if (!this.supportsFeature("presenceActivity")) return "unsupported";
    try {
      await this.request("presence.setActivity", { activity });
      return "ok";
    } catch {
      return "error";
    }
  }

  sendTyping(channelId: string, typing: boolean): void {
    this.quiet("typing.set", { channelId, typing });
  }

  private async read<T>(
    method: string,
    take: (answer: unknown) => void,
    onFailure?: () => void,
  ): Promise<T | void> {
    try {
      take(await this.request(method, null));
    } catch {
      onFailure?.();
    }
    this.emit();
  }

  fetchServerRoles() {
    return this.read("server.roles", (a) => {
      this.serverRoles = isList(a) ? (a.filter(isObject) as Obj[]) : [];
    });
  }

  fetchMe() {
    return this.read("server.me", (a) => {
      if (!isObject(a)) return;
      this.myRoleIds = texts(a.roleIds);
      this.myCapabilities = texts(a.capabilities);
      if (!this.auth.account && isObject(a.account))
        this.auth.account = a.account as Account;
    });
  }

  fetchCategories() {
    return this.read("category.list", (a) => {
      this.categories = isList(a) ? (a.filter(isObject) as Obj[]) : [];
    });
  }

  fetchServerMembers() {
    return this.read("server.members", (a) => {
      this.serverMembers = isList(a) ? (a.filter(isObject) as Obj[]) : [];
    });
  }

  fetchServerFeatures() {
    return this.read(
      "server.info",
      (a) => {
        const info = isObject(a) ? a : {};
        this.serverFeatures = texts(info.features);
        const text = (v: unknown) => (typeof v === "string" ? v : "");
        this.identityInfo = {
          name: text(info.name),
          icon: text(info.icon),
          iconImage: text(info.iconImage),
        };
      },
      () => {
        this.serverFeatures = [];
      },
    );
  }

  capabilities(): string[] {
    return this.myCapabilities;
  }

  hasCapability(capability: string): boolean {
    return (
      this.myCapabilities.includes("administrator") ||
      this.myCapabilities.includes(capability)
    );
  }

  roles(): Obj[] {
    return this.serverRoles;
  }

  members(): Obj[] {
    return this.serverMembers;
  }

  memberRoleIds(userId: string): string[] {
    const member = this.serverMembers.find((m) => m.id === userId);
    return member ? texts(member.roleIds) : [];
  }

  supportsFeature(name: string): boolean {
    return this.serverFeatures.includes(name);
  }

  communityIdentity() {
    return this.identityInfo;
  }

  resolveUsers(ids: Iterable<string>): void {
    if (this.state !== "online") return;
    const wanted = [...new Set(ids)].filter(
      (id) => id && !this.userNames.has(id) && !this.asked.has(id),
    );
    if (wanted.length === 0) return;
    for (const id of wanted) this.asked.add(id);
    this.request("user.resolve", { userIds: wanted }).then(
      (answer) => {
        if (!isList(answer)) return;
        for (const row of answer) {
          if (
            isObject(row) &&
            typeof row.userId === "string" &&
            typeof row.displayName === "string"
          )
            this.userNames.set(row.userId, row.displayName);
        }
        this.emit();
      },
      () => {},
    );
  }

  displayNameOf(userId: string): string {
    const known = this.userNames.get(userId);
    if (known !== undefined) return known;
    if (this.state === "online" && !this.asked.has(userId)) {
      this.nameQueue.add(userId);
      if (!this.nameFlushScheduled) {
        this.nameFlushScheduled = true;
        (this.deps.defer ?? queueMicrotask)(() => {
          this.nameFlushScheduled = false;
          const ids = [...this.nameQueue];
          this.nameQueue.clear();
          this.resolveUsers(ids);
        });
      }
    }
    return userId;
  }

  // ---- chat -------------------------------------------------------------

  async listChannels(): Promise<Channel[]> {
    try {
      const answer = await this.request("channel.list", null);
      if (isList(answer))
        this.channels = answer.filter(
          (c): c is Channel => isObject(c) && typeof c.id === "string",
        );
    } catch {
      /* the previous list stays */
    }
    this.emit();
    return this.channels;
  }

  async createChannel(name: string): Promise<Channel> {
    const created = (await this.request("channel.create", { name })) as Channel;
    if (isObject(created) && !this.channels.some((c) => c.id === created.id))
      this.channels = [...this.channels, created];
    this.emit();
    return created;
  }

  async loadSummaries(): Promise<void> {
    try {
      const answer = await this.request("channel.summaries", null);
      if (isList(answer)) this.summaries = answer.filter(isObject) as Obj[];
    } catch {
      /* the previous summaries stay */
    }
    this.emit();
  }

  markRead(channelId: string): void {
    if (this.state !== "online") return;
    this.request("channel.read", { channelId }).then(
      () => this.loadSummaries(),
      () => {},
    );
  }

  async listMessages(
    channelId: string,
    limit?: number,
    before?: string,
  ): Promise<ServerMessage[]> {
    const params: Obj = { channelId };
    if (limit !== undefined) params.limit = limit;
    if (before !== undefined) params.before = before;
    const answer = await this.request("message.list", params);
    const page = isObject(answer) ? answer : {};
    const messages = isList(page.messages)
      ? (page.messages.filter(isObject) as ServerMessage[])
      : [];
    for (const m of messages) this.storeMessage(m);
    this.hasMoreByChannel.set(channelId, page.hasMore === true);
    this.emit();
    return messages;
  }

  storeMessage(message: ServerMessage): void {
    const list = this.messagesByChannel.get(message.channelId) ?? [];
    const at = list.findIndex((m) => m.id === message.id);
    let next: ServerMessage[];
    if (at >= 0) next = list.map((m, i) => (i === at ? message : m));
    else next = [...list, message].sort(byTimeThenId);
    this.messagesByChannel.set(message.channelId, next);
  }

  private removeMessage(channelId: string, messageId: string): void {
    const list = this.messagesByChannel.get(channelId);
    if (list)
      this.messagesByChannel.set(
        channelId,
        list.filter((m) => m.id !== messageId),
      );
  }

  async sendMessage(
    channelId: string,
    body: string,
    replyToId: string | null = null,
    attachments: unknown[] = [],
  ): Promise<ServerMessage | null> {
    const idempotencyKey = newIdempotencyKey(
      "message.send",
      this.deps.now(),
      this.deps.random,
    );
    if (this.state !== "online") {
      this.outbox.add({
        id: outboxId(this.deps.now(), this.deps.random),
        op: {
          channelId,
          body,
          replyToId,
          attachments,
          session: this.sessionEpoch,
          idempotencyKey,
        },
      });
      this.emit();
      return null;
    }
    const message = (await this.request("message.send", {
      channelId,
      body,
      replyToId,
      attachments,
      idempotencyKey,
    })) as ServerMessage;
    if (isObject(message)) this.storeMessage(message);
    this.emit();
    return message;
  }

  async editMessage(messageId: string, body: string): Promise<ServerMessage> {
    const message = (await this.request("message.edit", {
      messageId,
      body,
    })) as ServerMessage;
    if (isObject(message)) this.storeMessage(message);
    this.emit();
    return message;
  }

  async toggleReaction(
    messageId: string,
    emoji: string,
  ): Promise<ServerMessage> {
    const message = (await this.request("message.react", {
      messageId,
      emoji,
    })) as ServerMessage;
    if (isObject(message)) this.storeMessage(message);
    this.emit();
    return message;
  }

  async deleteMessage(messageId: string, channelId: string): Promise<void> {
    await this.request("message.delete", { messageId, channelId });
    this.removeMessage(channelId, messageId);
    this.emit();
    void this.loadSummaries();
  }

  async searchMessages(
    query: string,
    channelId: string | null,
    hasAttachment: boolean | null,
  ): Promise<ServerMessage[]> {
    const answer = await this.request("message.search", {
      query,
      channelId,
      hasAttachment,
    });
    return isList(answer) ? (answer.filter(isObject) as ServerMessage[]) : [];
  }

  setActiveChannel(channelId: string | null): void {
    this.activeChannel = channelId;
    if (channelId !== null) {
      this.unreadByChannel.set(channelId, 0);
      this.markRead(channelId);
    }
    this.emit();
  }

  messagesIn(channelId: string): ServerMessage[] {
    return this.messagesByChannel.get(channelId) ?? [];
  }

  hasMoreIn(channelId: string): boolean {
    return this.hasMoreByChannel.get(channelId) ?? false;
  }

  unreadIn(channelId: string): number {
    return this.unreadByChannel.get(channelId) ?? 0;
  }

  channelList(): Channel[] {
    return this.channels;
  }

  channelSummaries(): Obj[] {
    return this.summaries;
  }

  get pendingCount(): number {
    return this.outbox.size;
  }

  // ---- calls ------------------------------------------------------------

  requestCallJoin(channelId: string): Promise<unknown> {
    const id = ++this.joinCounter;
    const socket = this.callSocket;
    const join: UnsettledJoin = {
      channelId,
      answered: false,
      listedAfterAnswer: false,
      callerDone: false,
      failed: false,
    };
    this.joins.set(id, join);
    const settle = () => {
      join.answered = true;
      (this.deps.defer ?? queueMicrotask)(() => {
        if (this.callSocket !== socket || !this.joins.has(id)) return;
        join.callerDone = true;
        if (join.listedAfterAnswer) {
          this.joins.delete(id);
          this.tellCallMembership();
        }
      });
    };
    return this.request("call.join", { channelId }).then(
      (result) => {
        settle();
        return result;
      },
      (error) => {
        join.answered = true;
        join.failed = true;
        this.joins.delete(id);
        this.tellCallMembership();
        throw error;
      },
    );
  }

  private noteListed(channelId: string): void {
    const self = this.selfId();
    const listed = (this.callByChannel.get(channelId) ?? []).some(
      (p) => p.userId === self,
    );
    if (!listed) return;
    for (const [id, join] of this.joins) {
      if (join.channelId !== channelId || !join.answered) continue;
      join.listedAfterAnswer = true;
      if (join.callerDone) this.joins.delete(id);
    }
  }

  async joinCall(channelId: string): Promise<boolean> {
    return (await this.joinCallOutcome(channelId)) === "joined";
  }

  async joinCallOutcome(
    channelId: string,
  ): Promise<"joined" | "refused" | "failed"> {
    const result = await this.joinCallResult(channelId);
    if (result.ok) return "joined";
    return result.code === 400 || result.code === 403 || result.code === 404
      ? "refused"
      : "failed";
  }

  async joinCallResult(
    channelId: string,
  ): Promise<
    { ok: true } | { ok: false; code: number | null; message: string }
  > {
    if (this.state !== "online")
      return { ok: false, code: null, message: "offline" };
    try {
      await this.requestCallJoin(channelId);
      return { ok: true };
    } catch (error) {
      const failure = toOpsError(error);
      return {
        ok: false,
        code: typeof failure.code === "number" ? failure.code : null,
        message: failure.message,
      };
    }
  }

  leaveCall(channelId: string): void {
    this.quiet("call.leave", { channelId });
  }

  setCallMuted(channelId: string, muted: boolean): void {
    this.selfMuted.set(channelId, muted);
    this.quiet("call.setMuted", { channelId, muted });
  }

  setCallScreenSharing(channelId: string, sharing: boolean): void {
    this.quiet("call.setScreenSharing", { channelId, sharing });
  }

  callParticipants(channelId: string): CallParticipant[] {
    return this.callByChannel.get(channelId) ?? [];
  }

  inCall(channelId: string): boolean {
    const self = this.selfId();
    return this.callParticipants(channelId).some((p) => p.userId === self);
  }

  callListedFresh(channelId: string): boolean | null {
    if (this.state !== "online") return null;
    if (!this.fresh.snapshot && !this.fresh.channels.has(channelId))
      return null;
    return this.inCall(channelId);
  }

  callJoinPending(): boolean {
    return this.joins.size > 0;
  }

  lastSelfMuted(channelId: string): boolean | undefined {
    return this.selfMuted.get(channelId);
  }

  get callSocketGen(): number {
    return this.callSocket;
  }

  async requestVoiceToken(
    channelId: string,
  ): Promise<Obj | "unconfigured" | null> {
    if (this.state !== "online") return null;
    let timer: unknown = null;
    try {
      const answer = await Promise.race([
        this.request("voice.token", { channelId }),
        new Promise((_, reject) => {
          timer = this.deps.timers.setTimeout(
            () => reject(new Error("voice.token timed out")),
            10_000,
          );
        }),
      ]);
      return isObject(answer) ? answer : null;
    } catch (error) {
      return toOpsError(error).code === 501 ? "unconfigured" : null;
    } finally {
      if (timer !== null) this.deps.timers.clearTimeout(timer);
    }
  }

  private noteSelfMute(participants: CallParticipant[], channelId: string) {
    const self = participants.find((p) => p.userId === this.selfId());
    if (self && typeof self.muted === "boolean")
      this.selfMuted.set(channelId, self.muted);
  }

  // ---- status hub -------------------------------------------------------

  async fetchHubHistory(limit = 50): Promise<void> {
    try {
      const answer = await this.request("hub.history", { limit });
      if (isList(answer))
        this.hubLog = (answer.filter(isObject) as HubEvent[]).slice(
          -HUB_LOG_LIMIT,
        );
    } catch {
      /* the log stays */
    }
    this.emit();
  }

  async resyncHub(): Promise<void> {
    try {
      const answer = await this.request("hub.resync", null);
      if (isObject(answer) && isObject(answer.state)) {
        this.liveHub = answer.state as unknown as HubState;
        this.hubSeq = typeof answer.seq === "number" ? answer.seq : 0;
      }
    } catch {
      /* stays as it was */
    }
    this.emit();
  }

  hubState(): HubState | null {
    return this.liveHub;
  }

  hubHistory(): HubEvent[] {
    return this.hubLog;
  }

  addSquadron(name: string, pilots: unknown) {
    const id = `sqn-${slug(name)}`;
    return this.request("commander.addSquadron", { id, name, pilots });
  }

  addOperation(name: string, phase: string) {
    const id = `op-${slug(name)}`;
    return this.request("commander.addOperation", { id, name, phase });
  }

  // ---- events -----------------------------------------------------------

  private onEvent(frame: Envelope): void {
    const p = frame.payload;
    if (!isObject(p) || typeof p.type !== "string") return;
    const handler = this.events[p.type];
    if (handler) handler.call(this, p);
  }

  private readonly events: Record<string, (p: Obj) => void> = {
    presence(this: ServerConnection, p) {
      const presence = p.presence;
      if (!isObject(presence) || typeof presence.userId !== "string") return;
      this.presences = new Map(this.presences).set(
        presence.userId,
        presence as unknown as Presence,
      );
      this.emit();
      this.displayNameOf(presence.userId);
    },
    presenceSnapshot(this: ServerConnection, p) {
      const all = isList(p.presences) ? p.presences : [];
      const next = new Map<string, Presence>();
      for (const x of all)
        if (isObject(x) && typeof x.userId === "string")
          next.set(x.userId, x as unknown as Presence);
      this.presences = next;
      this.emit();
      this.resolveUsers(next.keys());
    },
    typing(this: ServerConnection, p) {
      if (typeof p.channelId !== "string" || typeof p.userId !== "string")
        return;
      const list = this.typing.get(p.channelId) ?? [];
      const next = p.typing
        ? list.includes(p.userId)
          ? list
          : [...list, p.userId]
        : list.filter((u) => u !== p.userId);
      this.typing = new Map(this.typing).set(p.channelId, next);
      this.emit();
    },
    message(this: ServerConnection, p) {
      const m = p.message;
      if (!isObject(m) || typeof m.channelId !== "string") return;
      const message = m as ServerMessage;
      this.storeMessage(message);
      if (
        message.channelId !== this.activeChannel &&
        message.authorId !== this.selfId()
      )
        this.unreadByChannel.set(
          message.channelId,
          this.unreadIn(message.channelId) + 1,
        );
      this.onMessage?.(message);
      this.emit();
      this.displayNameOf(message.authorId);
    },
    channel(this: ServerConnection, p) {
      const c = p.channel;
      if (!isObject(c) || typeof c.id !== "string") return;
      if (!this.channels.some((x) => x.id === c.id))
        this.channels = [...this.channels, c as Channel];
      this.emit();
    },
    channelDeleted(this: ServerConnection, p) {
      const id = p.channelId;
      if (typeof id !== "string") return;
      this.channels = this.channels.filter((c) => c.id !== id);
      this.summaries = this.summaries.filter((s) => s.channelId !== id);
      if (this.callByChannel.delete(id)) {
        this.fresh.channels.add(id);
        this.tellCallMembership();
      }
      this.emit();
    },
    read(this: ServerConnection) {
      void this.loadSummaries();
    },
    call(this: ServerConnection, p) {
      if (typeof p.channelId !== "string") return;
      const participants = (
        isList(p.participants) ? p.participants.filter(isObject) : []
      ) as CallParticipant[];
      this.callByChannel.set(p.channelId, participants);
      this.fresh.channels.add(p.channelId);
      this.noteSelfMute(participants, p.channelId);
      this.noteListed(p.channelId);
      this.tellCallMembership();
      this.emit();
      this.dock.invalidate();
    },
    callSnapshot(this: ServerConnection, p) {
      const rooms = isList(p.rooms) ? p.rooms.filter(isObject) : [];
      const next = new Map<string, CallParticipant[]>();
      for (const room of rooms) {
        if (typeof room.channelId !== "string") continue;
        const participants = (
          isList(room.participants) ? room.participants.filter(isObject) : []
        ) as CallParticipant[];
        next.set(room.channelId, participants);
      }
      this.callByChannel = next;
      this.callSnapshotSeq += 1;
      this.fresh.snapshot = true;
      for (const [channelId, participants] of next) {
        this.noteSelfMute(participants, channelId);
        this.noteListed(channelId);
      }
      this.tellCallMembership();
      this.emit();
      this.dock.invalidate();
      this.resolveUsers(
        [...next.values()].flat().map((participant) => participant.userId),
      );
    },
    voiceMigrate(this: ServerConnection, p) {
      if (typeof p.channelId !== "string") return;
      for (const l of [...this.voiceMigrateListeners]) l(p.channelId);
    },
    messageDeleted(this: ServerConnection, p) {
      if (typeof p.channelId !== "string" || typeof p.messageId !== "string")
        return;
      this.removeMessage(p.channelId, p.messageId);
      void this.loadSummaries();
      this.emit();
    },
    hubSnapshot(this: ServerConnection, p) {
      const s = p.snapshot;
      if (!isObject(s)) return;
      this.liveHub = s.state as HubState;
      this.hubSeq = typeof s.seq === "number" ? s.seq : 0;
      this.emit();
      if (this.hubLog.length === 0) void this.fetchHubHistory();
    },
    hubEvent(this: ServerConnection, p) {
      const event = p.event;
      if (!this.liveHub || !isObject(event) || typeof event.seq !== "number")
        return;
      if (event.seq === this.hubSeq + 1) {
        this.liveHub = reduceHub(this.liveHub, event as HubEvent);
        this.hubSeq = event.seq;
        this.hubLog = [...this.hubLog, event as HubEvent].slice(-HUB_LOG_LIMIT);
        this.emit();
      } else if (event.seq > this.hubSeq + 1) {
        void this.resyncHub();
      }
    },
    opsEvent(this: ServerConnection, p) {
      this.ops.onEvent(p.event);
      this.dock.invalidate();
      this.preflight.invalidate();
      void this.bridge.publishCurrent();
    },
    scheduleEvent(this: ServerConnection, p) {
      this.schedule.onEvent(p.event);
      this.preflight.invalidate();
      if (this.onboarding.loaded) void this.onboarding.load();
    },
    preflightChanged(this: ServerConnection, p) {
      this.preflight.invalidate(
        typeof p.operationId === "string" ? p.operationId : null,
      );
      this.dock.invalidate();
    },
    onboardingChanged(this: ServerConnection) {
      void this.onboarding.load();
    },
    debriefChanged(this: ServerConnection, p) {
      this.debrief.changed(p.id);
      if (this.training.loaded) void this.training.load();
    },
    knowledgeChanged(this: ServerConnection) {
      void this.knowledge.load();
    },
    trainingChanged(this: ServerConnection) {
      void this.training.load();
    },
    trainingReminder(this: ServerConnection, p) {
      this.training.addReminder(p.reminder);
    },
    automationChanged(this: ServerConnection) {
      if (this.automation.loaded) void this.automation.load();
    },
    automationNotice(this: ServerConnection, p) {
      this.automation.addNotice(p);
    },
    packsChanged(this: ServerConnection) {
      if (this.packs.loaded) void this.packs.load();
    },
    actionsChanged(this: ServerConnection) {
      this.actions.changed();
      this.quickActions.changed();
    },
    catalogChanged(this: ServerConnection) {
      this.catalog.changed();
    },
    catalogSync(this: ServerConnection, p) {
      this.catalog.syncNotice(p);
    },
    positionUpdate(this: ServerConnection, p) {
      this.positions.update(p.update);
      for (const listener of [...this.positionListeners]) listener(p.update);
    },
    profileCardChanged(this: ServerConnection, p) {
      if (typeof p.accountId !== "string") return;
      for (const l of [...this.profileCardListeners]) l(p.accountId);
    },
  };
}
