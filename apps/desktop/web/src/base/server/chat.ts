/**
 * The community's chat as the server keeps it: channels and their summaries,
 * the messages of each channel (ordered by time, then id), unread counts, the
 * active channel, and the outbox of messages written while the link was down.
 */
import { insertMessage } from "../chat/order";
import type { TimerId } from "../env";
import {
  type Channel,
  type ChannelSummary,
  type ServerMessage,
  parseChannel,
  parseMessage,
  parseSummary,
} from "../parse/chat";
import { isObject } from "../records";
import type { OpenPhase, SessionCore } from "./core";
import { type EventHandlers, type RequestHooks, StateStore } from "./domain";
import { newIdempotencyKey } from "./errors";
import type { NamesStore } from "./names";
import { Outbox, outboxId } from "./outbox";

export type { Channel, ChannelSummary, ServerMessage };

export interface ChatState {
  channels: Channel[];
  summaries: ChannelSummary[];
  hasMoreByChannel: ReadonlyMap<string, boolean>;
  unreadByChannel: ReadonlyMap<string, number>;
  activeChannel: string | null;
}

/** A failure the server sent (it has a code), as against a link that went away. */
const answeredByServer = (error: unknown) =>
  isObject(error) && typeof error.code === "number";

/** The shortest time between two read marks of one channel. */
export const READ_MARK_GAP_MS = 1000;

export class ChatStore extends StateStore<ChatState> {
  readonly outbox = new Outbox();
  /** Per channel: when the last read mark went out, the one waiting, and
   * how many of this client's marks the server has still to echo. */
  private readonly reads = new Map<
    string,
    { sentAt: number; timer?: TimerId; echoes: number }
  >();
  private summariesRun: Promise<void> | null = null;
  private summariesNext: Promise<void> | null = null;
  /** Each channel's messages, kept outside the state value (see `ChannelMessages`). */
  private readonly messagesByChannel = new Map<string, ChannelMessages>();
  /** The one observer of received chat messages. */
  onMessage: ((message: ServerMessage) => void) | null = null;

  constructor(
    private readonly core: SessionCore,
    private readonly names: NamesStore,
    /** The hooks its changes go through: the connection's, or ones that tell only its own views. */
    hooks: RequestHooks = core.hooks,
  ) {
    super(
      {
        channels: [],
        summaries: [],
        hasMoreByChannel: new Map(),
        unreadByChannel: new Map(),
        activeChannel: null,
      },
      hooks,
    );
  }

  open(phase: OpenPhase): void {
    if (phase === "resend") {
      // Marks of an earlier session are not echoed on this one.
      this.forgetReads();
      this.flushOutbox();
    }
    if (phase === "show") {
      void this.listChannels();
      void this.loadSummaries();
    }
  }

  signedOut(): void {
    this.outbox.clear();
    this.forgetReads();
  }

  private forgetReads(): void {
    for (const mark of this.reads.values())
      if (mark.timer !== undefined) this.core.timers.clearTimeout(mark.timer);
    this.reads.clear();
  }

  readonly events: EventHandlers = {
    message: (p) => {
      const message = this.core.read("message", p.message, parseMessage);
      if (!message) return;
      this.put(message);
      const { activeChannel, unreadByChannel } = this.state;
      if (
        message.channelId !== activeChannel &&
        message.authorId !== this.core.selfId()
      )
        this.replace({
          ...this.state,
          unreadByChannel: new Map(unreadByChannel).set(
            message.channelId,
            this.unreadIn(message.channelId) + 1,
          ),
        });
      this.onMessage?.(message);
      this.notify();
      this.names.displayNameOf(message.authorId);
    },
    channel: (p) => {
      const c = this.core.read("channel", p.channel, parseChannel);
      if (!c) return;
      if (!this.state.channels.some((x) => x.id === c.id))
        this.replace({ ...this.state, channels: [...this.state.channels, c] });
      this.notify();
    },
    channelDeleted: (p) => {
      const id = p.channelId;
      if (typeof id !== "string") return;
      this.patch({
        channels: this.state.channels.filter((c) => c.id !== id),
        summaries: this.state.summaries.filter((s) => s.channelId !== id),
      });
    },
    // A read by someone else leaves this member's counts as they were, and
    // the echo of this client's own mark is answered by the reload the mark
    // makes itself; only a read from the member's other devices reloads.
    read: (p) => {
      if (typeof p.userId === "string" && p.userId !== this.core.selfId())
        return;
      const mark =
        typeof p.channelId === "string" ? this.reads.get(p.channelId) : null;
      if (mark && mark.echoes > 0) {
        mark.echoes -= 1;
        return;
      }
      void this.loadSummaries();
    },
    messageDeleted: (p) => {
      if (typeof p.channelId !== "string" || typeof p.messageId !== "string")
        return;
      this.removeMessage(p.channelId, p.messageId);
      void this.loadSummaries();
      this.notify();
    },
  };

  private flushOutbox(): void {
    for (const entry of this.outbox.list()) {
      if (entry.op.session !== this.core.sessionEpoch) {
        this.outbox.remove(entry.id);
        continue;
      }
      const { channelId, body, replyToId, attachments, idempotencyKey } =
        entry.op;
      this.core
        .request("message.send", {
          channelId,
          body,
          replyToId,
          attachments,
          idempotencyKey,
        })
        .then(
          (message) => {
            this.outbox.remove(entry.id);
            this.putRead(message);
            this.notify();
          },
          () => {
            /* stays queued for the next open */
          },
        );
    }
    this.notify();
  }

  async listChannels(): Promise<Channel[]> {
    try {
      const answer = await this.core.request("channel.list", null);
      if (Array.isArray(answer))
        this.replace({
          ...this.state,
          channels: this.core.readList("channel", answer, parseChannel),
        });
    } catch {
      /* the previous list stays */
    }
    this.notify();
    return this.state.channels;
  }

  async createChannel(name: string): Promise<Channel> {
    const answer = await this.core.request("channel.create", { name });
    const created = this.core.read("channel", answer, parseChannel);
    if (!created) throw new Error("unreadable channel");
    const { channels } = this.state;
    if (!channels.some((c) => c.id === created.id))
      this.replace({ ...this.state, channels: [...channels, created] });
    this.notify();
    return created;
  }

  /**
   * Fetches the summaries again. Asked while a fetch is out, one more fetch
   * follows it (its answer may predate the change the caller saw), and every
   * caller until then shares that one.
   */
  loadSummaries(): Promise<void> {
    if (!this.summariesRun) {
      const run = this.fetchSummaries().finally(() => {
        if (this.summariesRun === run) this.summariesRun = null;
      });
      this.summariesRun = run;
      return run;
    }
    this.summariesNext ??= this.summariesRun.then(() => {
      this.summariesNext = null;
      return this.loadSummaries();
    });
    return this.summariesNext;
  }

  private async fetchSummaries(): Promise<void> {
    try {
      const answer = await this.core.request("channel.summaries", null);
      if (Array.isArray(answer))
        this.replace({
          ...this.state,
          summaries: this.core.readList("summary", answer, parseSummary),
        });
    } catch {
      /* the previous summaries stay */
    }
    this.notify();
  }

  /**
   * Marks a channel read on the server, at most once a second per channel:
   * asked again sooner, one more mark goes out when the second is over, so
   * the messages that arrived meanwhile are read too.
   */
  markRead(channelId: string): void {
    if (!this.core.isOnline()) return;
    const mark = this.reads.get(channelId);
    if (mark?.timer !== undefined) return;
    const wait = mark ? mark.sentAt + READ_MARK_GAP_MS - this.core.now() : 0;
    if (wait <= 0) {
      this.sendRead(channelId);
      return;
    }
    mark!.timer = this.core.timers.setTimeout(() => {
      mark!.timer = undefined;
      if (this.core.isOnline()) this.sendRead(channelId);
    }, wait);
  }

  /**
   * Sends the channel's waiting read mark now. Called when the user leaves
   * the channel: what arrives afterwards must not be counted as read.
   */
  settleRead(channelId: string): void {
    const mark = this.reads.get(channelId);
    if (mark?.timer === undefined) return;
    this.core.timers.clearTimeout(mark.timer);
    mark.timer = undefined;
    if (this.core.isOnline()) this.sendRead(channelId);
  }

  private sendRead(channelId: string): void {
    const mark = this.reads.get(channelId) ?? { sentAt: 0, echoes: 0 };
    mark.sentAt = this.core.now();
    mark.echoes += 1;
    this.reads.set(channelId, mark);
    this.core.request("channel.read", { channelId }).then(
      () => this.loadSummaries(),
      () => {},
    );
  }

  async listMessages(
    channelId: string,
    limit?: number,
    before?: string,
  ): Promise<ServerMessage[]> {
    const params: Record<string, unknown> = { channelId };
    if (limit !== undefined) params.limit = limit;
    if (before !== undefined) params.before = before;
    const answer = await this.core.request("message.list", params);
    const page = isObject(answer) ? answer : {};
    const messages = this.core.readList("message", page.messages, parseMessage);
    for (const m of messages) this.put(m);
    this.replace({
      ...this.state,
      hasMoreByChannel: new Map(this.state.hasMoreByChannel).set(
        channelId,
        page.hasMore === true,
      ),
    });
    this.notify();
    return messages;
  }

  /** Keeps a message: replaces the one with its id, or adds it in order. */
  storeMessage(message: unknown): void {
    this.putRead(message);
    this.notify();
  }

  private put(message: ServerMessage): void {
    let held = this.messagesByChannel.get(message.channelId);
    if (!held)
      this.messagesByChannel.set(
        message.channelId,
        (held = new ChannelMessages()),
      );
    held.put(message);
  }

  private removeMessage(channelId: string, messageId: string): void {
    this.messagesByChannel.get(channelId)?.remove(messageId);
  }

  async sendMessage(
    channelId: string,
    body: string,
    replyToId: string | null = null,
    attachments: unknown[] = [],
  ): Promise<ServerMessage | null> {
    const idempotencyKey = newIdempotencyKey(
      "message.send",
      this.core.now(),
      () => this.core.random(),
    );
    const queue = (session: number) => {
      this.outbox.add({
        id: outboxId(this.core.now(), () => this.core.random()),
        op: {
          channelId,
          body,
          replyToId,
          attachments,
          session,
          idempotencyKey,
        },
      });
      this.notify();
      return null;
    };
    if (!this.core.isOnline()) return queue(this.core.sessionEpoch);
    const session = this.core.sessionEpoch;
    try {
      return await this.write("message.send", {
        channelId,
        body,
        replyToId,
        attachments,
        idempotencyKey,
      });
    } catch (error) {
      // A link that drops before the answer leaves the message waiting like
      // one written offline; its key keeps the resend from posting it twice.
      // The server's own refusals carry a code and are the sender's to see.
      if (answeredByServer(error)) throw error;
      return queue(session);
    }
  }

  editMessage(messageId: string, body: string): Promise<ServerMessage> {
    return this.write("message.edit", { messageId, body });
  }

  toggleReaction(messageId: string, emoji: string): Promise<ServerMessage> {
    return this.write("message.react", { messageId, emoji });
  }

  /** A write answered with the message as it now stands. */
  private async write(method: string, params: unknown) {
    const message = this.putRead(await this.core.request(method, params));
    this.notify();
    if (!message) throw new Error("unreadable message");
    return message;
  }

  /** Keeps a message the server answered with, when it reads as one. */
  private putRead(answer: unknown): ServerMessage | null {
    const message = this.core.read("message", answer, parseMessage);
    if (message) this.put(message);
    return message;
  }

  async deleteMessage(messageId: string, channelId: string): Promise<void> {
    await this.core.request("message.delete", { messageId, channelId });
    this.removeMessage(channelId, messageId);
    this.notify();
    void this.loadSummaries();
  }

  async searchMessages(
    query: string,
    channelId: string | null,
    hasAttachment: boolean | null,
  ): Promise<ServerMessage[]> {
    const answer = await this.core.request("message.search", {
      query,
      channelId,
      hasAttachment,
    });
    return this.core.readList("message", answer, parseMessage);
  }

  setActiveChannel(channelId: string | null): void {
    const left = this.state.activeChannel;
    if (left !== null && left !== channelId) this.settleRead(left);
    const unreadByChannel =
      channelId === null
        ? this.state.unreadByChannel
        : new Map(this.state.unreadByChannel).set(channelId, 0);
    this.replace({ ...this.state, activeChannel: channelId, unreadByChannel });
    if (channelId !== null) this.markRead(channelId);
    this.notify();
  }

  /** The channel's messages in order; the same list until one of them changes. */
  messagesIn(channelId: string): ServerMessage[] {
    return this.messagesByChannel.get(channelId)?.shown() ?? NO_MESSAGES;
  }

  /** The channel's newest message, without a copy of the list. */
  newestIn(channelId: string): ServerMessage | undefined {
    return this.messagesByChannel.get(channelId)?.newest();
  }

  hasMoreIn(channelId: string): boolean {
    return this.state.hasMoreByChannel.get(channelId) ?? false;
  }

  unreadIn(channelId: string): number {
    return this.state.unreadByChannel.get(channelId) ?? 0;
  }

  get pendingCount(): number {
    return this.outbox.size;
  }
}

const NO_MESSAGES: ServerMessage[] = [];

/**
 * One channel's messages in order. A busy channel holds many thousands and
 * takes many a second: copying the whole list for each one cost milliseconds
 * apiece, so the list is changed in place, and the views are handed a copy
 * made when they next ask after a change — once for all the messages of a
 * batch of events.
 */
class ChannelMessages {
  private readonly list: ServerMessage[] = [];
  /** The ids held, so a new message needs no search. */
  private readonly ids = new Set<string>();
  private copy: ServerMessage[] | null = NO_MESSAGES;

  put(message: ServerMessage): void {
    insertMessage(this.list, message, this.ids.has(message.id));
    this.ids.add(message.id);
    this.copy = null;
  }

  remove(messageId: string): void {
    if (!this.ids.delete(messageId)) return;
    const at = this.list.findLastIndex((m) => m.id === messageId);
    if (at >= 0) this.list.splice(at, 1);
    this.copy = null;
  }

  newest(): ServerMessage | undefined {
    return this.list.at(-1);
  }

  shown(): ServerMessage[] {
    return (this.copy ??= this.list.slice());
  }
}
