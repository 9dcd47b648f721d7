// Channels and messages: listing, paging, send (de-duplicated by its
// idempotency key in the dispatcher), edit, delete, reactions, search, read
// marks and typing, each change also pushed as an event on the "chat" stream.
import { badRequest, forbidden, notFound } from "../errors.mjs";
import { nextId } from "../state/store.mjs";

const byTime = (a, b) =>
  a.sentAt < b.sentAt
    ? -1
    : a.sentAt > b.sentAt
      ? 1
      : a.id < b.id
        ? -1
        : a.id > b.id
          ? 1
          : 0;

function channel(store, id) {
  const found = store.channels.find((c) => c.id === id);
  if (!found) throw notFound("channel");
  return found;
}

function findMessage(store, id) {
  for (const [channelId, list] of store.messages) {
    const message = list.find((m) => m.id === id);
    if (message) return { channelId, list, message };
  }
  throw notFound("message");
}

// Later sends must sort after earlier ones even within one millisecond.
function sentAt(store) {
  const now = Date.now();
  store.lastSent = Math.max(now, (store.lastSent ?? 0) + 1);
  return new Date(store.lastSent).toISOString();
}

function summaries(store, account) {
  return store.channels.map((c) => {
    const list = [...(store.messages.get(c.id) ?? [])].sort(byTime);
    const read = store.readMarks.get(`${account.id} ${c.id}`) ?? 0;
    const last = list.at(-1);
    return {
      channelId: c.id,
      name: c.name,
      unread: list.slice(read).filter((m) => m.authorId !== account.id).length,
      // A seeded record may be malformed on purpose: it goes out as it is.
      lastPreview: last
        ? typeof last.body === "string"
          ? last.body.slice(0, 80)
          : last.body
        : "",
      lastAt: last ? last.sentAt : "",
    };
  });
}

export const methods = {
  "channel.list": (_, { store }) => store.channels,
  "channel.create": (params, { store, emit }) => {
    const name = typeof params?.name === "string" ? params.name.trim() : "";
    if (!name) throw badRequest("name: required");
    const created = {
      id: nextId(store, "ch"),
      name,
      kind: "text",
      categoryId: "",
      position: store.channels.length,
      topic: "",
    };
    store.channels.push(created);
    store.messages.set(created.id, []);
    emit("chat", { type: "channel", channel: created });
    return created;
  },
  "channel.read": (params, { store, account, emit }) => {
    channel(store, params?.channelId);
    store.readMarks.set(
      `${account.id} ${params.channelId}`,
      (store.messages.get(params.channelId) ?? []).length,
    );
    emit("chat", {
      type: "read",
      channelId: params.channelId,
      userId: account.id,
    });
    return null;
  },
  "channel.summaries": (_, { store, account }) => summaries(store, account),
  "message.list": (params, { store }) => {
    channel(store, params?.channelId);
    const limit =
      Number.isInteger(params.limit) && params.limit > 0 ? params.limit : 50;
    let list = [...store.messages.get(params.channelId)].sort(byTime);
    if (params.before) {
      const at = list.findIndex((m) => m.id === params.before);
      if (at >= 0) list = list.slice(0, at);
    }
    return { messages: list.slice(-limit), hasMore: list.length > limit };
  },
  "message.send": (params, { store, account, emit }) => {
    channel(store, params?.channelId);
    const body = typeof params.body === "string" ? params.body : "";
    const attachments = Array.isArray(params.attachments)
      ? params.attachments
      : [];
    if (!body.trim() && attachments.length === 0)
      throw badRequest("body: required");
    const message = {
      id: nextId(store, "msg"),
      channelId: params.channelId,
      authorId: account.id,
      body,
      sentAt: sentAt(store),
      editedAt: null,
      reactions: [],
      attachments,
      replyToId: typeof params.replyToId === "string" ? params.replyToId : null,
    };
    store.messages.get(params.channelId).push(message);
    emit("chat", { type: "message", message });
    return message;
  },
  "message.edit": (params, { store, account, emit }) => {
    const { message } = findMessage(store, params?.messageId);
    if (message.authorId !== account.id)
      throw forbidden("only the author may edit a message");
    message.body = typeof params.body === "string" ? params.body : message.body;
    message.editedAt = sentAt(store);
    emit("chat", { type: "message", message });
    return message;
  },
  "message.delete": (params, { store, account, emit }) => {
    const { channelId, list, message } = findMessage(store, params?.messageId);
    if (message.authorId !== account.id)
      throw forbidden("only the author may delete a message");
    list.splice(list.indexOf(message), 1);
    emit("chat", { type: "messageDeleted", channelId, messageId: message.id });
    return null;
  },
  "message.react": (params, { store, account, emit }) => {
    const { message } = findMessage(store, params?.messageId);
    const emoji = typeof params.emoji === "string" ? params.emoji : "";
    if (!emoji) throw badRequest("emoji: required");
    let reaction = message.reactions.find((r) => r.emoji === emoji);
    if (!reaction) message.reactions.push((reaction = { emoji, userIds: [] }));
    const at = reaction.userIds.indexOf(account.id);
    if (at >= 0) reaction.userIds.splice(at, 1);
    else reaction.userIds.push(account.id);
    message.reactions = message.reactions.filter((r) => r.userIds.length > 0);
    emit("chat", { type: "message", message });
    return message;
  },
  "message.search": (params, { store }) => {
    const query = String(params?.query ?? "").toLowerCase();
    const found = [];
    for (const [channelId, list] of store.messages) {
      if (params?.channelId && params.channelId !== channelId) continue;
      for (const m of list) {
        if (params?.hasAttachment && !(m.attachments?.length > 0)) continue;
        if (String(m.body).toLowerCase().includes(query)) found.push(m);
      }
    }
    return found.sort(byTime);
  },
  "typing.set": (params, { account, emit }) => {
    // Typing is momentary: sent to everyone, never numbered or replayed.
    emit(null, {
      type: "typing",
      channelId: params?.channelId,
      userId: account.id,
      typing: Boolean(params?.typing),
    });
    return null;
  },
};
