/**
 * The open channel's chat on the community server, for the chat view while
 * the link is live: the messages are the connection's, kept current by its
 * events; writes go to the server, and while reconnecting new messages wait
 * in the connection's outbox.
 */
import { canSend } from "../../base/chat/composer";
import { pushRecent, replaceShortcodes } from "../../base/chat/emoji";
import type {
  ServerConnection,
  ServerMessage,
} from "../../base/connection/connection";
import { errorText } from "../../base/server/errors";
import type { MessageInfo } from "../../platform/host/records";
import type { ChatPort, ChatState, SearchRequest } from "../../ui/chat/port";
import { Signal } from "../../base/store";
import { isObject } from "../../base/records";
import { type HostBridge, failureText } from "../../platform/host/bridge";
import type { Attachment } from "../../platform/host/records";
import { AttachmentAddresses, pickAttachments } from "../chat/attachments";

export const SERVER_PAGE = 50;

/** One empty list, so a state with no files keeps the same one. */
const NO_ATTACHMENTS: Attachment[] = [];

// The connection's messages are read whole where they arrive, so each is
// its own view record: an unchanged message keeps its record and its row is
// not drawn again when another one arrives.
const asInfo = (m: ServerMessage): MessageInfo => m;

export class ServerChat implements ChatPort {
  /** The server keeps the reply link. */
  readonly canReply = true;
  private channelId: string | null = null;
  private extra: Pick<
    ChatState,
    | "search"
    | "error"
    | "sending"
    | "replyTo"
    | "recentReactions"
    | "lastSeenId"
  > = {
    search: null,
    error: null,
    sending: false,
    replyTo: null,
    recentReactions: [],
    lastSeenId: null,
  };
  private readonly drafts = new Map<string, string>();
  /** Files waiting to go with each channel's next message. */
  private readonly pending = new Map<string, Attachment[]>();
  private readonly addresses: AttachmentAddresses;
  private readonly changes = new Signal();
  private snapshot: ChatState;
  private stop: (() => void) | null = null;
  /** Whether the open channel is on screen; messages count as seen only then. */
  private showing = false;
  /** The newest message the user had on screen per channel, during this run. */
  private readonly seen = new Map<string, string>();

  constructor(
    private readonly conn: ServerConnection,
    private readonly host: HostBridge,
    /** The catalogue's sentence for a key. */
    private readonly say: (key: string) => string = (key) => key,
  ) {
    this.addresses = new AttachmentAddresses(host);
    this.snapshot = this.build();
  }

  /**
   * The state after a change. Its message list is made when first read: a
   * busy channel changes at every batch of events, a list of its thousands of
   * messages costs a copy of them all, and the log asks for one only when it
   * draws (see `useLogMessages`). Read from the latest state, it is the
   * channel's messages as they are now.
   */
  private build(): ChatState {
    const id = this.channelId;
    const newest = id ? this.conn.newestIn(id) : undefined;
    if (id && newest && this.showing) this.seen.set(id, newest.id);
    // The connection's records are the view's own (see `asInfo`): the list
    // is the connection's, the same one until a message changes.
    let messages: MessageInfo[] | null = null;
    const listed = () => (messages ??= id ? this.conn.messagesIn(id) : []);
    return {
      channelId: id,
      get messages() {
        return listed();
      },
      hasMore: id ? this.conn.hasMoreIn(id) : false,
      attachments: (id && this.pending.get(id)) || NO_ATTACHMENTS,
      ...this.extra,
    };
  }

  private changed(): void {
    this.snapshot = this.build();
    this.changes.emit();
  }

  private set(patch: Partial<typeof this.extra>): void {
    this.extra = { ...this.extra, ...patch };
    this.changed();
  }

  getState = (): ChatState => this.snapshot;

  // Follows the connection only while a view watches, so a chat whose view
  // has gone holds no listener on it.
  subscribe = (listener: () => void): (() => void) => {
    if (this.changes.size === 0) {
      // Messages are the chat area's own; the link and the quiet areas tell
      // of the link going up and down (calls, operations and the dock, never).
      const stops = [
        this.conn.chat.subscribe(() => this.changed()),
        this.conn.core.changes.subscribe(() => this.changed()),
      ];
      this.stop = () => stops.forEach((stop) => stop());
      this.snapshot = this.build();
    }
    const unsubscribe = this.changes.subscribe(listener);
    return () => {
      unsubscribe();
      if (this.changes.size === 0) {
        this.stop?.();
        this.stop = null;
      }
    };
  };

  draftOf(channelId: string): string {
    return this.drafts.get(channelId) ?? "";
  }

  keepDraft(channelId: string, text: string): void {
    if (text === "") this.drafts.delete(channelId);
    else this.drafts.set(channelId, text);
  }

  /**
   * Shows a channel. The "New" divider follows what the user had on screen
   * when they last looked at it, so messages that came while they were
   * elsewhere count as unseen; opening the shown channel again keeps it.
   */
  async open(channelId: string): Promise<void> {
    const again = this.showing && this.channelId === channelId;
    const lastSeenId = again
      ? this.extra.lastSeenId
      : (this.seen.get(channelId) ?? null);
    this.channelId = channelId;
    this.showing = true;
    this.set({
      search: null,
      error: null,
      replyTo: null,
      lastSeenId,
    });
    this.conn.setActiveChannel(channelId);
    try {
      await this.conn.listMessages(channelId, SERVER_PAGE);
    } catch (error) {
      if (this.channelId === channelId) this.set({ error: errorText(error) });
    }
  }

  /**
   * The channel is off screen (another section is shown): its messages stop
   * counting as seen, and new ones raise its unread count again.
   */
  leave(): void {
    if (!this.showing) return;
    this.showing = false;
    this.conn.setActiveChannel(null);
  }

  async loadOlder(): Promise<void> {
    const id = this.channelId;
    const oldest = id ? this.conn.messagesIn(id)[0] : undefined;
    if (!id || !oldest || !this.conn.hasMoreIn(id) || this.extra.search) return;
    try {
      await this.conn.listMessages(id, SERVER_PAGE, oldest.id);
    } catch {
      /* the shown messages stay as they were */
    }
  }

  private async act(run: () => Promise<unknown>): Promise<boolean> {
    try {
      await run();
    } catch (error) {
      // A refusal is said in the user's words, not the server's.
      const refused = isObject(error) && error.code === 403;
      this.set({
        error: refused ? this.say("chat.refused") : errorText(error),
      });
      return false;
    }
    this.set({ error: null });
    return true;
  }

  async send(body: string): Promise<boolean> {
    const id = this.channelId;
    const attachments = id ? (this.pending.get(id) ?? []) : [];
    if (id === null || this.extra.sending || !canSend(body, attachments.length))
      return false;
    this.set({ sending: true });
    const replyTo = this.extra.replyTo?.id ?? null;
    const ok = await this.act(() =>
      this.conn.sendMessage(id, replaceShortcodes(body), replyTo, attachments),
    );
    if (ok) {
      this.drafts.delete(id);
      this.pending.delete(id);
    }
    this.set({ sending: false, ...(ok ? { replyTo: null } : {}) });
    return ok;
  }

  edit(messageId: string, body: string): Promise<boolean> {
    return this.act(() =>
      this.conn.editMessage(messageId, replaceShortcodes(body)),
    );
  }

  async remove(messageId: string): Promise<void> {
    const id = this.channelId;
    if (id) await this.act(() => this.conn.deleteMessage(messageId, id));
  }

  async react(
    messageId: string,
    emoji: string,
    picked: boolean,
  ): Promise<void> {
    if (picked)
      this.set({
        recentReactions: pushRecent(this.extra.recentReactions, emoji),
      });
    await this.act(() => this.conn.toggleReaction(messageId, emoji));
  }

  async search(request: SearchRequest): Promise<void> {
    const channelId = request.scope === "channel" ? this.channelId : null;
    await this.act(async () => {
      const results = await this.conn.searchMessages(
        request.query,
        channelId,
        request.hasFile ? true : null,
      );
      this.set({ search: { ...request, results: results.map(asInfo) } });
    });
  }

  async leaveSearch(): Promise<void> {
    this.set({ search: null });
  }

  /** The records of the chosen files go with the next message, as in the local chat. */
  async attachFiles(): Promise<void> {
    const id = this.channelId;
    if (id === null) return;
    const picked = await pickAttachments(this.host);
    if (picked === null) return;
    this.pending.set(id, [...(this.pending.get(id) ?? []), ...picked.added]);
    this.set({ error: picked.refusal });
  }

  removeAttachment(attachmentId: string): void {
    const id = this.channelId;
    if (id === null) return;
    const left = (this.pending.get(id) ?? []).filter(
      (a) => a.id !== attachmentId,
    );
    if (left.length > 0) this.pending.set(id, left);
    else this.pending.delete(id);
    this.changed();
  }

  setReply(message: MessageInfo | null): void {
    this.set({ replyTo: message });
  }

  async openAttachment(path: string): Promise<void> {
    try {
      await this.host.invoke("open_attachment", { path });
    } catch (error) {
      this.set({ error: failureText(error) });
    }
  }

  attachmentAddress(path: string): Promise<string | null> {
    return this.addresses.of(path);
  }
}
