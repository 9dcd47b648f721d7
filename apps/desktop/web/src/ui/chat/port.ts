import type { Attachment, MessageInfo } from "../../platform/host/records";

export type SearchScope = "channel" | "all";

export interface SearchRequest {
  query: string;
  scope: SearchScope;
  hasFile: boolean;
}

export interface ChatSearch extends SearchRequest {
  results: MessageInfo[];
}

/** What the chat view shows of the open channel. */
export interface ChatState {
  channelId: string | null;
  /** The loaded page(s) of the channel, oldest first. */
  messages: MessageInfo[];
  hasMore: boolean;
  /** Search results replace the channel while this is set. */
  search: ChatSearch | null;
  /** The last failed action's sentence, shown under the composer. */
  error: string | null;
  sending: boolean;
  /** Files attached to the open channel's next message. */
  attachments: Attachment[];
  replyTo: MessageInfo | null;
  /** Reactions the user picked, newest first. */
  recentReactions: string[];
  /** The newest message seen in this channel before it was opened this time. */
  lastSeenId: string | null;
}

/** The chat controller as the views use it. */
export interface ChatPort {
  /** Whether replies are kept (the local store keeps no reply link). */
  readonly canReply: boolean;
  getState(): ChatState;
  subscribe(listener: () => void): () => void;
  draftOf(channelId: string): string;
  keepDraft(channelId: string, text: string): void;
  loadOlder(): Promise<void>;
  /** True when the message went out; only then does the composer clear. */
  send(body: string): Promise<boolean>;
  edit(messageId: string, body: string): Promise<boolean>;
  remove(messageId: string): Promise<void>;
  react(messageId: string, emoji: string, picked: boolean): Promise<void>;
  search(request: SearchRequest): Promise<void>;
  leaveSearch(): Promise<void>;
  attachFiles(): Promise<void>;
  removeAttachment(attachmentId: string): void;
  setReply(message: MessageInfo | null): void;
  openAttachment(path: string): Promise<void>;
  /** A loadable address of a stored attachment, or null. */
  attachmentAddress(path: string): Promise<string | null>;
}
