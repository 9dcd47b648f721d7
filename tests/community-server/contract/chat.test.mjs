// Chat and presence: an idempotent send, the changes as events, the loads
// the pages make when a connection opens.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

const start = (t, options) =>
  startCommunityServer({ cleanup: (close) => t.after(close), ...options });

test("a send repeated with its idempotency key stores one message and answers the same one", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server, "ana");
  const bob = await signedIn(server, "bob");
  t.after(() => (ana.close(), bob.close()));
  const params = {
    channelId: "ch-general",
    body: "hello",
    replyToId: null,
    attachments: [],
    idempotencyKey: "obx_1",
  };
  const first = await ana.request("message.send", params);
  const second = await ana.request("message.send", params);
  assert.deepEqual(second, first);
  const page = await bob.request("message.list", { channelId: "ch-general" });
  assert.deepEqual(page, { messages: [first], hasMore: false });
  await bob.next((f) => f.payload?.type === "message");
  assert.equal(
    bob.frames.filter((f) => f.payload?.type === "message").length,
    1,
  );
  assert.deepEqual(server.received().idempotencyKeys, [
    { method: "message.send", key: "obx_1", source: null },
    { method: "message.send", key: "obx_1", source: null },
  ]);
  // Another key is another message.
  await ana.request("message.send", { ...params, idempotencyKey: "obx_2" });
  assert.equal(
    (await bob.request("message.list", { channelId: "ch-general" })).messages
      .length,
    2,
  );
});

test("edit, react, delete, read and typing reach the other member as events", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server, "ana");
  const bob = await signedIn(server, "bob");
  t.after(() => (ana.close(), bob.close()));
  const sent = await ana.request("message.send", {
    channelId: "ch-general",
    body: "hi",
  });
  assert.deepEqual(Object.keys(sent).sort(), [
    "attachments",
    "authorId",
    "body",
    "channelId",
    "editedAt",
    "id",
    "reactions",
    "replyToId",
    "sentAt",
  ]);
  assert.equal(
    (await bob.call("message.edit", { messageId: sent.id, body: "mine" })).error
      .code,
    403,
  );
  const edited = await ana.request("message.edit", {
    messageId: sent.id,
    body: "hi all",
  });
  assert.equal(edited.body, "hi all");
  assert.equal(typeof edited.editedAt, "string");
  const reacted = await bob.request("message.react", {
    messageId: sent.id,
    emoji: "👍",
  });
  assert.deepEqual(reacted.reactions, [
    {
      emoji: "👍",
      userIds: [bob.welcome && server.core.store.accounts.get("bob").id],
    },
  ]);
  const summaries = await bob.request("channel.summaries");
  assert.deepEqual(
    summaries.find((s) => s.channelId === "ch-general"),
    {
      channelId: "ch-general",
      name: "general",
      unread: 1,
      lastPreview: "hi all",
      lastAt: sent.sentAt,
    },
  );
  await bob.request("channel.read", { channelId: "ch-general" });
  assert.equal(
    (await bob.request("channel.summaries")).find(
      (s) => s.channelId === "ch-general",
    ).unread,
    0,
  );
  await ana.request("typing.set", { channelId: "ch-general", typing: true });
  await ana.request("message.delete", {
    messageId: sent.id,
    channelId: "ch-general",
  });
  await bob.next((f) => f.payload?.type === "messageDeleted");
  assert.deepEqual(
    bob.frames
      .filter(
        (f) =>
          f.kind === "event" &&
          !/^(presence|call)Snapshot$/.test(f.payload.type),
      )
      .map((f) => [f.stream, f.payload.type]),
    [
      ["chat", "message"],
      ["chat", "message"],
      ["chat", "message"],
      ["chat", "read"],
      [null, "typing"],
      ["chat", "messageDeleted"],
    ],
  );
  assert.deepEqual(
    await bob.request("message.list", { channelId: "ch-general" }),
    {
      messages: [],
      hasMore: false,
    },
  );
});

test("message.list pages backwards from a message", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const sent = [];
  for (let i = 0; i < 5; i += 1)
    sent.push(
      await ana.request("message.send", { channelId: "ch-ops", body: `m${i}` }),
    );
  const last = await ana.request("message.list", {
    channelId: "ch-ops",
    limit: 2,
  });
  assert.deepEqual(
    last.messages.map((m) => m.body),
    ["m3", "m4"],
  );
  assert.equal(last.hasMore, true);
  const older = await ana.request("message.list", {
    channelId: "ch-ops",
    limit: 3,
    before: sent[3].id,
  });
  assert.deepEqual(
    [older.messages.map((m) => m.body), older.hasMore],
    [["m0", "m1", "m2"], false],
  );
  assert.deepEqual(
    (await ana.request("message.search", { query: "M4" })).map((m) => m.id),
    [sent[4].id],
  );
});

test("the loads of an opening connection answer complete values; presence goes out as events", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const info = await ana.request("server.info");
  assert.deepEqual(Object.keys(info).sort(), [
    "features",
    "icon",
    "iconImage",
    "name",
  ]);
  const me = await ana.request("server.me");
  assert.deepEqual(me.roleIds, ["role-member"]);
  assert.deepEqual(me.capabilities, ["chat.send"]);
  assert.equal(me.account.username, "ana");
  assert.equal((await ana.request("server.members"))[0].username, "ana");
  assert.ok(
    (await ana.request("server.roles")).every(
      (r) => typeof r.id === "string" && typeof r.name === "string",
    ),
  );
  assert.ok(Array.isArray(await ana.request("category.list")));
  assert.ok(
    (await ana.request("channel.list")).every((c) => c.kind === "text"),
  );
  assert.ok(Array.isArray((await ana.request("dock.snapshot")).lanes));
  assert.equal(typeof (await ana.request("schedule.snapshot")).seq, "number");
  const onboarding = await ana.request("onboarding.state");
  assert.ok(onboarding.org && onboarding.me);
  assert.ok(Array.isArray((await ana.request("knowledge.list")).docs));
  assert.ok(Array.isArray((await ana.request("training.state")).tracks));
  assert.ok(Array.isArray(await ana.request("training.reminders")));
  assert.deepEqual(
    await ana.request("user.resolve", { userIds: [me.account.id, "nobody"] }),
    [{ userId: me.account.id, displayName: "ana" }],
  );

  await ana.request("presence.set", { state: "away" });
  await ana.request("presence.setStatus", {
    customStatus: { emoji: "🚀", text: "flying" },
  });
  const { frame } = await ana.next(
    (f) => f.payload?.type === "presence" && f.payload.presence.customStatus,
  );
  assert.deepEqual(frame.payload.presence, {
    userId: me.account.id,
    state: "away",
    customStatus: { emoji: "🚀", text: "flying" },
    activity: null,
  });
  assert.equal(frame.stream, "presence");
  assert.equal(
    (await ana.call("presence.set", { state: "busy" })).error.code,
    400,
  );
});
