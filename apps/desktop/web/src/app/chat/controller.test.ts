import { describe, expect, it } from "vitest";
import { FakeHost } from "../../platform/host/fake";
import { ChatController } from "./controller";

const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB";

let tick = Date.parse("2025-03-01T10:00:00Z");

async function setup(messages = 0) {
  const host = new FakeHost({ now: () => (tick += 1000) });
  const channel = await host.invoke("create_channel", { name: "ops" });
  const other = await host.invoke("create_channel", { name: "cargo" });
  for (let i = 1; i <= messages; i++)
    await host.invoke("send_message", { channelId: channel.id, body: `m${i}` });
  host.calls.length = 0;
  let refreshed = 0;
  const chat = new ChatController({
    host,
    refreshSummaries: async () => {
      refreshed++;
      await host.invoke("get_channel_summaries");
    },
  });
  return { host, chat, channel, other, refreshed: () => refreshed };
}

const bodies = (chat: ChatController) =>
  chat.getState().messages.map((m) => m.body);

describe("opening and paging", () => {
  it("loads the newest page while the read mark and the channel list update", async () => {
    const { host, chat, channel } = await setup(3);
    await chat.open(channel.id);
    expect(host.callsOf("get_messages")[0]?.args).toEqual({
      channelId: channel.id,
      limit: 50,
    });
    expect(host.calls.map((c) => c.command)).toEqual([
      "get_messages",
      "mark_read",
      "get_channel_summaries",
    ]);
    expect(bodies(chat)).toEqual(["m1", "m2", "m3"]);
  });

  it("puts each older page in front until the first message", async () => {
    const { host, chat, channel } = await setup(120);
    await chat.open(channel.id);
    expect(bodies(chat)[0]).toBe("m71");
    expect(chat.getState().hasMore).toBe(true);
    await chat.loadOlder();
    expect(host.callsOf("get_messages").at(-1)?.args).toMatchObject({
      limit: 50,
      before: chat.getState().messages[50]?.id,
    });
    expect(bodies(chat).slice(0, 2)).toEqual(["m21", "m22"]);
    await chat.loadOlder();
    expect(bodies(chat)).toHaveLength(120);
    expect(chat.getState().hasMore).toBe(false);
    await chat.loadOlder();
    expect(host.callsOf("get_messages")).toHaveLength(3);
  });

  it("keeps what it shows when an older page fails, and shows none when a reload fails", async () => {
    const { host, chat, channel } = await setup(60);
    await chat.open(channel.id);
    host.fail("get_messages", "database is locked", 1);
    await chat.loadOlder();
    expect(bodies(chat)).toHaveLength(50);
    expect(chat.getState().error).toBeNull();
    host.fail("get_messages", "database is locked", 1);
    await chat.open(channel.id);
    expect(chat.getState()).toMatchObject({
      messages: [],
      error: "database is locked",
    });
  });

  it("drops a page that arrives after the user moved to another channel", async () => {
    const { host, chat, channel, other } = await setup(2);
    const stale = (await host.invoke("get_messages", { channelId: channel.id }))
      .messages;
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    host.on("get_messages", async (args) => {
      if (args.channelId !== channel.id)
        return { messages: [], hasMore: false };
      await held;
      return { messages: stale, hasMore: true };
    });
    const first = chat.open(channel.id);
    await chat.open(other.id);
    release();
    await first;
    expect(chat.getState()).toMatchObject({
      channelId: other.id,
      messages: [],
      hasMore: false,
    });
  });

  it("remembers the newest message seen in a channel for the New divider", async () => {
    const { host, chat, channel, other } = await setup(2);
    await chat.open(channel.id);
    expect(chat.getState().lastSeenId).toBeNull();
    const seen = chat.getState().messages.at(-1)!.id;
    await host.invoke("send_message", { channelId: channel.id, body: "later" });
    await chat.open(other.id);
    await chat.open(channel.id);
    expect(chat.getState().lastSeenId).toBe(seen);
  });
});

describe("sending", () => {
  it("sends shortcodes as emoji with the attachments, then reads the channel back", async () => {
    const { host, chat, channel } = await setup();
    host.state.files.set("/home/me/map.png", PNG);
    host.on("plugin:dialog|open", () => ["/home/me/map.png"]);
    await chat.open(channel.id);
    await chat.attachFiles();
    chat.setReply(null);
    host.calls.length = 0;
    expect(await chat.send("on it :+1: :nope:")).toBe(true);
    const sent = host.callsOf("send_message")[0]!.args;
    expect(sent).toMatchObject({
      channelId: channel.id,
      body: "on it 👍 :nope:",
    });
    expect(sent.attachments).toEqual([
      expect.objectContaining({ name: "map.png", mime: "image/png" }),
    ]);
    expect(host.calls.map((c) => c.command).sort()).toEqual([
      "get_channel_summaries",
      "get_messages",
      "mark_read",
      "send_message",
    ]);
    expect(chat.getState()).toMatchObject({ attachments: [], error: null });
    expect(bodies(chat)).toEqual(["on it 👍 :nope:"]);
  });

  it("keeps a reply target in view only; the local store takes no reply", async () => {
    const { chat, channel, host } = await setup(1);
    await chat.open(channel.id);
    chat.setReply(chat.getState().messages[0]!);
    await chat.send("answer");
    expect(host.callsOf("send_message")[0]!.args).not.toHaveProperty(
      "replyToId",
    );
    expect(chat.getState().replyTo).toBeNull();
  });

  it("reports a refusal, keeps the attachments and refuses a second send meanwhile", async () => {
    const { host, chat, channel } = await setup();
    await chat.open(channel.id);
    host.fail("send_message", "body: must be <= 4000 characters", 1);
    expect(await chat.send(`${"a".repeat(4000)} `)).toBe(false);
    expect(chat.getState().error).toBe("body: must be <= 4000 characters");

    let release!: () => void;
    host.on(
      "send_message",
      () => new Promise((r) => (release = () => r(null))),
    );
    const first = chat.send("one");
    expect(await chat.send("two")).toBe(false);
    release();
    await first;
    expect(host.callsOf("send_message")).toHaveLength(2);
  });

  it("does not send a blank body without attachments", async () => {
    const { host, chat, channel } = await setup();
    await chat.open(channel.id);
    expect(await chat.send("   ")).toBe(false);
    expect(host.callsOf("send_message")).toHaveLength(0);
  });
});

describe("changing messages", () => {
  it("edits, reacts and deletes, reading the page back after each", async () => {
    const { host, chat, channel, refreshed } = await setup(2);
    await chat.open(channel.id);
    const [first, second] = chat.getState().messages;
    const before = refreshed();
    expect(await chat.edit(first!.id, "fixed")).toBe(true);
    expect(bodies(chat)).toEqual(["fixed", "m2"]);
    expect(refreshed()).toBe(before + 1);

    await chat.react(second!.id, "🚀", true);
    await chat.react(second!.id, "👍", false);
    expect(chat.getState().messages[1]!.reactions.map((r) => r.emoji)).toEqual([
      "🚀",
      "👍",
    ]);
    expect(chat.getState().recentReactions).toEqual(["🚀"]);

    await chat.remove(first!.id);
    expect(bodies(chat)).toEqual(["m2"]);
    expect(host.callsOf("get_messages")).toHaveLength(5);
  });

  it("shows the host's refusal of an edit and changes nothing", async () => {
    const { chat, channel } = await setup(1);
    await chat.open(channel.id);
    expect(await chat.edit("msg_gone", "x")).toBe(false);
    expect(chat.getState().error).toBe("message not found: msg_gone");
    expect(bodies(chat)).toEqual(["m1"]);
  });
});

describe("search", () => {
  it("searches the channel or all channels, with or without files, and leaves on an empty query", async () => {
    const { host, chat, channel, other } = await setup();
    await host.invoke("send_message", {
      channelId: channel.id,
      body: "Ore run",
    });
    await host.invoke("send_message", {
      channelId: other.id,
      body: "ore sold",
    });
    await chat.open(channel.id);

    await chat.search({ query: "ore", scope: "channel", hasFile: false });
    expect(host.callsOf("search_messages").at(-1)?.args).toEqual({
      query: "ore",
      channelId: channel.id,
      hasAttachment: null,
    });
    expect(chat.getState().search?.results.map((m) => m.body)).toEqual([
      "Ore run",
    ]);

    await chat.search({ query: "ore", scope: "all", hasFile: true });
    expect(host.callsOf("search_messages").at(-1)?.args).toEqual({
      query: "ore",
      channelId: null,
      hasAttachment: true,
    });

    const loads = host.callsOf("get_messages").length;
    await chat.search({ query: " ", scope: "all", hasFile: false });
    expect(chat.getState().search).toBeNull();
    expect(host.callsOf("get_messages")).toHaveLength(loads + 1);
  });
});

describe("attachments", () => {
  it("adds each chosen file and shows why one was refused", async () => {
    const { host, chat, channel } = await setup();
    host.state.files.set("/a.png", PNG);
    host.state.files.set("/empty.txt", "data:text/plain,");
    host.on("plugin:dialog|open", (args) => {
      expect(args).toEqual({ options: { multiple: true } });
      return ["/a.png", "/empty.txt"];
    });
    await chat.open(channel.id);
    await chat.attachFiles();
    expect(chat.getState().attachments.map((a) => a.name)).toEqual(["a.png"]);
    expect(chat.getState().error).toBe("size: file is empty");
    chat.removeAttachment(chat.getState().attachments[0]!.id);
    expect(chat.getState().attachments).toEqual([]);
  });

  it("keeps each channel's attachments and draft apart", async () => {
    const { host, chat, channel, other } = await setup();
    host.state.files.set("/a.png", PNG);
    host.on("plugin:dialog|open", () => "/a.png");
    await chat.open(channel.id);
    await chat.attachFiles();
    chat.keepDraft(channel.id, "half a thought");
    await chat.open(other.id);
    expect(chat.getState().attachments).toEqual([]);
    expect(chat.draftOf(other.id)).toBe("");
    await chat.open(channel.id);
    expect(chat.getState().attachments).toHaveLength(1);
    expect(chat.draftOf(channel.id)).toBe("half a thought");
  });

  it("turns a stored attachment into a loadable address once, and none when refused", async () => {
    const { host, chat } = await setup();
    host.state.attachments.set("attachments/att_1_map.png", "data:image/png,");
    const a = await chat.attachmentAddress("attachments/att_1_map.png");
    expect(a).toMatch(
      /^corvalen-file:\/\/localhost\/.*attachments%2Fatt_1_map\.png$/,
    );
    await chat.attachmentAddress("attachments/att_1_map.png");
    expect(host.callsOf("attachment_src")).toHaveLength(1);
    expect(await chat.attachmentAddress("attachments/../x")).toBeNull();
  });
});
