/**
 * The main window's one object per community server: the session core with
 * one store per area of the community, and the device bridge beside them.
 * The session routes each pushed event to the areas that follow its type;
 * views subscribe to the whole connection or to the one area they draw.
 */
import { slug } from "../slug";
import type { BridgeHost } from "../devices/manager";
import type { Account, Revocation } from "../server/auth";
import { type AreaDefinition, type AreaFields, AreaSet } from "../server/area";
import type { Channel, ServerMessage } from "../server/chat";
import {
  type ConnectionDeps,
  type ConnectionState,
  SessionCore,
} from "../server/core";
import type { RequestHooks } from "../server/domain";
import type { Presence } from "../server/presence";
import { AREAS } from "./areas";

export type { ConnectionState, StateRecord } from "../server/core";
export type { Channel, ServerMessage } from "../server/chat";
export type { CallParticipant } from "../server/calls";

export interface ServerConnectionDeps extends ConnectionDeps {
  /** The host's services for the device bridge; none outside the desktop app. */
  bridgeHost?: () => BridgeHost | null;
}

export interface ConnectionView {
  state: ConnectionState;
  lastError: string | null;
  presences: ReadonlyMap<string, Presence>;
  /** How many known presences are not "offline". */
  online: number;
  typing: ReadonlyMap<string, string[]>;
  pending: number;
}

type Areas = AreaFields<typeof AREAS>;

// The class takes each area of the list as a field of the area's name.
// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging, @typescript-eslint/no-empty-object-type
export interface ServerConnection extends Areas {}

// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export class ServerConnection {
  readonly core: SessionCore;
  private readonly areas: AreaSet;
  private view: ConnectionView | null = null;
  /**
   * Rises at every change of the link and of the quiet areas the shell
   * draws; calls, operations and the dock leave it as it is.
   */
  version = 0;

  constructor(deps: ServerConnectionDeps) {
    const core = (this.core = new SessionCore(deps));
    // Areas that tell only their own views (and the whole connection's
    // subscribers, below) take hooks that leave the shell as it is.
    const quiet: RequestHooks = { ...core.hooks, emit: () => {} };
    this.areas = new AreaSet(AREAS, core, quiet, deps);
    Object.assign(this, this.areas.byName());

    const stale = () => (this.view = null);
    core.changes.subscribe(() => {
      this.version += 1;
      stale();
    });
    this.chat.subscribe(stale);
    this.presence.subscribe(stale);
  }

  /** One area of the connection, by its definition. */
  area<T>(definition: AreaDefinition<string, T>): T {
    return this.areas.get(definition);
  }

  // ---- subscription -----------------------------------------------------

  /**
   * Tells the listener of every change of the link and of the quiet areas,
   * calls, operations and the dock among them; chat and presence are
   * followed through their own stores.
   */
  subscribe(listener: () => void): () => void {
    const stops = [
      this.core.changes.subscribe(listener),
      this.calls.subscribe(listener),
      this.ops.subscribe(listener),
      this.dock.subscribe(listener),
    ];
    return () => stops.forEach((stop) => stop());
  }

  /** Tells the listener of every change `snapshot` shows, chat and presence included. */
  subscribeView(listener: () => void): () => void {
    const stops = [
      this.core.changes.subscribe(listener),
      this.chat.subscribe(listener),
      this.presence.subscribe(listener),
    ];
    return () => stops.forEach((stop) => stop());
  }

  /** What the subscription hook gives views; a new object after every change. */
  snapshot(): ConnectionView {
    return (this.view ??= this.makeView());
  }

  private makeView(): ConnectionView {
    return {
      state: this.state,
      lastError: this.lastError,
      presences: this.presences,
      online: this.presence.state.online,
      typing: this.typing,
      pending: this.chat.pendingCount,
    };
  }

  emit(): void {
    this.core.emit();
  }

  /** Members' published positions as the server pushes them. */
  onPositionUpdate(listener: (update: unknown) => void): () => void {
    return this.positions.updates.subscribe(listener);
  }

  onProfileCardChanged(listener: (accountId: string) => void): () => void {
    return this.profileCards.subscribe(listener);
  }

  onVoiceMigrate(listener: (channelId: string) => void): () => void {
    return this.calls.voiceMigrate.subscribe(listener);
  }

  onCallMembership(listener: () => void): () => void {
    return this.calls.membership.subscribe(listener);
  }

  /** The one observer of received chat messages. */
  get onMessage(): ((message: ServerMessage) => void) | null {
    return this.chat.onMessage;
  }

  set onMessage(observer: ((message: ServerMessage) => void) | null) {
    this.chat.onMessage = observer;
  }

  // ---- lifecycle --------------------------------------------------------

  get address(): string {
    return this.core.address;
  }

  get auth() {
    return this.core.auth;
  }

  get client() {
    return this.core.client;
  }

  get state(): ConnectionState {
    return this.core.state;
  }

  get lastError(): string | null {
    return this.core.lastError;
  }

  selfId(): string {
    return this.core.selfId();
  }

  get account(): Account | null {
    return this.core.account;
  }

  connect(username: string, password: string, remember = false) {
    return this.core.connect(username, password, remember);
  }

  register(
    username: string,
    password: string,
    remember = false,
    inviteCode: string | null = null,
  ) {
    return this.core.register(username, password, remember, inviteCode);
  }

  resume(): boolean {
    return this.core.resume();
  }

  get hasRememberedSession(): boolean {
    return this.core.hasRememberedSession;
  }

  logout(): Promise<Revocation> {
    return this.core.logout();
  }

  disconnect(): void {
    this.core.disconnect();
  }

  /** A replaced connection: closed, and its bridge publisher gone. */
  dispose(): void {
    this.core.disconnect();
    this.areas.dispose();
    this.core.dispose();
  }

  get stayLoggedIn(): boolean {
    return this.core.stayLoggedIn;
  }

  forgetDevice(): void {
    this.core.forgetDevice();
  }

  rememberDevice(): void {
    this.core.rememberDevice();
  }

  get revocationPending(): boolean {
    return this.core.revocationPending;
  }

  retryRevocation(): Promise<Revocation> {
    return this.core.retryRevocation();
  }

  // ---- presence and identity --------------------------------------------

  get presences(): ReadonlyMap<string, Presence> {
    return this.presence.state.presences;
  }

  get typing(): ReadonlyMap<string, string[]> {
    return this.presence.state.typing;
  }

  setPresence(state: string): void {
    this.presence.setPresence(state);
  }

  setCustomStatus(
    status: { emoji?: string | null; text?: string | null } | null,
  ): void {
    this.presence.setCustomStatus(status);
  }

  async setActivity(
    activity: unknown,
  ): Promise<"offline" | "unsupported" | "ok" | "error"> {
    if (!this.core.isOnline()) return "offline";
    if (!this.supportsFeature("presenceActivity")) return "unsupported";
    try {
      await this.core.request("presence.setActivity", { activity });
      return "ok";
    } catch {
      return "error";
    }
  }

  sendTyping(channelId: string, typing: boolean): void {
    this.presence.sendTyping(channelId, typing);
  }

  fetchServerMembers() {
    return this.community.fetchServerMembers();
  }

  get categories() {
    return this.community.state.categories;
  }

  get serverFeatures(): string[] {
    return this.community.state.serverFeatures;
  }

  capabilities(): string[] {
    return this.community.state.myCapabilities;
  }

  hasCapability(capability: string): boolean {
    return this.community.hasCapability(capability);
  }

  roles() {
    return this.community.state.serverRoles;
  }

  role(roleId: string) {
    return this.community.role(roleId);
  }

  members() {
    return this.community.state.serverMembers;
  }

  memberRoleIds(userId: string): string[] {
    return this.community.memberRoleIds(userId);
  }

  supportsFeature(name: string): boolean {
    return this.community.supportsFeature(name);
  }

  communityIdentity() {
    return this.community.state.identityInfo;
  }

  resolveUsers(ids: Iterable<string>): void {
    this.names.resolveUsers(ids);
  }

  /** The member's display name, or null while the server has not named them. */
  displayNameOf(userId: string): string | null {
    return this.names.displayNameOf(userId);
  }

  // ---- chat -------------------------------------------------------------

  get channels(): Channel[] {
    return this.chat.state.channels;
  }

  get summaries() {
    return this.chat.state.summaries;
  }

  createChannel(name: string): Promise<Channel> {
    return this.chat.createChannel(name);
  }

  loadSummaries(): Promise<void> {
    return this.chat.loadSummaries();
  }

  markRead(channelId: string): void {
    this.chat.markRead(channelId);
  }

  settleRead(channelId: string): void {
    this.chat.settleRead(channelId);
  }

  listMessages(channelId: string, limit?: number, before?: string) {
    return this.chat.listMessages(channelId, limit, before);
  }

  storeMessage(message: unknown): void {
    this.chat.storeMessage(message);
  }

  sendMessage(
    channelId: string,
    body: string,
    replyToId: string | null = null,
    attachments: unknown[] = [],
  ) {
    return this.chat.sendMessage(channelId, body, replyToId, attachments);
  }

  editMessage(messageId: string, body: string) {
    return this.chat.editMessage(messageId, body);
  }

  toggleReaction(messageId: string, emoji: string) {
    return this.chat.toggleReaction(messageId, emoji);
  }

  deleteMessage(messageId: string, channelId: string) {
    return this.chat.deleteMessage(messageId, channelId);
  }

  searchMessages(
    query: string,
    channelId: string | null,
    hasAttachment: boolean | null,
  ) {
    return this.chat.searchMessages(query, channelId, hasAttachment);
  }

  setActiveChannel(channelId: string | null): void {
    this.chat.setActiveChannel(channelId);
  }

  messagesIn(channelId: string): ServerMessage[] {
    return this.chat.messagesIn(channelId);
  }

  newestIn(channelId: string): ServerMessage | undefined {
    return this.chat.newestIn(channelId);
  }

  hasMoreIn(channelId: string): boolean {
    return this.chat.hasMoreIn(channelId);
  }

  unreadIn(channelId: string): number {
    return this.chat.unreadIn(channelId);
  }

  channelList(): Channel[] {
    return this.chat.state.channels;
  }

  channelSummaries() {
    return this.chat.state.summaries;
  }

  get pendingCount(): number {
    return this.chat.pendingCount;
  }

  // ---- calls ------------------------------------------------------------

  get callSnapshotSeq(): number {
    return this.calls.state.callSnapshotSeq;
  }

  get callSocketGen(): number {
    return this.calls.state.callSocket;
  }

  joinCall(channelId: string) {
    return this.calls.joinCall(channelId);
  }

  joinCallOutcome(channelId: string) {
    return this.calls.joinCallOutcome(channelId);
  }

  joinCallResult(channelId: string) {
    return this.calls.joinCallResult(channelId);
  }

  leaveCall(channelId: string): void {
    this.calls.leaveCall(channelId);
  }

  setCallMuted(channelId: string, muted: boolean): void {
    this.calls.setCallMuted(channelId, muted);
  }

  setCallScreenSharing(channelId: string, sharing: boolean): void {
    this.calls.setCallScreenSharing(channelId, sharing);
  }

  callParticipants(channelId: string) {
    return this.calls.callParticipants(channelId);
  }

  inCall(channelId: string): boolean {
    return this.calls.inCall(channelId);
  }

  callListedFresh(channelId: string): boolean | null {
    return this.calls.callListedFresh(channelId);
  }

  callJoinPending(): boolean {
    return this.calls.callJoinPending();
  }

  lastSelfMuted(channelId: string): boolean | undefined {
    return this.calls.lastSelfMuted(channelId);
  }

  requestVoiceToken(channelId: string) {
    return this.calls.requestVoiceToken(channelId);
  }

  // ---- status hub -------------------------------------------------------

  get hubSeq(): number {
    return this.hub.state.hubSeq;
  }

  hubState() {
    return this.hub.state.liveHub;
  }

  hubHistory() {
    return this.hub.state.hubLog;
  }

  addSquadron(name: string, pilots: unknown) {
    const id = `sqn-${slug(name)}`;
    return this.core.request("commander.addSquadron", { id, name, pilots });
  }

  addOperation(name: string, phase: string) {
    const id = `op-${slug(name)}`;
    return this.core.request("commander.addOperation", { id, name, phase });
  }
}
