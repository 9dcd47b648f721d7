// The WebSocket session: hello and welcome, heartbeat, requests and answers,
// numbered events and resume, fatal frames and the faults tests switch on.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn, TestClient } from "./client.mjs";

const start = (t, options) =>
  startCommunityServer({ cleanup: (close) => t.after(close), ...options });

test("welcome, then some frame within every heartbeat timeout; a ping is answered by a pong", async (t) => {
  const server = await start(t, { heartbeatMs: 1000 });
  const client = await signedIn(server);
  t.after(() => client.close());
  const welcomeAt = Date.now();
  assert.equal(client.welcome.kind, "welcome");
  assert.equal(client.welcome.id, "hello-1");
  assert.deepEqual(client.welcome.payload.heartbeat, { timeoutMs: 1000 });
  assert.equal(client.welcome.payload.protocolVersion, 1);
  assert.match(client.welcome.payload.session.id, /^ses_/);
  assert.ok(client.welcome.payload.serverCaps.includes("resume"));

  // Three server pings, none later than the timeout after the frame before it.
  let last = welcomeAt;
  let from = client.frames.length;
  for (let i = 0; i < 3; i += 1) {
    const { index } = await client.next((f) => f.kind === "ping", {
      from,
      what: "a ping",
    });
    const now = Date.now();
    assert.ok(now - last < 1000, `a gap of ${now - last} ms`);
    last = now;
    from = index + 1;
  }
  client.send("ping", { id: "p-7" });
  const { frame } = await client.next((f) => f.kind === "pong", {
    what: "pong",
  });
  assert.equal(frame.id, "p-7");
  // The client's pongs to the server's pings are recorded.
  client.send("pong", { id: "sping_1" });
  await client.call("server.info");
  assert.ok(server.received().pongs.includes("sping_1"));
});

test("a req is answered by a res with its id: a result, or an error with code and message", async (t) => {
  const server = await start(t);
  const client = await signedIn(server);
  t.after(() => client.close());

  client.send("req", {
    id: "r-1",
    payload: { method: "server.info", params: { unknownMember: 1 } },
  });
  const { frame } = await client.next((f) => f.kind === "res");
  assert.equal(frame.id, "r-1");
  assert.equal(frame.payload.result.name, "Test Wing");

  assert.deepEqual(await client.call("no.such"), {
    error: { code: 404, message: "unknown method no.such" },
  });
  assert.deepEqual(
    await client.call("message.send", { channelId: "ch-nowhere", body: "x" }),
    {
      error: { code: 404, message: "channel not found" },
    },
  );
  server.fault("deny", {
    method: "server.roles",
    code: 403,
    message: "denied",
    kind: "permission",
  });
  assert.deepEqual(await client.call("server.roles"), {
    error: { code: 403, message: "denied", kind: "permission" },
  });
  server.clearFaults();
  assert.ok(Array.isArray((await client.call("server.roles")).result));
  assert.deepEqual(
    server.received().requests.map((r) => r.method),
    ["server.info", "no.such", "message.send", "server.roles", "server.roles"],
  );

  // What the welcome claims can be switched, for the client's version check.
  server.fault("protocolVersion", { version: 2 });
  const other = await signedIn(server, "bob");
  t.after(() => other.close());
  assert.equal(other.welcome.payload.protocolVersion, 2);

  const early = await TestClient.open(server.wsUrl);
  t.after(() => early.close());
  assert.equal((await early.call("server.info")).error.code, 401);
});

test("fatal error frames end the session: unsupportedVersion, authFailed, sessionExpired", async (t) => {
  const server = await start(t);
  server.addAccount({ username: "ana", password: "correct horse" });
  const fatal = async (payload) => {
    const client = await TestClient.open(server.wsUrl);
    const answer = await client.hello(payload);
    await client.untilClosed();
    return answer.kind === "error" ? answer.payload.close : answer.kind;
  };
  const token = server.issueToken("ana");
  assert.equal(
    await fatal({ protocolVersions: [2], auth: token }),
    "unsupportedVersion",
  );
  assert.equal(await fatal({ auth: "tok_unknown" }), "authFailed");
  assert.equal(await fatal({}), "authFailed");
  server.expireTokens(token);
  assert.equal(await fatal({ auth: token }), "sessionExpired");

  const client = await signedIn(server);
  server.sendFatal("sessionExpired");
  const { frame } = await client.next((f) => f.kind === "error");
  assert.equal(frame.payload.close, "sessionExpired");
  await client.untilClosed();
});

test("events carry a stream and consecutive seqs; a resume replays what came after the cursor", async (t) => {
  const server = await start(t);
  const a = await signedIn(server, "ana");
  const session = a.welcome.payload.session.id;
  for (const body of ["one", "two", "three"])
    await a.request("message.send", { channelId: "ch-general", body });
  const events = a.frames.filter(
    (f) => f.kind === "event" && f.stream === "chat",
  );
  assert.deepEqual(
    events.map((f) => [f.seq, f.payload.type, f.payload.message.body]),
    [
      [1, "message", "one"],
      [2, "message", "two"],
      [3, "message", "three"],
    ],
  );
  a.close();
  await a.untilClosed();

  server.pushEvent("chat", { type: "read" });
  server.fault("skipSeq", { stream: "chat" });
  server.pushEvent("chat", { type: "read" });

  const b = await TestClient.open(server.wsUrl);
  t.after(() => b.close());
  const welcome = await b.hello({
    auth: a.token,
    resume: { session, cursors: [{ stream: "chat", seq: 2 }] },
  });
  assert.equal(welcome.payload.session.id, session);
  await b.next((f) => f.seq === 6, { what: "the replay" });
  assert.deepEqual(
    b.frames
      .filter((f) => f.kind === "event")
      .map((f) => [f.stream, f.seq, f.payload.type]),
    [
      ["chat", 3, "message"],
      ["chat", 4, "read"],
      ["chat", 6, "read"],
    ],
  );

  // An unknown session gets a new one and a presence snapshot, no replay.
  const c = await TestClient.open(server.wsUrl);
  t.after(() => c.close());
  const fresh = await c.hello({
    auth: a.token,
    resume: { session: "ses_other", cursors: [{ stream: "chat", seq: 0 }] },
  });
  assert.notEqual(fresh.payload.session.id, session);
  const { frame } = await c.next((f) => f.kind === "event");
  assert.deepEqual(
    [frame.stream, frame.seq, frame.payload.type],
    [null, null, "presenceSnapshot"],
  );
});

test("faults: a delayed answer, an answer that never comes, a dropped connection", async (t) => {
  const server = await start(t);
  const client = await signedIn(server);
  server.fault("delay", { method: "server.members", ms: 150 });
  server.fault("hang", { method: "server.roles" });
  const slow = client.call("server.members");
  const never = client.call("server.roles");
  never.catch(() => {});
  await client.call("server.info");
  const order = await Promise.race([
    slow.then(() => "slow"),
    client.call("category.list").then(() => "fast"),
  ]);
  assert.equal(order, "fast");
  assert.ok(Array.isArray((await slow).result));
  assert.ok(
    server.received().requests.some((r) => r.method === "server.roles"),
  );

  server.fault("drop", { method: "channel.list" });
  client.send("req", {
    id: "d-1",
    payload: { method: "channel.list", params: null },
  });
  await client.untilClosed();
  await assert.rejects(never, /closed/);
  assert.equal(
    client.frames.some((f) => f.id === "d-1"),
    false,
  );

  const again = await signedIn(server);
  assert.equal(server.sessionCount(), 1);
  server.dropConnections();
  await again.untilClosed();
});
