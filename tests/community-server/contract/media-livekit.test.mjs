// The media server against the real LiveKit client the pages use, run in
// Node over werift's peer connections: it joins (falling back from the
// newer signalling path), hears a member's track, follows their speaking,
// rejoins after the media server drops it, and is refused a bad token.
import assert from "node:assert/strict";
import { once } from "node:events";
import { test } from "node:test";

import * as werift from "werift";
import WebSocket from "ws";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";
import { RoomClient } from "./room-client.mjs";

// The browser shapes livekit-client reaches for, over werift's objects.
globalThis.WebSocket = WebSocket;
globalThis.navigator ??= { userAgent: "node" };
Object.assign(globalThis, {
  RTCPeerConnection: werift.RTCPeerConnection,
  RTCSessionDescription: werift.RTCSessionDescription,
  RTCIceCandidate: werift.RTCIceCandidate,
  MediaStream: werift.MediaStream,
});
for (const C of [werift.MediaStream, werift.MediaStreamTrack]) {
  C.prototype.addEventListener ??= function (name, fn) {
    this.on?.(name, fn);
  };
  C.prototype.removeEventListener ??= function (name, fn) {
    this.off?.(name, fn);
  };
}
werift.MediaStreamTrack.prototype.getSettings ??= () => ({});

const { Room, RoomEvent, setLogLevel } = await import(
  new URL(
    "../../../apps/desktop/web/node_modules/livekit-client/dist/livekit-client.esm.mjs",
    import.meta.url,
  )
);
setLogLevel("silent");

async function setUp(t) {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  const { url } = await server.startMedia();
  const tokenFor = async (name) => {
    const session = await signedIn(server, name);
    t.after(() => session.close());
    return (await session.request("voice.token", { channelId: "ch-bridge" }))
      .token;
  };
  const idOf = (name) => server.core.store.accounts.get(name).id;
  return { server, url, tokenFor, idOf };
}

// Resolves when `test` holds, checked at once and on every `event`.
function when(room, event, test) {
  return new Promise((resolve) => {
    const check = () => {
      if (!test()) return;
      room.off(event, check);
      resolve();
    };
    room.on(event, check);
    check();
  });
}

test("livekit-client joins, hears a member, follows their speaking and sees them leave", async (t) => {
  const { url, tokenFor, idOf } = await setUp(t);
  const room = new Room();
  t.after(() => room.disconnect());
  await room.connect(url, await tokenFor("ana"));
  assert.equal(room.localParticipant.identity, idOf("ana"));

  let speakers = [];
  room.on(RoomEvent.ActiveSpeakersChanged, (now) => (speakers = now));
  const bob = await RoomClient.open(url, await tokenFor("bob"));
  t.after(() => bob.close());
  const subscribed = once(room, RoomEvent.TrackSubscribed);
  const track = await bob.publishTone(440);
  const [remote, publication, participant] = await subscribed;
  assert.deepEqual(
    [remote.kind, publication.trackSid, participant.identity],
    ["audio", track.sid, idOf("bob")],
  );

  const bobSpeaking = () => speakers.some((p) => p.identity === idOf("bob"));
  await when(room, RoomEvent.ActiveSpeakersChanged, bobSpeaking);
  bob.tone.frequency = 0;
  await when(room, RoomEvent.ActiveSpeakersChanged, () => !bobSpeaking());

  const left = once(room, RoomEvent.ParticipantDisconnected);
  bob.leave();
  assert.equal((await left)[0].identity, idOf("bob"));
});

test("livekit-client rejoins by itself after the media server drops it", async (t) => {
  const { server, url, tokenFor, idOf } = await setUp(t);
  const room = new Room();
  t.after(() => room.disconnect());
  await room.connect(url, await tokenFor("ana"));
  const first = room.localParticipant.sid;

  server.mediaFault("dropMedia", { identity: idOf("ana") });
  await once(room, RoomEvent.Reconnected);
  const members = server.mediaRooms()["ch-bridge"];
  assert.deepEqual(
    members.map((m) => m.identity),
    [idOf("ana")],
  );
  assert.notEqual(members[0].sid, first);
});

test("livekit-client is refused when the media server refuses the token", async (t) => {
  const { server, url, tokenFor } = await setUp(t);
  server.mediaFault("refuseToken", { reason: "room is closed" });
  const room = new Room();
  t.after(() => room.disconnect());
  await assert.rejects(
    room.connect(url, await tokenFor("ana")),
    /room is closed/,
  );
});
