import { canSend } from "../../base/chat/composer";
import { pushRecent, replaceShortcodes } from "../../base/chat/emoji";
import { type HostBridge, failureText } from "../../platform/host/bridge";
import type { Attachment, MessageInfo } from "../../platform/host/records";
import type { ChatPort, ChatState, SearchRequest } from "../../ui/chat/port";
import { Signal } from "../../base/store";
import { AttachmentAddresses, pickAttachments } from "./attachments";

export const PAGE_SIZE = 50;

export interface ChatDeps {
  host: HostBridge;
  /** Reloads the channel list (unread counts and previews). */
  refreshSummaries(): Promise<void>;
}

const EMPTY: ChatState = {
  channelId: null,
  messages: [],
  hasMore: false,
  search: null,
  error: null,
  sending: false,
  attachments: [],
  replyTo: null,
  recentReactions: [],
  lastSeenId: null,
};

/**
 * The chat of the open channel on the local store: every action goes to the
 * host's chat commands and the channel's page is read back afterwards, so
 * the view always shows what is stored.
 */
export class ChatController implements ChatPort {
  /** The local store keeps no reply link, so the local chat offers no reply. */
  readonly canReply = false;
  private state: ChatState = EMPTY;
  private readonly changes = new Signal();
  private readonly drafts = new Map<string, string>();
  private readonly pending = new Map<string, Attachment[]>();
  /** The newest message shown per channel during this run. */
  private readonly seen = new Map<string, string>();
  /** Raised on every channel switch, so answers for the previous one are dropped. */
  private generation = 0;

  private readonly addresses: AttachmentAddresses;

  constructor(private readonly deps: ChatDeps) {
    this.addresses = new AttachmentAddresses(deps.host);
  }

  getState = (): ChatState => this.state;

  subscribe = (listener: () => void): (() => void) =>
    this.changes.subscribe(listener);

  private set(patch: Partial<ChatState>): void {
    this.state = { ...this.state, ...patch };
    if (patch.attachments && this.state.channelId !== null)
      this.pending.set(this.state.channelId, patch.attachments);
    this.changes.emit();
  }

  private get host(): HostBridge {
    return this.deps.host;
  }

  draftOf(channelId: string): string {
    return this.drafts.get(channelId) ?? "";
  }

  keepDraft(channelId: string, text: string): void {
    if (text === "") this.drafts.delete(channelId);
    else this.drafts.set(channelId, text);
  }

  // ---- loading -------------------------------------------------------

  /** Shows a channel: its newest page, while its read mark and the list update. */
  async open(channelId: string): Promise<void> {
    const generation = ++this.generation;
    this.set({
      channelId,
      messages: [],
      hasMore: false,
      search: null,
      error: null,
      replyTo: null,
      attachments: this.pending.get(channelId) ?? [],
      lastSeenId: this.seen.get(channelId) ?? null,
    });
    await Promise.all([this.reload(generation), this.markRead(channelId)]);
  }

  /** Leaves the channel section's data behind (another community, a reset). */
  close(): void {
    this.generation++;
    this.set({ ...EMPTY, recentReactions: this.state.recentReactions });
  }

  private current(generation: number): boolean {
    return generation === this.generation;
  }

  private async reload(generation = this.generation): Promise<void> {
    const channelId = this.state.channelId;
    if (channelId === null) return;
    try {
      const page = await this.host.invoke("get_messages", {
        channelId,
        limit: PAGE_SIZE,
      });
      if (!this.current(generation)) return;
      this.remember(channelId, page.messages);
      this.set({ messages: page.messages, hasMore: page.hasMore });
    } catch (error) {
      if (this.current(generation))
        this.set({ messages: [], hasMore: false, error: failureText(error) });
    }
  }

  private async markRead(channelId: string): Promise<void> {
    try {
      await this.host.invoke("mark_read", { channelId });
    } catch {
      /* a missed read mark only leaves the badge up */
    }
    await this.deps.refreshSummaries();
  }

  private remember(channelId: string, messages: MessageInfo[]): void {
    const newest = messages.at(-1);
    if (newest) this.seen.set(channelId, newest.id);
  }

  /** The page before the oldest shown message goes in front; a failure changes nothing. */
  async loadOlder(): Promise<void> {
    const { channelId, messages, hasMore, search } = this.state;
    const oldest = messages[0];
    if (channelId === null || !hasMore || !oldest || search) return;
    const generation = this.generation;
    try {
      const page = await this.host.invoke("get_messages", {
        channelId,
        limit: PAGE_SIZE,
        before: oldest.id,
      });
      if (!this.current(generation) || this.state.messages[0] !== oldest)
        return;
      this.set({
        messages: [...page.messages, ...this.state.messages],
        hasMore: page.hasMore,
      });
    } catch {
      /* the shown messages stay as they were */
    }
  }

  // ---- writing -------------------------------------------------------

  /** A failed action shows its sentence and reports false; a success reads the channel back. */
  private async act(
    run: () => Promise<unknown>,
    after: { summaries: boolean },
  ): Promise<boolean> {
    const generation = this.generation;
    try {
      await run();
    } catch (error) {
      if (this.current(generation)) this.set({ error: failureText(error) });
      return false;
    }
    if (!this.current(generation)) return true;
    this.set({ error: null });
    const search = this.state.search;
    await Promise.all([
      this.reload(generation),
      after.summaries ? this.deps.refreshSummaries() : null,
      search ? this.search(search) : null,
    ]);
    return true;
  }

  async send(body: string): Promise<boolean> {
    const { channelId, sending, attachments } = this.state;
    if (channelId === null || sending || !canSend(body, attachments.length))
      return false;
    this.set({ sending: true });
    const generation = this.generation;
    try {
      await this.host.invoke("send_message", {
        channelId,
        body: replaceShortcodes(body),
        attachments,
      });
    } catch (error) {
      this.set({ sending: false, error: failureText(error) });
      return false;
    }
    this.drafts.delete(channelId);
    this.pending.delete(channelId);
    if (!this.current(generation)) {
      this.set({ sending: false });
      return true;
    }
    this.set({ sending: false, attachments: [], replyTo: null, error: null });
    await Promise.all([this.reload(generation), this.markRead(channelId)]);
    return true;
  }

  edit(messageId: string, body: string): Promise<boolean> {
    return this.act(
      () => this.host.invoke("edit_message", { messageId, body }),
      { summaries: true },
    );
  }

  async remove(messageId: string): Promise<void> {
    await this.act(() => this.host.invoke("delete_message", { messageId }), {
      summaries: true,
    });
  }

  async react(
    messageId: string,
    emoji: string,
    picked: boolean,
  ): Promise<void> {
    if (picked)
      this.set({
        recentReactions: pushRecent(this.state.recentReactions, emoji),
      });
    await this.act(
      () => this.host.invoke("toggle_reaction", { messageId, emoji }),
      { summaries: false },
    );
  }

  // ---- search --------------------------------------------------------

  async search(request: SearchRequest): Promise<void> {
    if (request.query.trim() === "" && !request.hasFile)
      return this.leaveSearch();
    const generation = this.generation;
    try {
      const results = await this.host.invoke("search_messages", {
        query: request.query,
        channelId: request.scope === "channel" ? this.state.channelId : null,
        hasAttachment: request.hasFile ? true : null,
      });
      if (this.current(generation))
        this.set({ search: { ...request, results }, error: null });
    } catch (error) {
      if (this.current(generation))
        this.set({
          search: { ...request, results: [] },
          error: failureText(error),
        });
    }
  }

  async leaveSearch(): Promise<void> {
    if (this.state.search === null) return;
    this.set({ search: null });
    await this.reload();
  }

  // ---- attachments ---------------------------------------------------

  /** Each chosen file is copied in; one that is refused is left out and its reason shown. */
  async attachFiles(): Promise<void> {
    const generation = this.generation;
    const picked = await pickAttachments(this.host);
    if (!this.current(generation) || picked === null) return;
    this.set({
      attachments: [...this.state.attachments, ...picked.added],
      error: picked.refusal,
    });
  }

  removeAttachment(attachmentId: string): void {
    this.set({
      attachments: this.state.attachments.filter((a) => a.id !== attachmentId),
    });
  }

  attachmentAddress(path: string): Promise<string | null> {
    return this.addresses.of(path);
  }

  async openAttachment(path: string): Promise<void> {
    try {
      await this.host.invoke("open_attachment", { path });
    } catch (error) {
      this.set({ error: failureText(error) });
    }
  }

  setReply(message: MessageInfo | null): void {
    this.set({ replyTo: message });
  }
}
