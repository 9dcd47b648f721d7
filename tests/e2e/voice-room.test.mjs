// Two members in one voice room, each in a program of their own, through the
// test community server's loopback media server. One PulseAudio server holds
// every device: Ada's microphone plays 440 Hz and Bob's 660 Hz, and each
// program plays into an "ear" sink of its own, recorded from its monitor.
// Each hears the other, leaving takes the member out on both sides, and a
// room that can no longer be reached says so in the call panel.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";

import { buildDir, startCommunityServer, startProgram, waitFor } from "./lib/harness.mjs";
import { click, signIn } from "./lib/page.mjs";
import { screenshot } from "./lib/shots.mjs";
import { carriesTone, record, startSoundServer, stopChildren } from "./lib/sound.mjs";

const ADA_TONE = 440;
const BOB_TONE = 660;

const places = [];
after(async () => {
  await stopChildren();
  for (const dir of places) await rm(dir, { recursive: true, force: true });
});

async function startMember(dir, name, devices) {
  const stateDir = path.join(dir, name);
  await mkdir(stateDir, { recursive: true });
  return startProgram({ stateDir, env: devices });
}

const people = (app) =>
  app.driver.execute(
    `return [...document.querySelectorAll('[data-testid="voice-participant"]')].map((row) => row.title.replace(/ \\(.*\\)$/, "")).sort();`,
  );
const panelMic = (app) =>
  app.driver.execute(
    `const p = document.querySelector('[data-testid="call-panel"]');
     return p ? [...p.querySelectorAll("p")].map((l) => l.textContent).join(" | ") : "";`,
  );

const stripIn = (app, state) =>
  waitFor(
    async () =>
      (await app.driver.execute(
        `return document.querySelector('[data-testid="voice-strip"]')?.dataset.state ?? null;`,
      )) === state,
    { timeout: 30000, what: `the voice strip ${state}` },
  );

test("two members in a voice room hear each other and leave; an unreachable room is a voice problem", async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-voice-room-"));
  places.push(dir);
  const sound = await startSoundServer(dir, { adaMic: ADA_TONE, bobMic: BOB_TONE, adaEar: null, bobEar: null });
  const server = await startCommunityServer({ cleanup: (close) => t.after(close) });
  await server.seed({
    accounts: [
      { username: "ada", password: "correct horse", displayName: "Ada" },
      { username: "bob", password: "correct horse", displayName: "Bob" },
    ],
    channels: [
      { id: "ch-general", name: "general", kind: "text", categoryId: "cat-1", position: 0, topic: "" },
      { id: "ch-bridge", name: "bridge", kind: "voice", categoryId: "cat-1", position: 1, topic: "" },
    ],
  });
  await server.startMedia();

  const device = (who) => ({ ...sound.env, PULSE_SOURCE: `${who}Mic.monitor`, PULSE_SINK: `${who}Ear` });
  const ada = await startMember(dir, "ada", device("ada"));
  t.after(() => ada.close());
  const bob = await startMember(dir, "bob", device("bob"));
  t.after(() => bob.close());
  const adaEar = record("adaEar.monitor", sound.env);
  const bobEar = record("bobEar.monitor", sound.env);

  for (const [app, name] of [
    [ada, "ada"],
    [bob, "bob"],
  ]) {
    await signIn(app, server.url, name);
    await click(app, '[data-testid="channel-list"] button[data-channel-name="bridge"]');
    await click(app, '[data-testid="voice-join"]');
  }
  for (const app of [ada, bob]) {
    await stripIn(app, "connected");
    await waitFor(async () => (await people(app)).join() === "Ada,Bob", { what: "both members in the strip" });
  }

  // Each hears the other's tone.
  await waitFor(() => carriesTone(bobEar, ADA_TONE), { timeout: 30000, what: "Ada's tone at Bob's ear" });
  await waitFor(() => carriesTone(adaEar, BOB_TONE), { timeout: 30000, what: "Bob's tone at Ada's ear" });
  await screenshot(ada, path.join(buildDir, "screenshots", "voice-room-call.png"));

  // Bob leaves: he is gone from the media room, from Ada's strip and his own.
  await click(bob, '[data-testid="voice-leave"]');
  await waitFor(
    async () => (await server.mediaRooms())["ch-bridge"]?.map((p) => p.identity).length === 1,
    { what: "Bob out of the media room" },
  );
  for (const app of [ada, bob])
    await waitFor(async () => (await people(app)).join() === "Ada", { what: "only Ada in the strip" });
  await waitFor(() => bob.driver.execute(`return !!document.querySelector('[data-testid="voice-join"]');`), {
    what: "Bob's Join button",
  });

  // The room can no longer be reached: the call panel says so.
  await server.mediaFault("refuseToken", { reason: "room closed by test" });
  await server.mediaFault("dropMedia");
  await waitFor(async () => (await panelMic(ada)).includes("Voice problem — see the channel"), {
    timeout: 60000,
    what: "the call panel's voice problem",
  });
  assert.doesNotMatch(await panelMic(ada), /● On air/);
  await screenshot(ada, path.join(buildDir, "screenshots", "voice-room-problem.png"));
});
