// The loopback media server: tokens from voice.token, a room that forwards
// one member's tone to the other with speaking updates from its level, and
// the fault switches (refused token, dropped media, delayed join).
import assert from "node:assert/strict";
import { test } from "node:test";

import { LeaveRequest_Action, ParticipantInfo_State } from "@livekit/protocol";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";
import { RoomClient } from "./room-client.mjs";

async function setUp(t) {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  const { url } = await server.startMedia();
  const tokens = {};
  for (const name of ["ana", "bob"]) {
    const session = await signedIn(server, name);
    t.after(() => session.close());
    tokens[name] = await session.request("voice.token", {
      channelId: "ch-bridge",
    });
  }
  const join = async (name) => {
    const client = await RoomClient.open(url, tokens[name].token);
    t.after(() => client.close());
    return client;
  };
  return { server, url, tokens, join };
}

const speaking = (client, sid) => {
  const updates = client.messages
    .filter((m) => m.case === "speakersChanged")
    .flatMap((m) => m.value.speakers)
    .filter((s) => s.sid === sid);
  return updates.at(-1)?.active ?? false;
};
const stateOf = (client, sid) =>
  client.messages
    .filter((m) => m.case === "update")
    .flatMap((m) => m.value.participants)
    .filter((p) => p.sid === sid)
    .at(-1)?.state;

test("voice.token signs a token for the member and the channel's room", async (t) => {
  const { server, url, tokens } = await setUp(t);
  assert.equal(tokens.ana.url, url);
  const claims = (token) =>
    JSON.parse(Buffer.from(token.split(".")[1], "base64url"));
  assert.equal(
    claims(tokens.ana.token).sub,
    server.core.store.accounts.get("ana").id,
  );
  assert.equal(claims(tokens.ana.token).video.room, "ch-bridge");
  assert.notEqual(claims(tokens.bob.token).sub, claims(tokens.ana.token).sub);
});

test("a member's tone reaches the other, with speaking updates that follow it", async (t) => {
  const { join, server } = await setUp(t);
  const ana = await join("ana");
  const bob = await join("bob");
  const { otherParticipants } = await bob.next("join");
  assert.deepEqual(
    otherParticipants.map((p) => [p.sid, p.identity]),
    [[ana.sid, server.core.store.accounts.get("ana").id]],
  );
  await ana.next("update", (u) =>
    u.participants.some((p) => p.sid === bob.sid),
  );

  const track = await ana.publishTone(440);
  const streamId = `${ana.sid}|${track.sid}`;
  // Bob hears it: packets on the stream named after Ana and her track, loud.
  await bob.until(() => bob.received.get(streamId)?.meter.active, "Ana's tone");
  await bob.until(() => speaking(bob, ana.sid), "Ana speaking");
  await ana.until(() => speaking(ana, ana.sid), "Ana speaking, to herself");
  assert.equal(speaking(bob, bob.sid), false);

  // Silence and mute both end the speaking state.
  ana.tone.frequency = 0;
  await bob.until(() => !speaking(bob, ana.sid), "Ana silent");
  ana.tone.frequency = 440;
  await bob.until(() => speaking(bob, ana.sid), "Ana speaking again");
  ana.mute(track.sid, true);
  await bob.until(() => !speaking(bob, ana.sid), "Ana muted");
  await bob.until(
    () =>
      bob.messages.some(
        (m) =>
          m.case === "update" &&
          m.value.participants.some((p) => p.tracks[0]?.muted),
      ),
    "muted track in an update",
  );

  // Leaving reaches the other as a disconnect, and the room empties of her.
  ana.leave();
  await bob.until(
    () => stateOf(bob, ana.sid) === ParticipantInfo_State.DISCONNECTED,
    "Ana gone",
  );
  assert.deepEqual(
    server.mediaRooms()["ch-bridge"].map((p) => p.sid),
    [bob.sid],
  );
});

test("a refused or forged token is refused at the upgrade and by validate", async (t) => {
  const { url, tokens, join, server } = await setUp(t);
  const validate = (token) =>
    fetch(
      `${url.replace("ws", "http")}/rtc/validate?access_token=${encodeURIComponent(token)}`,
    );

  const forged = tokens.ana.token.slice(0, -4) + "AAAA";
  await assert.rejects(RoomClient.open(url, forged), { status: 401 });
  assert.equal((await validate(forged)).status, 401);

  server.mediaFault("refuseToken", { reason: "room is closed" });
  await assert.rejects(join("ana"), { status: 401 });
  const refused = await validate(tokens.ana.token);
  assert.deepEqual(
    [refused.status, await refused.text()],
    [401, "room is closed"],
  );

  server.clearFaults();
  assert.equal((await validate(tokens.ana.token)).status, 200);
  // The newer signalling path is absent, so clients fall back to /rtc.
  assert.equal(
    (await fetch(`${url.replace("ws", "http")}/rtc/v1/validate`)).status,
    404,
  );
  await join("ana");
});

test("a dropped media connection cuts the member and a rejoin hears again", async (t) => {
  const { join, server, url, tokens } = await setUp(t);
  const ana = await join("ana");
  const bob = await join("bob");
  const track = await ana.publishTone(660);
  await bob.until(
    () => bob.received.get(`${ana.sid}|${track.sid}`)?.meter.active,
    "tone",
  );

  server.mediaFault("dropMedia", {
    identity: server.core.store.accounts.get("ana").id,
  });
  await ana.until(() => ana.closed, "close");
  await bob.until(
    () => stateOf(bob, ana.sid) === ParticipantInfo_State.DISCONNECTED,
    "Ana dropped",
  );

  // A resume is answered with a leave asking for a full reconnect.
  const resume = await RoomClient.connect(url, tokens.ana.token, {
    reconnect: "1",
    sid: ana.sid,
  });
  t.after(() => resume.close());
  const leave = await resume.next("leave");
  assert.equal(leave.action, LeaveRequest_Action.RECONNECT);
  await resume.until(() => resume.closed, "close");

  const again = await join("ana");
  const track2 = await again.publishTone(660);
  await bob.until(
    () => bob.received.get(`${again.sid}|${track2.sid}`)?.meter.active,
    "tone again",
  );
});

test("a delayed join opens the signal connection but answers later", async (t) => {
  const { server, url, tokens } = await setUp(t);
  server.mediaFault("delayJoin", { ms: 1000 });
  const ana = await RoomClient.connect(url, tokens.ana.token);
  t.after(() => ana.close());
  assert.deepEqual(ana.messages, []);
  assert.deepEqual(server.mediaRooms(), {});
  await ana.next("join");
  assert.equal(server.mediaRooms()["ch-bridge"].length, 1);
});
