// Two members in one voice room, each in a program of their own, through the
// test community server's loopback media server. One PulseAudio server holds
// every device: Ada's microphone plays 440 Hz and Bob's 660 Hz, and each
// program plays into an "ear" sink of its own, recorded from its monitor.
// Each hears the other and sees the other speaking while their tone plays,
// muting stops and starts the sound, a dropped media connection comes back by
// itself, leaving takes the member out on both sides, and a room that can no
// longer be reached says so in the call panel. Push-to-talk sends sound only
// while its key is held.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";

import { buildDir, startCommunityServer, waitFor } from "./lib/harness.mjs";
import { click, signIn } from "./lib/page.mjs";
import { screenshot } from "./lib/shots.mjs";
import {
  deviceOf,
  hears,
  openBridge,
  people,
  seedVoiceRoom,
  startMember,
  stripIn,
} from "./lib/voice.mjs";
import {
  lastWindow,
  RATE,
  record,
  run,
  startSoundServer,
  stopChildren,
} from "./lib/sound.mjs";

const ADA_TONE = 440;
const BOB_TONE = 660;

const places = [];
after(async () => {
  await stopChildren();
  for (const dir of places) await rm(dir, { recursive: true, force: true });
});

// Whether the recording since `mark` had a stretch of 100 ms with no sound.
function hadSilenceSince(recording, mark) {
  const n = RATE / 10;
  for (let end = mark + n; end <= recording.length; end += n / 4) {
    const w = lastWindow({ samples: recording.samples, length: end });
    if (w && w.rms < 0.001) return true;
  }
  return false;
}

const quiet = (recording, frequency) => {
  const w = lastWindow(recording, frequency);
  return !!w && w.tone < 0.005;
};

const panelMic = (app) =>
  app.driver.execute(
    `const p = document.querySelector('[data-testid="call-panel"]');
     return p ? [...p.querySelectorAll("p")].map((l) => l.textContent).join(" | ") : "";`,
  );

// The names whose avatar rings as speaking.
const speaking = (app) =>
  app.driver.execute(
    `return [...document.querySelectorAll('[data-testid="voice-participant"].cv-voice-speaking')].map((row) => row.title.replace(/ \\(.*\\)$/, "")).sort();`,
  );

// A microphone's tone stops or plays again (its sink muted or not).
const toneOn = (sound, sink, on) =>
  new Promise((resolve, reject) =>
    run("pactl", ["set-sink-mute", sink, on ? "0" : "1"], sound.env).on(
      "exit",
      (code) =>
        code === 0
          ? resolve()
          : reject(new Error(`pactl set-sink-mute ${sink} failed`)),
    ),
  );

test("two members in a voice room hear each other, mute, reconnect and leave; an unreachable room is a voice problem", async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-voice-room-"));
  places.push(dir);
  const sound = await startSoundServer(dir, {
    adaMic: ADA_TONE,
    bobMic: BOB_TONE,
    adaEar: null,
    bobEar: null,
  });
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed({
    accounts: [
      { username: "ada", password: "correct horse", displayName: "Ada" },
      { username: "bob", password: "correct horse", displayName: "Bob" },
    ],
    channels: [
      {
        id: "ch-general",
        name: "general",
        kind: "text",
        categoryId: "cat-1",
        position: 0,
        topic: "",
      },
      {
        id: "ch-bridge",
        name: "bridge",
        kind: "voice",
        categoryId: "cat-1",
        position: 1,
        topic: "",
      },
    ],
  });
  await server.startMedia();

  const ada = await startMember(dir, "ada", deviceOf(sound, "ada"));
  t.after(() => ada.close());
  const bob = await startMember(dir, "bob", deviceOf(sound, "bob"));
  t.after(() => bob.close());
  const adaEar = record("adaEar.monitor", sound.env);
  const bobEar = record("bobEar.monitor", sound.env);

  for (const [app, name] of [
    [ada, "ada"],
    [bob, "bob"],
  ]) {
    await signIn(app, server.url, name);
    await openBridge(app);
    await click(app, '[data-testid="voice-join"]');
  }
  for (const app of [ada, bob]) {
    await stripIn(app, "connected");
    await waitFor(async () => (await people(app)).join() === "Ada,Bob", {
      what: "both members in the strip",
    });
  }

  // Each hears the other's tone.
  await hears(bobEar, ADA_TONE, "Ada's tone at Bob's ear", {
    apps: [ada, bob],
    server,
  });
  await hears(adaEar, BOB_TONE, "Bob's tone at Ada's ear", {
    apps: [ada, bob],
    server,
  });

  // Each sees the other speaking while the tone plays, and Ada is on air.
  for (const [app, other] of [
    [ada, "Bob"],
    [bob, "Ada"],
  ])
    await waitFor(async () => (await speaking(app)).includes(other), {
      what: `${other} speaking`,
    });
  await waitFor(async () => (await panelMic(ada)).includes("● On air"), {
    what: "Ada on air",
  });
  await screenshot(
    ada,
    path.join(buildDir, "screenshots", "voice-room-call.png"),
  );

  // Each sends one microphone: a second one would go on sending through a
  // mute, heard or not depending on which of the two the other side plays.
  const published = (await server.mediaRooms())["ch-bridge"].map(
    (p) => p.tracks.length,
  );
  assert.deepEqual(published, [1, 1]);

  // Ada's tone stops: her ring goes out on both sides while Bob's stays, and
  // comes back with the tone.
  await toneOn(sound, "adaMic", false);
  await waitFor(() => quiet(bobEar, ADA_TONE), {
    timeout: 10000,
    what: "Ada's tone to stop",
  });
  for (const app of [ada, bob])
    await waitFor(async () => (await speaking(app)).join() === "Bob", {
      what: "only Bob speaking",
    });
  await toneOn(sound, "adaMic", true);
  await waitFor(async () => (await speaking(bob)).join() === "Ada,Bob", {
    what: "Ada speaking again",
  });

  // Mute silences Ada for Bob and clears her ring; unmuting brings both back.
  await click(ada, '[data-testid="voice-mute"]');
  await waitFor(() => quiet(bobEar, ADA_TONE), {
    timeout: 10000,
    what: "Ada's tone to stop",
  });
  await waitFor(async () => (await panelMic(ada)).includes("⊘ Mic muted"), {
    what: "Ada's panel muted",
  });
  await click(ada, '[data-testid="voice-mute"]');
  await hears(bobEar, ADA_TONE, "Ada's tone back", {
    apps: [ada, bob],
    server,
    timeout: 10000,
  });

  // The media server drops every connection: both reconnect by themselves
  // and the sound comes back.
  const mark = bobEar.length;
  await server.mediaFault("dropMedia");
  await waitFor(() => hadSilenceSince(bobEar, mark), {
    timeout: 10000,
    what: "the drop heard as a gap",
  });
  await hears(bobEar, ADA_TONE, "Ada's tone after the reconnect", {
    apps: [ada, bob],
    server,
  });
  for (const app of [ada, bob]) await stripIn(app, "connected");
  await waitFor(
    async () => (await server.mediaRooms())["ch-bridge"]?.length === 2,
    { what: "both back in the room" },
  );
  await waitFor(async () => (await panelMic(ada)).includes("● On air"), {
    what: "Ada on air again",
  });
  await waitFor(async () => (await speaking(bob)).includes("Ada"), {
    what: "Ada speaking after the reconnect",
  });

  // Bob leaves: he is gone from the media room, from Ada's strip and his own.
  await click(bob, '[data-testid="voice-leave"]');
  await waitFor(
    async () =>
      (await server.mediaRooms())["ch-bridge"]?.map((p) => p.identity)
        .length === 1,
    { what: "Bob out of the media room" },
  );
  for (const app of [ada, bob])
    await waitFor(async () => (await people(app)).join() === "Ada", {
      what: "only Ada in the strip",
    });
  await waitFor(
    () =>
      bob.driver.execute(
        `return !!document.querySelector('[data-testid="voice-join"]');`,
      ),
    {
      what: "Bob's Join button",
    },
  );

  // The room can no longer be reached: the call panel says so.
  await server.mediaFault("refuseToken", { reason: "room closed by test" });
  await server.mediaFault("dropMedia");
  await waitFor(
    async () =>
      (await panelMic(ada)).includes("Voice problem — see the channel"),
    {
      timeout: 60000,
      what: "the call panel's voice problem",
    },
  );
  assert.doesNotMatch(await panelMic(ada), /● On air/);
  await screenshot(
    ada,
    path.join(buildDir, "screenshots", "voice-room-problem.png"),
  );
});

// Holds the push-to-talk key ("`") down, or lets it go.
const pttKey = (app, down) =>
  app.driver.command("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [{ type: down ? "keyDown" : "keyUp", value: "`" }],
      },
    ],
  });

test("push-to-talk sends Ada's sound only while her key is held", async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-voice-ptt-"));
  places.push(dir);
  const sound = await startSoundServer(dir, {
    adaMic: ADA_TONE,
    bobMic: BOB_TONE,
    adaEar: null,
    bobEar: null,
  });
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await seedVoiceRoom(server, ["ada", "bob"]);
  const ada = await startMember(dir, "ada", deviceOf(sound, "ada"));
  t.after(() => ada.close());
  const bob = await startMember(dir, "bob", deviceOf(sound, "bob"));
  t.after(() => bob.close());
  const bobEar = record("bobEar.monitor", sound.env);

  // Ada chooses push-to-talk in the settings, as a user does.
  await signIn(ada, server.url, "ada");
  await click(ada, '[data-testid="nav-settings"]');
  await click(ada, '[data-testid="settings-category-voice"]');
  await click(
    ada,
    '[data-testid="setting-voiceMode"] button[role="radio"]:last-child',
  );
  await waitFor(
    async () => (await ada.invoke("get_settings")).voiceMode === "ptt",
    { what: "push-to-talk saved" },
  );
  await signIn(bob, server.url, "bob");
  for (const app of [ada, bob]) {
    await openBridge(app);
    await click(app, '[data-testid="voice-join"]');
    await stripIn(app, "connected");
  }
  await waitFor(() => quiet(bobEar, ADA_TONE), {
    what: "nothing from Ada before she presses",
  });
  await waitFor(async () => (await panelMic(ada)).includes("Hold"), {
    what: "Ada's panel: hold to talk",
  });

  // The key held: Ada is heard and on air; let go, the sound stops once the
  // release delay has passed.
  await ada.driver.execute("document.activeElement?.blur()");
  await pttKey(ada, true);
  await hears(bobEar, ADA_TONE, "Ada's tone while the key is held", {
    apps: [ada, bob],
    server,
    timeout: 15000,
  });
  await waitFor(async () => (await panelMic(ada)).includes("● On air"), {
    what: "Ada on air while pressing",
  });
  await waitFor(async () => (await speaking(bob)).includes("Ada"), {
    what: "Ada speaking while pressing",
  });
  await pttKey(ada, false);
  await waitFor(() => quiet(bobEar, ADA_TONE), {
    timeout: 10000,
    what: "Ada's tone to stop after the release",
  });
  await waitFor(async () => !(await panelMic(ada)).includes("● On air"), {
    what: "Ada off air",
  });
  await waitFor(async () => !(await speaking(bob)).includes("Ada"), {
    what: "Ada no longer speaking",
  });

  // And again: a second press is heard as well.
  await pttKey(ada, true);
  await hears(bobEar, ADA_TONE, "Ada's tone on a second press", {
    apps: [ada, bob],
    server,
    timeout: 15000,
  });
  await pttKey(ada, false);
  await waitFor(() => quiet(bobEar, ADA_TONE), {
    timeout: 10000,
    what: "Ada's tone to stop again",
  });
});
