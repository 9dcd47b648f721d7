// How steadily a call's sound arrives: two or three programs join one room on
// the test community server's loopback media server, each microphone a null
// sink with a steady sine of its own, and every ear is recorded for a while
// once everyone hears everyone. Each 20 ms step of each ear is checked for
// each other member's tone; a step where it is missing (under a quarter of
// its usual strength there) is lost in a dropout. Prints, for every listener
// and speaker, the share of steps lost and the longest gap. Run it beside a
// load (busy loops on the other cores) to see the call under a game.
//
//   node bench/voice/dropouts.mjs [build dir] [members 2|3] [seconds]
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

if (process.argv[2])
  process.env.CORVALEN_BUILD_DIR = path.resolve(process.argv[2]);
const MEMBERS = Number(process.argv[3] ?? 2);
const SECONDS = Number(process.argv[4] ?? 20);
const { USERS_DESKTOP, startCommunityServer, waitFor } =
  await import("../../tests/e2e/lib/harness.mjs");
const { signIn } = await import("../../tests/e2e/lib/page.mjs");
const { RATE, lastWindow, record, startSoundServer, stopChildren, toneIn } =
  await import("../../tests/e2e/lib/sound.mjs");
const { deviceOf, joinCall, openBridge, seedVoiceRoom, startMember } =
  await import("../../tests/e2e/lib/voice.mjs");

const TONES = Object.fromEntries(
  Object.entries({ ada: 440, bob: 1000, cyd: 1500 }).slice(0, MEMBERS),
);
const STEP = RATE / 50;

// The tone's amplitude in each 20 ms step from `from` to `to`.
function steps(recording, from, to, frequency) {
  const out = [];
  for (let end = from + STEP; end <= to; end += STEP)
    out.push(
      toneIn(recording.samples.subarray(end - STEP, end), frequency).tone,
    );
  return out;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? 0;
};

const dir = await mkdtemp(path.join(tmpdir(), "corvalen-bench-dropouts-"));
const apps = [];
let server;
try {
  const sinks = {};
  for (const [who, tone] of Object.entries(TONES)) sinks[`${who}Mic`] = tone;
  for (const who of Object.keys(TONES)) sinks[`${who}Ear`] = null;
  const sound = await startSoundServer(dir, sinks);
  server = await startCommunityServer();
  const names = Object.keys(TONES);
  await seedVoiceRoom(server, names);
  const members = {};
  for (const who of names) {
    const app = await startMember(dir, who, {
      ...USERS_DESKTOP,
      ...deviceOf(sound, who),
    });
    apps.push(app);
    await signIn(app, server.url, who);
    await openBridge(app);
    members[who] = { app, ear: record(`${who}Ear.monitor`, sound.env) };
  }
  await joinCall(
    names.map((who) => members[who].app),
    60000,
  );
  for (const listener of names)
    for (const speaker of names)
      if (speaker !== listener)
        await waitFor(
          () =>
            (lastWindow(members[listener].ear, TONES[speaker])?.tone ?? 0) >
            0.05,
          { timeout: 60000, what: `${speaker} heard by ${listener}` },
        );
  const from = Object.fromEntries(
    names.map((who) => [who, members[who].ear.length]),
  );
  await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
  let worstShare = 0;
  let worstGap = 0;
  for (const listener of names) {
    const ear = members[listener].ear;
    const to = Math.min(ear.length, from[listener] + SECONDS * RATE);
    for (const speaker of names) {
      if (speaker === listener) continue;
      const amplitudes = steps(ear, from[listener], to, TONES[speaker]);
      const usual = median(amplitudes);
      let lost = 0;
      let run = 0;
      let longest = 0;
      for (const a of amplitudes) {
        if (a < usual / 4) {
          lost += 1;
          run += 1;
          longest = Math.max(longest, run);
        } else run = 0;
      }
      const share = (100 * lost) / Math.max(1, amplitudes.length);
      worstShare = Math.max(worstShare, share);
      worstGap = Math.max(worstGap, longest * 20);
      console.log(
        `${listener} hearing ${speaker}: ${share.toFixed(1)} % of ${amplitudes.length} steps lost, longest gap ${longest * 20} ms`,
      );
    }
  }
  console.log(
    `${MEMBERS} members, ${SECONDS} s: worst ${worstShare.toFixed(1)} % lost, longest gap ${worstGap} ms`,
  );
} finally {
  for (const app of apps) await app.close().catch(() => {});
  await server?.close();
  await stopChildren();
  await rm(dir, { recursive: true, force: true });
}
