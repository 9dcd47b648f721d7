// Calls and voice tokens: the roster as events, one call per member, and
// voice.token answering 501 until a test sets a room.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { TestClient, signedIn } from "./client.mjs";

const start = (t) =>
  startCommunityServer({ cleanup: (close) => t.after(close) });
const VOICE = [
  {
    id: "ch-bridge",
    name: "bridge",
    kind: "voice",
    categoryId: "cat-1",
    position: 2,
    topic: "",
  },
  {
    id: "ch-hangar",
    name: "hangar",
    kind: "voice",
    categoryId: "cat-1",
    position: 3,
    topic: "",
  },
];

test("joining, moving, muting and leaving reach everyone as call events", async (t) => {
  const server = await start(t);
  await server.seed({ channels: [...server.core.store.channels, ...VOICE] });
  const ana = await signedIn(server, "ana");
  const bob = await signedIn(server, "bob");
  t.after(() => (ana.close(), bob.close()));
  const anaId = server.core.store.accounts.get("ana").id;

  const joined = await ana.request("call.join", { channelId: "ch-bridge" });
  assert.deepEqual(
    joined.participants.map((p) => [p.userId, p.muted]),
    [[anaId, false]],
  );
  await bob.next(
    (f) => f.payload?.type === "call" && f.payload.channelId === "ch-bridge",
  );

  // Joining another call leaves the first.
  await ana.request("call.join", { channelId: "ch-hangar" });
  await ana.request("call.setMuted", { channelId: "ch-hangar", muted: true });
  await ana.request("call.leave", { channelId: "ch-hangar" });
  await bob.next(
    (f) =>
      f.payload?.type === "call" &&
      f.payload.participants.length === 0 &&
      f.payload.channelId === "ch-hangar",
  );
  const calls = bob.frames
    .filter((f) => f.payload?.type === "call")
    .map((f) => [
      f.payload.channelId,
      f.payload.participants.map((p) => p.muted),
    ]);
  assert.deepEqual(calls, [
    ["ch-bridge", [false]],
    ["ch-bridge", []],
    ["ch-hangar", [false]],
    ["ch-hangar", [true]],
    ["ch-hangar", []],
  ]);

  // A fresh session hears every call at once after its welcome.
  await ana.request("call.join", { channelId: "ch-bridge" });
  const carl = await TestClient.open(server.wsUrl);
  t.after(() => carl.close());
  server.addAccount({ username: "carl", password: "correct horse" });
  await carl.hello({ auth: server.issueToken("carl") });
  const { frame } = await carl.next((f) => f.payload?.type === "callSnapshot");
  assert.deepEqual(
    frame.payload.rooms.map((r) => [r.channelId, r.participants.length]),
    [["ch-bridge", 1]],
  );
});

test("call requests are refused for unknown channels and muting outside the call", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server, "ana");
  t.after(() => ana.close());
  await assert.rejects(ana.request("call.join", { channelId: "ch-nowhere" }), {
    code: 404,
  });
  await assert.rejects(ana.request("call.join", {}), { code: 400 });
  await assert.rejects(
    ana.request("call.setMuted", { channelId: "ch-general", muted: true }),
    { code: 400 },
  );
});

test("voice.token answers 501 until a room is set, then the room", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server, "ana");
  t.after(() => ana.close());
  await assert.rejects(
    ana.request("voice.token", { channelId: "ch-general" }),
    { code: 501 },
  );
  server.setVoice({
    url: "ws://127.0.0.1:9",
    token: "tok",
    iceServers: [{ urls: "stun:127.0.0.1:9" }],
  });
  assert.deepEqual(
    await ana.request("voice.token", { channelId: "ch-general" }),
    {
      url: "ws://127.0.0.1:9",
      token: "tok",
      iceServers: [{ urls: "stun:127.0.0.1:9" }],
    },
  );
  server.setVoice(null);
  await assert.rejects(
    ana.request("voice.token", { channelId: "ch-general" }),
    { code: 501 },
  );
});
