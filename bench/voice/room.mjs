// A three-party voice call on this machine, against the program signed in and
// idle: three programs join one room on the test community server's loopback
// media server, each microphone a null sink with a sine of its own playing
// into it, and a fourth program stays out of the call. For each program it
// prints CPU (share of one core over the measuring period, the program with
// its web and network processes) and PSS, beside the idle program's, and the
// mouth-to-ear time: Ada's tone is switched on and off, and the time from its
// onset on her microphone to its onset at Bob's ear (both recorded through
// the same sound server, each sample timed by when it arrived) is taken over
// several bursts, median printed.
//
//   node bench/voice/room.mjs [build dir]
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { processesOf } from "../common/processes.mjs";

if (process.argv[2])
  process.env.CORVALEN_BUILD_DIR = path.resolve(process.argv[2]);
const { USERS_DESKTOP, startCommunityServer, startProgram, waitFor } =
  await import("../../tests/e2e/lib/harness.mjs");
const { click, element, signIn } = await import("../../tests/e2e/lib/page.mjs");
const { RATE, lastWindow, run, startSoundServer, stopChildren } =
  await import("../../tests/e2e/lib/sound.mjs");

const MEASURE_SECONDS = 10;
const BURSTS = 9;
const TONES = { ada: 440, bob: 1000, cyd: 1500 };
const TICKS = 100; // clock ticks per second in /proc/<pid>/stat
const PAGE_BYTES = 1024;

let missed = 0;
function goal(label, figure, target, met) {
  console.log(
    `${label}: ${figure} (goal: ${target}) ${met ? "met" : "MISSED"}`,
  );
  if (!met) missed += 1;
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// The processes of one program (the program, and WebKit's web and network
// processes), not its driver.
async function programProcesses(stateDir) {
  return (await processesOf(stateDir))
    .filter(({ comm }) => comm !== "WebKitWebDriver")
    .map(({ pid }) => pid);
}

async function cpuTicks(pids) {
  let total = 0;
  for (const pid of pids) {
    const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => null);
    if (!stat) continue;
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    total += Number(fields[11]) + Number(fields[12]); // utime, stime
  }
  return total;
}

async function pssMb(pids) {
  let kb = 0;
  for (const pid of pids) {
    const rollup = await readFile(`/proc/${pid}/smaps_rollup`, "utf8").catch(
      () => "",
    );
    kb += Number(rollup.match(/^Pss:\s+(\d+)/m)?.[1] ?? 0);
  }
  return kb / PAGE_BYTES;
}

// A recording whose samples each know when they were taken (ms, this clock).
// The sound server takes samples at a steady rate, so sample i was taken at
// start + i / RATE. A chunk can reach us late (a busy machine delays parec and
// this process), never early: the earliest start any chunk implies is the
// true one, and one chunk read on time is enough to find it.
function timedRecord(device, env) {
  const parec = run(
    "parec",
    [
      `--device=${device}`,
      "--raw",
      "--format=s16le",
      `--rate=${RATE}`,
      "--channels=1",
      "--latency-msec=10",
    ],
    env,
  );
  const r = {
    samples: new Float32Array(RATE * 600),
    length: 0,
    start: Infinity,
  };
  let rest = Buffer.alloc(0);
  parec.stdout.on("data", (chunk) => {
    const now = performance.now();
    const bytes = Buffer.concat([rest, chunk]);
    const whole = bytes.length & ~1;
    for (let i = 0; i < whole && r.length < r.samples.length; i += 2)
      r.samples[r.length++] = bytes.readInt16LE(i) / 32768;
    rest = bytes.subarray(whole);
    r.start = Math.min(r.start, now - (r.length * 1000) / RATE);
  });
  return r;
}

// When sample `index` was taken.
const timeOf = (r, index) => r.start + (index * 1000) / RATE;

// The tone has been gone for the last 400 ms: a busy machine's playback can
// drop out for a moment while the tone still plays, and an onset looked for
// after such a gap would be the same burst's tail.
function quiet(r, frequency) {
  const step = RATE / 10;
  if (r.length < 4 * step) return false;
  for (let k = 0; k < 4; k++)
    if (
      (lastWindow(
        { samples: r.samples, length: r.length - k * step },
        frequency,
      )?.tone ?? 1) >= 0.005
    )
      return false;
  return true;
}

// The first 10 ms step from `from` on where the tone is there.
function onset(r, from, frequency) {
  const step = RATE / 100;
  for (let end = from + RATE / 50; end <= r.length; end += step) {
    const w = lastWindow({ samples: r.samples, length: end }, frequency);
    if (w && w.tone > 0.05) return end - RATE / 50;
  }
  return null;
}

const pactl = (env, ...args) =>
  new Promise((resolve, reject) => {
    const p = spawn("pactl", args, { env: { ...process.env, ...env } });
    p.on("exit", (code) =>
      code === 0
        ? resolve()
        : reject(new Error(`pactl ${args.join(" ")}: ${code}`)),
    );
  });

const dir = await mkdtemp(path.join(tmpdir(), "corvalen-bench-room-"));
const apps = [];
let server;
try {
  const sinks = {};
  for (const [who, tone] of Object.entries(TONES)) sinks[`${who}Mic`] = tone;
  for (const who of [...Object.keys(TONES), "idle"]) sinks[`${who}Ear`] = null;
  const sound = await startSoundServer(dir, sinks);
  server = await startCommunityServer();
  const names = [...Object.keys(TONES), "idle"];
  await server.seed({
    accounts: names.map((n) => ({
      username: n,
      password: "correct horse",
      displayName: n,
    })),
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

  const members = {};
  for (const who of names) {
    const stateDir = path.join(dir, who);
    await mkdir(stateDir);
    const env = {
      ...sound.env,
      PULSE_SOURCE: `${who}Mic.monitor`,
      PULSE_SINK: `${who}Ear`,
    };
    const app = await startProgram({
      stateDir,
      env: { ...USERS_DESKTOP, ...env },
    });
    apps.push(app);
    await signIn(app, server.url, who);
    await click(
      app,
      '[data-testid="channel-list"] button[data-channel-name="bridge"]',
    );
    members[who] = { app, stateDir };
  }
  for (const who of Object.keys(TONES))
    await click(members[who].app, '[data-testid="voice-join"]');
  for (const who of Object.keys(TONES))
    await element(
      members[who].app,
      '[data-testid="voice-strip"][data-state="connected"]',
      { timeout: 30000 },
    );
  await waitFor(
    async () => (await server.mediaRooms())["ch-bridge"]?.length === 3,
    { what: "three in the room" },
  );

  // Sound flows both ways before anything is measured.
  const ear = timedRecord("bobEar.monitor", sound.env);
  const mouth = timedRecord("adaMic.monitor", sound.env);
  await waitFor(() => (lastWindow(ear, TONES.ada)?.tone ?? 0) > 0.05, {
    timeout: 30000,
    what: "Ada heard by Bob",
  });

  // CPU and memory: every program over the same period.
  const pids = {};
  for (const who of names)
    pids[who] = await programProcesses(members[who].stateDir);
  const before = {};
  for (const who of names) before[who] = await cpuTicks(pids[who]);
  const started = performance.now();
  await new Promise((resolve) => setTimeout(resolve, MEASURE_SECONDS * 1000));
  const seconds = (performance.now() - started) / 1000;
  const cpu = {};
  const pss = {};
  for (const who of names) {
    cpu[who] = ((await cpuTicks(pids[who])) - before[who]) / TICKS / seconds;
    pss[who] = await pssMb(pids[who]);
  }
  console.log(
    `idle program (signed in, no call): CPU ${(cpu.idle * 100).toFixed(1)} % of a core, PSS ${pss.idle.toFixed(1)} MB`,
  );
  for (const who of Object.keys(TONES)) {
    console.log(
      `${who} in a three-party call: CPU ${(cpu[who] * 100).toFixed(1)} % of a core (+${((cpu[who] - cpu.idle) * 100).toFixed(1)}), ` +
        `PSS ${pss[who].toFixed(1)} MB (+${(pss[who] - pss.idle).toFixed(1)} MB against the idle program)`,
    );
  }

  // Mouth to ear: Ada's tone switched on, its onset at her microphone and at
  // Bob's ear; then off until Bob's ear is quiet again.
  const onsets = [];
  for (let i = 0; i < BURSTS; i++) {
    await pactl(sound.env, "set-sink-mute", "adaMic", "1");
    await waitFor(() => quiet(ear, TONES.ada), {
      timeout: 10000,
      what: "Ada's tone gone",
    });
    const fromMouth = mouth.length;
    const fromEar = ear.length;
    await pactl(sound.env, "set-sink-mute", "adaMic", "0");
    await waitFor(() => (lastWindow(ear, TONES.ada)?.tone ?? 0) > 0.05, {
      timeout: 10000,
      what: "Ada's tone at Bob's ear",
    });
    const said = onset(mouth, fromMouth, TONES.ada);
    const heard = onset(ear, fromEar, TONES.ada);
    if (said !== null && heard !== null) onsets.push([said, heard]);
  }
  // Timed once the whole recording is in, from the best start each has seen.
  const delays = onsets.map(
    ([said, heard]) => timeOf(ear, heard) - timeOf(mouth, said),
  );
  console.log(
    `mouth to ear, each burst: ${delays.map((d) => d.toFixed(0)).join(" ")} ms`,
  );
  goal(
    `mouth to ear through the loopback server, three-party call (median of ${delays.length})`,
    `${median(delays).toFixed(1)} ms`,
    "<= 200 ms",
    median(delays) <= 200,
  );
} finally {
  for (const app of apps) await app.close().catch(() => {});
  await server?.close();
  await stopChildren();
  await rm(dir, { recursive: true, force: true });
}
process.exit(missed > 0 ? 1 : 0);
