/**
 * The chat's records as the server sends them, read where they enter: a
 * message, its reactions and attachments, a channel and a channel's summary.
 */
import {
  type Obj,
  int,
  isObject,
  list,
  num,
  text,
  textOrNull,
  texts,
} from "../records";

export interface Reaction {
  emoji: string;
  userIds: string[];
}

export interface Attachment {
  id: string;
  name: string;
  mime: string;
  size: number;
  path: string;
}

export interface ServerMessage {
  id: string;
  channelId: string;
  authorId: string;
  body: string;
  sentAt: string;
  editedAt: string | null;
  reactions: Reaction[];
  attachments: Attachment[];
  replyToId: string | null;
}

export interface Channel {
  id: string;
  name: string;
  kind?: string;
  [key: string]: unknown;
}

/** The server's summary of one channel. */
export interface ChannelSummary {
  channelId: string;
  name: string;
  unread: number;
  lastPreview: string | null;
  lastAt: string | null;
}

/** A reaction without a text emoji says nothing: it is left out. */
export function parseReaction(v: unknown): Reaction | null {
  if (!isObject(v) || typeof v.emoji !== "string" || v.emoji === "")
    return null;
  return { emoji: v.emoji, userIds: texts(v.userIds) };
}

/** An attachment needs a text id; its other fields fall back to empty. */
export function parseAttachment(v: unknown): Attachment | null {
  if (!isObject(v) || typeof v.id !== "string") return null;
  return {
    id: v.id,
    name: text(v.name),
    mime: text(v.mime),
    size: Math.max(0, num(v.size)),
    path: text(v.path),
  };
}

/** A message needs a text id and channel; null otherwise. */
export function parseMessage(v: unknown): ServerMessage | null {
  if (!isObject(v) || typeof v.id !== "string") return null;
  if (typeof v.channelId !== "string") return null;
  return {
    id: v.id,
    channelId: v.channelId,
    authorId: text(v.authorId),
    body: text(v.body),
    sentAt: text(v.sentAt),
    editedAt: textOrNull(v.editedAt),
    reactions: list(v.reactions, parseReaction),
    attachments: list(v.attachments, parseAttachment),
    replyToId: textOrNull(v.replyToId),
  };
}

/** A channel needs a text id; a name that is not text is empty. */
export function parseChannel(v: unknown): Channel | null {
  if (!isObject(v) || typeof v.id !== "string") return null;
  const out: Obj = { ...v, id: v.id, name: text(v.name) };
  if (typeof v.kind !== "string") delete out.kind;
  for (const key of ["categoryId", "topic"])
    if (key in v && typeof v[key] !== "string") out[key] = "";
  if ("position" in v) out.position = num(v.position);
  return out as Channel;
}

export function parseSummary(v: unknown): ChannelSummary | null {
  if (!isObject(v) || typeof v.channelId !== "string") return null;
  return {
    channelId: v.channelId,
    name: text(v.name),
    unread: Math.max(0, int(v.unread)),
    lastPreview: textOrNull(v.lastPreview),
    lastAt: textOrNull(v.lastAt),
  };
}
