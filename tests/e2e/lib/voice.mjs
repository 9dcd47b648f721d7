// Voice rooms through the real program for end-to-end tests: members in
// programs of their own on one PulseAudio server of the test's (each
// microphone a null sink playing a tone of its own, each ear a null sink
// recorded from its monitor), and what their voice strips show.
import { mkdir } from "node:fs/promises";
import path from "node:path";

import { startProgram, waitFor } from "./harness.mjs";
import { click } from "./page.mjs";
import { carriesTone, lastWindow, RATE, run } from "./sound.mjs";

export async function startMember(dir, name, devices) {
  const stateDir = path.join(dir, name);
  await mkdir(stateDir, { recursive: true });
  return startProgram({ stateDir, env: devices });
}

// Accounts for `names` (each signs in with "correct horse") and the voice
// channel "bridge" they meet in, with the media server started.
export async function seedVoiceRoom(server, names) {
  await server.seed({
    accounts: names.map((name) => ({
      username: name,
      password: "correct horse",
      displayName: name[0].toUpperCase() + name.slice(1),
    })),
    channels: [
      {
        id: "ch-bridge",
        name: "bridge",
        kind: "voice",
        categoryId: "cat-1",
        position: 0,
        topic: "",
      },
    ],
  });
  await server.startMedia();
}

// Opens the voice channel "bridge", where the rig's members meet.
export const openBridge = (app) =>
  click(app, '[data-testid="channel-list"] button[data-channel-name="bridge"]');

// Members who have the bridge open join its call together; then each is
// waited for until connected.
export async function joinCall(apps, timeout) {
  for (const app of apps) await click(app, '[data-testid="voice-join"]');
  for (const app of apps) await stripIn(app, "connected", timeout);
}

// The devices of a member of the rig: "<name>Mic" and "<name>Ear".
export const deviceOf = (sound, who) => ({
  ...sound.env,
  PULSE_SOURCE: `${who}Mic.monitor`,
  PULSE_SINK: `${who}Ear`,
});

export const people = (app) =>
  app.driver.execute(
    `return [...document.querySelectorAll('[data-testid="voice-participant"]')].map((row) => row.title.replace(/ \\(.*\\)$/, "")).sort();`,
  );

// The voice strip's state and text as the page shows them.
export const stripOf = (app) =>
  app.driver.execute(
    `const s = document.querySelector('[data-testid="voice-strip"]');
     return { state: s?.dataset.state ?? null, text: s?.textContent ?? "" };`,
  );

// A strip that never gets there names the state it stayed in and what it
// said last (a voice error shows its detail there).
export async function stripIn(app, state, timeout = 30000) {
  let last = { state: null, text: "" };
  try {
    await waitFor(
      async () => {
        last = await stripOf(app);
        return last.state === state;
      },
      { timeout, what: `the voice strip ${state}` },
    );
  } catch (error) {
    error.message += ` (it stayed ${last.state}, saying "${last.text}")`;
    throw error;
  }
}

// Whether `frequency` is clearly in what was heard over the last 100 ms,
// whatever else plays beside it (in a room of three each ear hears two).
export const hearsTone = (recording, frequency) =>
  (lastWindow(recording, frequency)?.tone ?? 0) > 0.05;

// Waits for `frequency` at `recording`. One that never comes names what was
// heard instead: the last window's tone and level, the loudest tone of the
// wait, how much was recorded, the strips' states, and what the media server
// saw of each member's connections and packets.
export async function hears(
  recording,
  frequency,
  what,
  { apps, server, timeout = 30000, alone = true },
) {
  const start = recording.length;
  let best = 0;
  try {
    await waitFor(
      () => {
        best = Math.max(best, lastWindow(recording, frequency)?.tone ?? 0);
        return alone
          ? carriesTone(recording, frequency)
          : hearsTone(recording, frequency);
      },
      { timeout, what },
    );
  } catch (error) {
    const w = lastWindow(recording, frequency);
    const strips = await Promise.all(
      apps.map((app) =>
        stripOf(app).then(
          (s) => s.state,
          (e) => `unknown (${e.message})`,
        ),
      ),
    );
    const members = Object.values(await server.mediaRooms())
      .flat()
      .map(
        (p) =>
          `${p.identity}: publisher ${p.publisher}, subscriber ${p.subscriber},` +
          ` sent ${p.tracks.map((t) => `${t.received} at level ${t.level.toFixed(4)}`).join("+") || "nothing"},` +
          ` forwarded to ${Object.values(p.forwarded).join("+") || "nothing"}`,
      );
    // Each host's own meters: a microphone ("mic…") is measured after its
    // processing, as it is encoded; a received track ("rx…") as decoded.
    const meters = await Promise.all(
      apps.map((app) =>
        app.invoke("media_levels").then(
          (levels) =>
            levels
              .map((l) => `${l.track} ${l.level.toFixed(0)} dB`)
              .join(" ") || "none",
          (e) => `unknown (${e.message})`,
        ),
      ),
    );
    const f = (x) => x?.toFixed(4);
    error.message +=
      ` (last 100 ms: tone ${f(w?.tone)}, rms ${f(w?.rms)}; loudest tone ${f(best)};` +
      ` ${((recording.length - start) / RATE).toFixed(1)} s recorded meanwhile; strips ${strips.join(", ")}; meters ${meters.join(" / ")};` +
      ` media server: ${members.join("; ") || "no room"})`;
    throw error;
  }
}

// Runs a PulseAudio command on the rig's server.
export const pactl = (sound, ...args) =>
  new Promise((resolve, reject) =>
    run("pactl", args, sound.env).on("exit", (code) =>
      code === 0
        ? resolve()
        : reject(new Error(`pactl ${args.join(" ")} failed`)),
    ),
  );
