import { describe, expect, it, vi } from "vitest";
import { TOKEN_KEY, flush, online, setup } from "../../test/connection";

describe("the server connection", () => {
  it("signs in, opens the socket and records each change of state", async () => {
    const t = await online();
    expect(t.conn.state).toBe("online");
    expect(t.net.sockets[0].last("hello")!.payload.auth).toBe("tok-1");
    expect(t.storage.data.get(TOKEN_KEY)).toBe("tok-1");
    expect(t.records).toEqual(["offline → connecting", "connecting → online"]);
    expect(t.requests().slice(0, 5)).toEqual([
      "server.roles",
      "server.me",
      "server.members",
      "category.list",
      "server.info",
    ]);
  });

  it("reads pushed records by their kind, leaving out and counting the unreadable ones", async () => {
    const t = await online();
    t.event({ type: "message", message: { id: 5, channelId: "c1" } });
    t.event({ type: "message", message: "abc" });
    t.event({
      type: "message",
      message: { id: "m1", channelId: "c1", body: 12345, reactions: "abc" },
    });
    t.event({ type: "channel", channel: { id: "c9", name: { x: 1 } } });
    // One handler that cannot take an event costs that event, not the batch.
    vi.spyOn(console, "error").mockImplementation(() => {});
    t.conn.core.add({
      events: {
        channel: () => {
          throw new Error("unexpected");
        },
      },
    });
    t.event({ type: "channel", channel: { id: "c10", name: "ten" } });
    await flush();
    expect(t.conn.messagesIn("c1")).toMatchObject([
      { id: "m1", body: "", reactions: [] },
    ]);
    expect(t.conn.channels.map((c) => [c.id, c.name])).toContainEqual([
      "c10",
      "ten",
    ]);
    expect(t.conn.channels.find((c) => c.id === "c9")?.name).toBe("");
    expect(Object.fromEntries(t.conn.core.droppedRecords)).toMatchObject({
      message: 2,
      "event channel": 1,
    });
  });

  it("a failed sign-in shows its sentence and ends in error; a newer connect wins", async () => {
    const t = setup({ logins: 0 });
    await t.conn.connect("ada", "short");
    expect(t.conn.state).toBe("error");
    expect(t.conn.lastError).toBe("password: must be at least 8 characters");
    const t2 = setup();
    const first = t2.conn.connect("ada", "password1");
    t2.conn.disconnect();
    await first;
    expect(t2.conn.state).toBe("offline");
    expect(t2.net.sockets).toHaveLength(0);
  });

  it("counts unread messages only outside the active channel and never the user's own", async () => {
    const t = await online();
    t.conn.setActiveChannel("c1");
    const message = (id: string, channelId: string, authorId: string) =>
      t.event({
        type: "message",
        message: {
          id,
          channelId,
          authorId,
          body: "hi",
          sentAt: "1700000000000",
        },
      });
    message("m1", "c1", "other");
    message("m2", "c2", "other");
    message("m3", "c2", "me");
    message("m2", "c2", "other");
    expect(t.conn.unreadIn("c1")).toBe(0);
    expect(t.conn.unreadIn("c2")).toBe(2);
    expect(t.conn.messagesIn("c2").map((m) => m.id)).toEqual(["m2", "m3"]);
    t.conn.setActiveChannel("c2");
    expect(t.conn.unreadIn("c2")).toBe(0);
  });

  it("orders messages by instant, reading all-digit times as milliseconds", async () => {
    const t = await online();
    const at = (id: string, sentAt: string) =>
      t.conn.storeMessage({
        id,
        channelId: "c",
        authorId: "x",
        body: "",
        sentAt,
      });
    at("b", "2023-11-14T22:13:21.000Z");
    at("a", "1700000000000");
    at("c", "2023-11-14T22:13:20.500+00:00");
    expect(t.conn.messagesIn("c").map((m) => m.id)).toEqual(["a", "c", "b"]);
  });

  it("hands views a list that stays as it was shown while messages change after it", async () => {
    const t = await online();
    const put = (id: string, body = "") =>
      t.conn.storeMessage({
        id,
        channelId: "c",
        authorId: "x",
        body,
        sentAt: "1700000000000",
      });
    put("a");
    put("b");
    const shown = t.conn.messagesIn("c");
    expect(t.conn.messagesIn("c")).toBe(shown);
    put("c");
    put("a", "edited");
    t.event({ type: "messageDeleted", channelId: "c", messageId: "b" });
    expect(shown.map((m) => [m.id, m.body])).toEqual([
      ["a", ""],
      ["b", ""],
    ]);
    expect(t.conn.messagesIn("c").map((m) => [m.id, m.body])).toEqual([
      ["a", "edited"],
      ["c", ""],
    ]);
  });

  it("applies hub events in order and resyncs on a gap; events before a snapshot are ignored", async () => {
    const t = await online();
    const hubEvent = (seq: number) =>
      t.event({
        type: "hubEvent",
        event: {
          seq,
          module: "dock",
          at: `t${seq}`,
          op: { type: "setHealth", health: "down" },
        },
      });
    hubEvent(1);
    expect(t.conn.hubState()).toBeNull();
    t.event({
      type: "hubSnapshot",
      snapshot: {
        seq: 4,
        state: {
          generatedAt: "t0",
          overall: "operational",
          modules: [
            {
              module: "dock",
              entities: [],
              metrics: null,
              health: "operational",
              generatedAt: "t0",
            },
          ],
        },
      },
    });
    expect(t.requests()).toContain("hub.history");
    hubEvent(5);
    expect(t.conn.hubState()).toMatchObject({
      overall: "down",
      generatedAt: "t5",
    });
    expect(t.conn.hubSeq).toBe(5);
    hubEvent(5);
    expect(t.requests()).not.toContain("hub.resync");
    hubEvent(7);
    expect(t.requests()).toContain("hub.resync");
  });

  it("authFailed drops the stored token and the outbox and ends in error", async () => {
    const t = await online();
    t.conn.disconnect();
    await t.conn.sendMessage("c1", "queued");
    expect(t.conn.pendingCount).toBe(1);
    expect(t.conn.resume()).toBe(true);
    t.net.current.open();
    t.net.current.frame("error", { payload: { close: "authFailed" } });
    expect(t.conn.state).toBe("error");
    expect(t.conn.lastError).toBe("authFailed");
    expect(t.conn.pendingCount).toBe(0);
    expect(t.storage.data.has(TOKEN_KEY)).toBe(false);
    expect(t.conn.auth.token).toBeNull();
    expect(t.conn.resume()).toBe(false);
  });

  it("sends queued messages when it opens, dropping those written under another token", async () => {
    const t = await online();
    t.conn.disconnect();
    await t.conn.sendMessage("c1", "before sign-out");
    await t.conn.logout();
    expect(t.conn.pendingCount).toBe(0);
    await t.conn.sendMessage("c1", "old session");
    await t.conn.connect("ada", "password1");
    t.conn.disconnect();
    await t.conn.sendMessage("c1", "new session", "m0");
    expect(t.conn.pendingCount).toBe(2);
    t.conn.resume();
    t.welcome();
    const sends = t.net.current.sent.filter(
      (f) => f.payload?.method === "message.send",
    );
    expect(sends.map((f) => f.payload.params)).toEqual([
      {
        channelId: "c1",
        body: "new session",
        replyToId: "m0",
        attachments: [],
        idempotencyKey: expect.stringMatching(/^message\.send#/),
      },
    ]);
    expect(t.requests()[0]).toBe("message.send");
    t.answer("message.send", {
      id: "m1",
      channelId: "c1",
      authorId: "me",
      body: "new session",
      sentAt: "1",
    });
    await flush();
    expect(t.conn.pendingCount).toBe(0);
    expect(t.conn.messagesIn("c1").map((m) => m.id)).toEqual(["m1"]);
  });

  it("tells refused call joins from failed ones", async () => {
    const t = await online();
    const refused = t.conn.joinCallOutcome("v1");
    await flush();
    t.fail("call.join", { code: 404, message: "no such room" });
    expect(await refused).toBe("refused");
    const failed = t.conn.joinCallOutcome("v1");
    await flush();
    t.fail("call.join", { code: 500, message: "boom" });
    expect(await failed).toBe("failed");
    expect(t.conn.callJoinPending()).toBe(false);
    t.conn.disconnect();
    expect(await t.conn.joinCallResult("v1")).toEqual({
      ok: false,
      code: null,
      message: "offline",
    });
  });

  it("a join settles when the server lists the user after answering", async () => {
    const t = await online();
    t.answer("server.me", {
      roleIds: [],
      capabilities: [],
      account: { id: "me", username: "ada" },
    });
    const memberships: number[] = [];
    t.conn.onCallMembership(() => memberships.push(1));
    const joined = t.conn.joinCall("v1");
    await flush();
    t.answer("call.join", null);
    expect(await joined).toBe(true);
    await flush();
    expect(t.conn.callJoinPending()).toBe(true);
    expect(t.conn.callListedFresh("v1")).toBeNull();
    t.event({
      type: "call",
      channelId: "v1",
      participants: [{ userId: "me", muted: true }],
    });
    expect(t.conn.callJoinPending()).toBe(false);
    expect(t.conn.inCall("v1")).toBe(true);
    expect(t.conn.callListedFresh("v1")).toBe(true);
    expect(t.conn.lastSelfMuted("v1")).toBe(true);
    expect(memberships.length).toBeGreaterThan(0);
  });

  it("leaves a call its first roster lists the user in before any join, and only then", async () => {
    const me = async () => {
      const t = await online();
      t.answer("server.me", {
        roleIds: [],
        capabilities: [],
        account: { id: "me", username: "ada" },
      });
      await flush();
      return t;
    };
    const roster = {
      type: "callSnapshot",
      rooms: [
        { channelId: "v1", participants: [{ userId: "me" }, { userId: "bo" }] },
        { channelId: "v2", participants: [{ userId: "bo" }] },
      ],
    };
    const leaves = (t: Awaited<ReturnType<typeof me>>) =>
      t.net.current.sent
        .filter((f) => f.kind === "req" && f.payload.method === "call.leave")
        .map((f) => f.payload.params);

    // Left over from a run that closed mid-call: left, and not shown.
    const start = await me();
    start.event(roster);
    expect(leaves(start)).toEqual([{ channelId: "v1" }]);
    expect(start.conn.inCall("v1")).toBe(false);
    expect(start.conn.callParticipants("v1").map((p) => p.userId)).toEqual([
      "bo",
    ]);
    // A later roster is the server's word on a call of this run.
    start.event(roster);
    expect(leaves(start)).toHaveLength(1);
    expect(start.conn.inCall("v1")).toBe(true);

    // A join asked before the first roster came is this run's own call.
    const joining = await me();
    void joining.conn.joinCall("v1");
    await flush();
    joining.event(roster);
    expect(leaves(joining)).toEqual([]);
    expect(joining.conn.inCall("v1")).toBe(true);
  });

  it("resolves unknown names once, in one request per turn", async () => {
    const t = await online();
    // Unnamed until the server answers: no screen may take the id for a name.
    expect(t.conn.displayNameOf("u1")).toBeNull();
    t.conn.displayNameOf("u2");
    t.conn.displayNameOf("u1");
    await flush();
    const resolves = t.net.current.sent.filter(
      (f) => f.payload?.method === "user.resolve",
    );
    expect(resolves.map((f) => f.payload.params)).toEqual([
      { userIds: ["u1", "u2"] },
    ]);
    t.answer("user.resolve", [{ userId: "u1", displayName: "Ada" }]);
    await flush();
    expect(t.conn.displayNameOf("u1")).toBe("Ada");
    t.conn.displayNameOf("u2");
    await flush();
    expect(
      t.net.current.sent.filter((f) => f.payload?.method === "user.resolve"),
    ).toHaveLength(1);
  });

  it("a remembered session resumes without asking the server again", async () => {
    const t = setup({ stored: "kept" });
    expect(t.conn.hasRememberedSession).toBe(true);
    expect(t.conn.resume()).toBe(true);
    t.welcome();
    expect(t.posted).toEqual([]);
    expect(t.net.sockets[0].last("hello")!.payload.auth).toBe("kept");
    t.answer("server.me", {
      roleIds: ["r"],
      capabilities: ["chat.send"],
      account: { id: "me", username: "ada" },
    });
    await flush();
    expect(t.conn.account).toMatchObject({ id: "me", username: "ada" });
    expect(t.conn.hasCapability("chat.send")).toBe(true);
    expect(t.conn.hasCapability("ops.manage")).toBe(false);
  });
});

describe("areas of the connection", () => {
  it("finds a member's roles by id, and anew after the list is read again", async () => {
    const t = await online();
    t.answer("server.roles", [{ id: "r1", name: "Pilot" }, { id: "r2" }]);
    t.answer("server.members", [
      { id: "u1", roleIds: ["r1"] },
      { id: "u1", roleIds: ["r2"] },
      { id: "u2", roleIds: ["r2"] },
    ]);
    await flush();
    expect(t.conn.memberRoleIds("u1")).toEqual(["r1"]);
    expect(t.conn.role("r1")?.name).toBe("Pilot");
    const again = t.conn.community.fetchServerMembers();
    t.answer("server.members", [{ id: "u1", roleIds: ["r2"] }]);
    await again;
    expect(t.conn.memberRoleIds("u1")).toEqual(["r2"]);
    expect(t.conn.memberRoleIds("u2")).toEqual([]);
  });

  it("chat and presence tell only their own store; quieter areas also tell the whole connection", async () => {
    const t = await online();
    const heard = { chat: 0, presence: 0, hub: 0, all: 0, view: 0 };
    t.conn.chat.subscribe(() => heard.chat++);
    t.conn.presence.subscribe(() => heard.presence++);
    t.conn.hub.subscribe(() => heard.hub++);
    t.conn.subscribe(() => heard.all++);
    t.conn.subscribeView(() => heard.view++);
    t.event({
      type: "presence",
      presence: { userId: "u2", state: "online", customStatus: null },
    });
    await flush();
    expect(heard).toEqual({ chat: 0, presence: 1, hub: 0, all: 0, view: 1 });
    expect(t.conn.snapshot().presences.get("u2")?.state).toBe("online");
    t.event({ type: "typing", channelId: "c1", userId: "u2", typing: true });
    await flush();
    expect(t.conn.snapshot().typing.get("c1")).toEqual(["u2"]);
    t.event({
      type: "message",
      message: {
        id: "m1",
        channelId: "c1",
        authorId: "u2",
        body: "hi",
        sentAt: "2026-01-01T00:00:00Z",
      },
    });
    await flush();
    expect(heard).toEqual({ chat: 1, presence: 2, hub: 0, all: 0, view: 3 });
    expect(t.conn.snapshot().pending).toBe(0);
    t.event({ type: "hubSnapshot", snapshot: { seq: 1, state: {} } });
    await flush();
    expect([heard.hub, heard.all, heard.chat]).toEqual([1, 1, 1]);
  });

  it("a per-area client tells its own subscribers and the connection's", async () => {
    const t = await online();
    let automation = 0;
    let all = 0;
    t.conn.automation.subscribe(() => automation++);
    t.conn.subscribe(() => all++);
    t.event({ type: "automationNotice", executionId: "x1", text: "go" });
    t.event({ type: "automationNotice", executionId: "x1", text: "again" });
    await flush();
    expect(t.conn.automation.notices.map((n) => n.text)).toEqual(["go"]);
    expect([automation, all]).toEqual([1, 1]);
  });

  it("applies events arriving together at once and tells each view once", async () => {
    const t = await online();
    const heard = { presence: 0, all: 0 };
    t.event({
      type: "presence",
      presence: { userId: "u0", state: "online", customStatus: null },
    });
    await flush();
    const first = t.conn.presence.state.presences.get("u0");
    t.conn.presence.subscribe(() => heard.presence++);
    t.conn.subscribe(() => heard.all++);
    for (let i = 1; i <= 100; i++)
      t.event({
        type: "presence",
        presence: {
          userId: `u${i}`,
          state: i % 4 === 0 ? "offline" : "online",
          customStatus: null,
        },
      });
    // Applied as they arrive: a request made meanwhile sees them.
    expect(t.conn.presence.state.presences.size).toBe(101);
    expect(heard).toEqual({ presence: 0, all: 0 });
    await flush();
    expect(heard).toEqual({ presence: 1, all: 0 });
    expect(t.conn.snapshot().online).toBe(76);
    // A change names one member; everybody else's record stays the same.
    t.event({
      type: "presence",
      presence: { userId: "u4", state: "away", customStatus: null },
    });
    await flush();
    expect(t.conn.snapshot().online).toBe(77);
    expect(t.conn.presence.state.presences.get("u0")).toBe(first);
    // A snapshot replaces them all and counts again.
    t.event({
      type: "presenceSnapshot",
      presences: [
        { userId: "u1", state: "offline", customStatus: null },
        { userId: "u2", state: "idle", customStatus: null },
      ],
    });
    await flush();
    expect(t.conn.snapshot().online).toBe(1);
    expect(heard).toEqual({ presence: 3, all: 0 });
  });
});

describe("chat under a stream of messages", () => {
  const count = (t: { requests(): string[] }, method: string) =>
    t.requests().filter((m) => m === method).length;

  it("marks a channel read at most once a second, and the last mark always goes out", async () => {
    const t = await online();
    const reads = () => count(t, "channel.read");
    const before = reads();
    for (let i = 0; i < 5; i++) t.conn.markRead("c1");
    t.conn.markRead("c2");
    expect(reads()).toBe(before + 2);
    t.clock.advance(999);
    t.conn.markRead("c1");
    expect(reads()).toBe(before + 2);
    t.clock.advance(1);
    expect(reads()).toBe(before + 3);
    // Quiet for a second: the next mark goes out at once.
    t.clock.advance(1000);
    t.conn.markRead("c1");
    expect(reads()).toBe(before + 4);
    // Leaving the channel sends its waiting mark at once, so what arrives
    // afterwards is not counted as read.
    t.conn.setActiveChannel("c1");
    t.conn.markRead("c1");
    expect(reads()).toBe(before + 4);
    t.conn.setActiveChannel("c2");
    expect(reads()).toBe(before + 6);
    t.clock.advance(1000);
    expect(reads()).toBe(before + 6);
    // A mark waiting when the link drops is not sent.
    t.conn.markRead("c1");
    t.conn.markRead("c1");
    expect(reads()).toBe(before + 7);
    t.conn.disconnect();
    t.clock.advance(1000);
    expect(reads()).toBe(before + 7);
  });

  it("one summaries reload answers many asks, and the echo of the client's own read starts none", async () => {
    const t = await online();
    await flush();
    t.answer("channel.summaries", []);
    await flush();
    const loads = () => count(t, "channel.summaries");
    const before = loads();
    const asks = Array.from({ length: 5 }, () => t.conn.loadSummaries());
    expect(loads()).toBe(before + 1);
    t.answer("channel.summaries", []);
    await flush();
    // The asks made during the first fetch share one more.
    expect(loads()).toBe(before + 2);
    t.answer("channel.summaries", [{ channelId: "c1", unread: 0 }]);
    await Promise.all(asks);
    expect(loads()).toBe(before + 2);
    expect(t.conn.chat.state.summaries).toMatchObject([
      { channelId: "c1", unread: 0 },
    ]);

    t.conn.markRead("c1");
    t.event({ type: "read", channelId: "c1", userId: "me" }, "chat");
    t.event({ type: "read", channelId: "c1", userId: "someone" }, "chat");
    expect(loads()).toBe(before + 2);
    t.answer("channel.read", null);
    await flush();
    expect(loads()).toBe(before + 3);
    t.answer("channel.summaries", []);
    await flush();
    // A read made on the member's other device is news.
    t.event({ type: "read", channelId: "c1", userId: "me" }, "chat");
    expect(loads()).toBe(before + 4);
  });
});
