/**
 * The community's chat as the server keeps it: channels and their summaries,
 * the messages of each channel (ordered by time, then id), unread counts, the
 * active channel, and the outbox of messages written while the link was down.
 */
import { isList, isObject } from "../records";
import { timestampMillis } from "../time";
import type { OpenPhase, SessionCore } from "./core";
import { type EventHandlers, StateStore } from "./domain";
import { newIdempotencyKey } from "./errors";
import type { NamesStore } from "./names";
import { Outbox, outboxId } from "./outbox";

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

/** The server's summary of one channel: {channelId, name, unread, lastPreview, lastAt}. */
export interface ChannelSummary {
  channelId?: string;
  [key: string]: unknown;
}

export interface ChatState {
  channels: Channel[];
  summaries: ChannelSummary[];
  messagesByChannel: ReadonlyMap<string, ServerMessage[]>;
  hasMoreByChannel: ReadonlyMap<string, boolean>;
  unreadByChannel: ReadonlyMap<string, number>;
  activeChannel: string | null;
}

const byTimeThenId = (a: ServerMessage, b: ServerMessage) =>
  timestampMillis(a.sentAt) - timestampMillis(b.sentAt) ||
  (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

/** A failure the server sent (it has a code), as against a link that went away. */
const answeredByServer = (error: unknown) =>
  isObject(error) && typeof error.code === "number";

const isMessage = (m: unknown): m is ServerMessage =>
  isObject(m) && typeof m.channelId === "string";

export class ChatStore extends StateStore<ChatState> {
  readonly outbox = new Outbox();
  /** The one observer of received chat messages. */
  onMessage: ((message: ServerMessage) => void) | null = null;

  constructor(
    private readonly core: SessionCore,
    private readonly names: NamesStore,
  ) {
    super(
      {
        channels: [],
        summaries: [],
        messagesByChannel: new Map(),
        hasMoreByChannel: new Map(),
        unreadByChannel: new Map(),
        activeChannel: null,
      },
      core.hooks,
    );
  }

  open(phase: OpenPhase): void {
    if (phase === "resend") this.flushOutbox();
    if (phase === "show") {
      void this.listChannels();
      void this.loadSummaries();
    }
  }

  signedOut(): void {
    this.outbox.clear();
  }

  readonly events: EventHandlers = {
    message: (p) => {
      const message = p.message;
      if (!isMessage(message)) return;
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
      const c = p.channel;
      if (!isObject(c) || typeof c.id !== "string") return;
      if (!this.state.channels.some((x) => x.id === c.id))
        this.replace({
          ...this.state,
          channels: [...this.state.channels, c as Channel],
        });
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
    read: () => {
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
            if (isObject(message)) this.put(message as ServerMessage);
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
      if (isList(answer))
        this.replace({
          ...this.state,
          channels: answer.filter(
            (c): c is Channel => isObject(c) && typeof c.id === "string",
          ),
        });
    } catch {
      /* the previous list stays */
    }
    this.notify();
    return this.state.channels;
  }

  async createChannel(name: string): Promise<Channel> {
    const created = (await this.core.request("channel.create", {
      name,
    })) as Channel;
    const { channels } = this.state;
    if (isObject(created) && !channels.some((c) => c.id === created.id))
      this.replace({ ...this.state, channels: [...channels, created] });
    this.notify();
    return created;
  }

  async loadSummaries(): Promise<void> {
    try {
      const answer = await this.core.request("channel.summaries", null);
      if (isList(answer))
        this.replace({
          ...this.state,
          summaries: answer.filter(isObject) as ChannelSummary[],
        });
    } catch {
      /* the previous summaries stay */
    }
    this.notify();
  }

  markRead(channelId: string): void {
    if (!this.core.isOnline()) return;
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
    const messages = isList(page.messages)
      ? (page.messages.filter(isObject) as ServerMessage[])
      : [];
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
  storeMessage(message: ServerMessage): void {
    this.put(message);
    this.notify();
  }

  private put(message: ServerMessage): void {
    const list = this.messagesIn(message.channelId);
    const at = list.findIndex((m) => m.id === message.id);
    const next =
      at >= 0
        ? list.map((m, i) => (i === at ? message : m))
        : [...list, message].sort(byTimeThenId);
    this.replace({
      ...this.state,
      messagesByChannel: new Map(this.state.messagesByChannel).set(
        message.channelId,
        next,
      ),
    });
  }

  private removeMessage(channelId: string, messageId: string): void {
    const list = this.state.messagesByChannel.get(channelId);
    if (list)
      this.replace({
        ...this.state,
        messagesByChannel: new Map(this.state.messagesByChannel).set(
          channelId,
          list.filter((m) => m.id !== messageId),
        ),
      });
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
    const message = (await this.core.request(method, params)) as ServerMessage;
    if (isObject(message)) this.put(message);
    this.notify();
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
    return isList(answer) ? (answer.filter(isObject) as ServerMessage[]) : [];
  }

  setActiveChannel(channelId: string | null): void {
    const unreadByChannel =
      channelId === null
        ? this.state.unreadByChannel
        : new Map(this.state.unreadByChannel).set(channelId, 0);
    this.replace({ ...this.state, activeChannel: channelId, unreadByChannel });
    if (channelId !== null) this.markRead(channelId);
    this.notify();
  }

  messagesIn(channelId: string): ServerMessage[] {
    return this.state.messagesByChannel.get(channelId) ?? [];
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
