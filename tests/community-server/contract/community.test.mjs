// Calls and member profiles: the roster changes reach everyone, a new
// session starts with the rooms, and cards come at most eight at a time.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { signedIn } from "./client.mjs";

const start = (t, options) =>
  startCommunityServer({ cleanup: (close) => t.after(close), ...options });

const VOICE = [
  {
    id: "vc-1",
    name: "Alpha net",
    kind: "voice",
    categoryId: "",
    position: 0,
    topic: "",
  },
  {
    id: "vc-2",
    name: "Bravo net",
    kind: "voice",
    categoryId: "",
    position: 1,
    topic: "",
  },
];

test("joining a call moves the member out of another one and tells everyone", async (t) => {
  const server = await start(t);
  server.seed({
    channels: [...VOICE, { id: "ch-general", name: "general", kind: "text" }],
  });
  const ana = await signedIn(server, "ana");
  const bob = await signedIn(server, "bob");
  t.after(() => (ana.close(), bob.close()));
  await ana.request("call.join", { channelId: "vc-1" });
  const { frame: first } = await bob.next(
    (f) => f.payload?.type === "call" && f.payload.channelId === "vc-1",
  );
  assert.deepEqual(
    first.payload.participants.map((p) => [p.userId, p.muted]),
    [[server.core.store.accounts.get("ana").id, false]],
  );
  await ana.request("call.join", { channelId: "vc-2" });
  await bob.next(
    (f) =>
      f.payload?.type === "call" &&
      f.payload.channelId === "vc-1" &&
      f.payload.participants.length === 0,
  );
  await ana.request("call.setMuted", { channelId: "vc-2", muted: true });
  const { frame: muted } = await bob.next(
    (f) =>
      f.payload?.type === "call" && f.payload.participants[0]?.muted === true,
  );
  assert.equal(muted.payload.channelId, "vc-2");

  const carl = await signedIn(server, "carl");
  t.after(() => carl.close());
  const { frame: rooms } = await carl.next(
    (f) => f.payload?.type === "callSnapshot",
  );
  assert.deepEqual(
    rooms.payload.rooms.map((r) => r.channelId),
    ["vc-2"],
  );
});

test("profiles answer by account, cards at most eight per request", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server, "ana");
  t.after(() => ana.close());
  const ids = [];
  for (let i = 0; i < 10; i++)
    ids.push(
      server.addAccount({ username: `m${i}`, password: "password1" }).id,
    );
  server.seed({
    profiles: ids.map((accountId, i) => ({
      accountId,
      callsign: `C${i}`,
      accentColor: "#35c9e0",
    })),
  });
  const cards = await ana.request("ops.profile.cards", { accountIds: ids });
  assert.equal(cards.length, 8);
  assert.deepEqual(Object.keys(cards[0]).sort(), [
    "accentColor",
    "accountId",
    "avatarImage",
    "callsign",
  ]);
  const profile = await ana.request("ops.profile.get", { accountId: ids[3] });
  assert.equal(profile.callsign, "C3");
  assert.equal(
    await ana.request("ops.profile.get", { accountId: "nobody" }),
    null,
  );
});
