// A voice call on this machine, first between two programs and then three,
// against the program signed in and idle: the programs join one room on the
// test community server's loopback media server, each microphone a null sink
// with a sine of its own playing into it, and a fourth program stays out of
// the call. For each call it prints CPU (share of one core over the measuring
// period: the host process alone, and the program with its web and network
// processes) and PSS, beside the idle program's, and the mouth-to-ear time:
// Ada's tone is switched on and off, and the time from its onset on her
// microphone to its onset at Bob's ear is taken over many bursts, median and
// 95th percentile printed. In the two-member call it also sets each send
// quality in Ada's settings, as a user does, and reads what her diagnostics
// panel says she sends (bytes sent over time, from her sender's statistics).
//
// Ada's microphone and Bob's ear are the two channels of one null sink
// ("probe"), so one recording holds both on the sound server's own sample
// clock. Timing two recordings by when their chunks arrive does not work: a
// null sink renders up to its latency ahead of real time, each sink by its
// own amount, and a recording that lost or bunched samples shifts every later
// time; a delay could come out negative.
//
//   node bench/voice/room.mjs [build dir]
import { spawn } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as delay } from "node:timers/promises";

import { processesOf } from "../common/processes.mjs";

if (process.argv[2])
  process.env.CORVALEN_BUILD_DIR = path.resolve(process.argv[2]);
const { USERS_DESKTOP, startCommunityServer, waitFor } =
  await import("../../tests/e2e/lib/harness.mjs");
const { click, element, goToSection, signIn } =
  await import("../../tests/e2e/lib/page.mjs");
const { RATE, lastWindow, run, startSoundServer, stopChildren } =
  await import("../../tests/e2e/lib/sound.mjs");
const { deviceOf, joinCall, openBridge, startMember } =
  await import("../../tests/e2e/lib/voice.mjs");

const MEASURE_SECONDS = 10;
const BURSTS = 20;
const TONES = { ada: 440, bob: 1000, cyd: 1500 };
const TICKS = 100; // clock ticks per second in /proc/<pid>/stat
const PAGE_BYTES = 1024;
// Each send quality, its place among the quality buttons, and the bitrate it
// stands for (kbit/s). Balanced, the default, comes last.
const PRESETS = [
  ["Data saver", 1, 12],
  ["High", 3, 48],
  ["Balanced", 2, 24],
];
// The diagnostics panel takes a sample every 2 s; a new preset is given a few
// samples to settle, then this many are read.
const BITRATE_SAMPLES = 8;

let missed = 0;
function goal(label, figure, target, met) {
  console.log(
    `${label}: ${figure} (goal: ${target}) ${met ? "met" : "MISSED"}`,
  );
  if (!met) missed += 1;
}
const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
// Nearest rank: the smallest value at or above 95 % of them.
const p95 = (values) =>
  sorted(values)[Math.max(0, Math.ceil(values.length * 0.95) - 1)];

// The processes of one program (the host, and WebKit's web and network
// processes), not its driver.
async function programProcesses(stateDir) {
  return (await processesOf(stateDir)).filter(
    ({ comm }) => comm !== "WebKitWebDriver",
  );
}
const isHost = ({ comm }) => !comm.startsWith("WebKit");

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

// The probe sink's two channels as two recordings that share one index: the
// same index is the same moment on the sound server's clock.
function recordProbe(env) {
  const parec = run(
    "parec",
    [
      "--device=probe.monitor",
      "--raw",
      "--format=s16le",
      `--rate=${RATE}`,
      "--channels=2",
      "--latency-msec=10",
    ],
    env,
  );
  const size = RATE * 900;
  const mouth = { samples: new Float32Array(size), length: 0 };
  const ear = { samples: new Float32Array(size), length: 0 };
  let rest = Buffer.alloc(0);
  parec.stdout.on("data", (chunk) => {
    const bytes = Buffer.concat([rest, chunk]);
    const whole = bytes.length - (bytes.length % 4);
    for (let i = 0; i < whole && mouth.length < size; i += 4) {
      mouth.samples[mouth.length++] = bytes.readInt16LE(i) / 32768;
      ear.samples[ear.length++] = bytes.readInt16LE(i + 2) / 32768;
    }
    rest = bytes.subarray(whole);
  });
  return { mouth, ear };
}

// The tone has been gone for the last second: a busy machine's playback can
// drop out for a moment while the tone still plays (a three-member call has
// delivered bursts up to 1.4 s late), and an onset looked for after such a
// gap would be the same burst's tail.
function quiet(r, frequency) {
  const step = RATE / 10;
  if (r.length < 10 * step) return false;
  for (let k = 0; k < 10; k++)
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

// Ada's tone switched on, its onset at her microphone and at Bob's ear (ms
// apart on the probe's clock); then off until Bob's ear is quiet again.
async function mouthToEar(probe, env, label) {
  const { mouth, ear } = probe;
  const delays = [];
  for (let i = 0; i < BURSTS; i++) {
    await pactl(env, "set-sink-mute", "adaMic", "1");
    await waitFor(() => quiet(ear, TONES.ada), {
      timeout: 10000,
      what: "Ada's tone gone",
    });
    const from = mouth.length;
    await pactl(env, "set-sink-mute", "adaMic", "0");
    await waitFor(() => (lastWindow(ear, TONES.ada)?.tone ?? 0) > 0.05, {
      timeout: 10000,
      what: "Ada's tone at Bob's ear",
    });
    const said = onset(mouth, from, TONES.ada);
    const heard = onset(ear, from, TONES.ada);
    if (said !== null && heard !== null)
      delays.push(((heard - said) * 1000) / RATE);
  }
  console.log(
    `mouth to ear, ${label}, each burst: ${delays.map((d) => d.toFixed(0)).join(" ")} ms`,
  );
  goal(
    `mouth to ear, ${label}, median of ${delays.length}`,
    `${median(delays).toFixed(1)} ms`,
    "<= 150 ms",
    median(delays) <= 150,
  );
  goal(
    `mouth to ear, ${label}, 95th percentile of ${delays.length}`,
    `${p95(delays).toFixed(1)} ms`,
    "<= 250 ms",
    p95(delays) <= 250,
  );
}

// CPU and memory of every program over the same period.
async function usage(members, names) {
  const procs = {};
  const before = {};
  for (const who of names) {
    procs[who] = await programProcesses(members[who].stateDir);
    const pids = procs[who].map(({ pid }) => pid);
    const host = procs[who].filter(isHost).map(({ pid }) => pid);
    before[who] = [await cpuTicks(pids), await cpuTicks(host)];
  }
  const started = performance.now();
  await delay(MEASURE_SECONDS * 1000);
  const seconds = (performance.now() - started) / 1000;
  const out = {};
  for (const who of names) {
    const pids = procs[who].map(({ pid }) => pid);
    const host = procs[who].filter(isHost).map(({ pid }) => pid);
    out[who] = {
      cpu: ((await cpuTicks(pids)) - before[who][0]) / TICKS / seconds,
      host: ((await cpuTicks(host)) - before[who][1]) / TICKS / seconds,
      pss: await pssMb(pids),
    };
  }
  return out;
}

function printUsage(use, callers, label) {
  const pct = (v) => (v * 100).toFixed(1);
  const idle = use.idle;
  console.log(
    `idle program (signed in, no call): CPU ${pct(idle.cpu)} % of a core (host ${pct(idle.host)}), PSS ${idle.pss.toFixed(1)} MB`,
  );
  for (const who of callers)
    console.log(
      `${who} in a ${label}: CPU ${pct(use[who].cpu)} % of a core (+${pct(use[who].cpu - idle.cpu)}), ` +
        `PSS ${use[who].pss.toFixed(1)} MB (+${(use[who].pss - idle.pss).toFixed(1)} MB against the idle program)`,
    );
}

// What Ada's diagnostics panel says she sends, in kbit/s, or what it shows
// instead.
async function sendBitrate(app) {
  const text = await app.driver.execute(
    `for (const row of document.querySelectorAll('[data-testid="diagnostics-live"] .cv-voice-diag-row'))
       if (row.querySelector("dt")?.textContent.trim() === "Send bitrate")
         return row.querySelector("dd")?.textContent ?? "";
     return "no live diagnostics";`,
  );
  const m = /^(\d+)\s*kbps$/.exec(text.trim());
  return m ? Number(m[1]) : text;
}

async function presetBitrates(app) {
  await goToSection(app, "settings");
  await click(app, '[data-testid="settings-category-voice"]');
  if (
    !(await app.driver.execute(
      `return document.querySelector('[data-testid="settings-advanced"]').checked`,
    ))
  )
    await click(app, '[data-testid="settings-advanced"]');
  await element(app, '[data-testid="diagnostics-live"]', { timeout: 30000 });
  for (const [value, place, kbps] of PRESETS) {
    const button = `[data-testid="setting-voiceQuality"] button:nth-child(${place})`;
    await click(app, button, { text: value });
    await element(app, `${button}[aria-checked="true"]`);
    await delay(3 * 2000);
    const seen = [];
    for (let i = 0; i < BITRATE_SAMPLES; i++) {
      const rate = await sendBitrate(app);
      if (typeof rate === "number") seen.push(rate);
      else if (i === 0) console.log(`the diagnostics panel shows: ${rate}`);
      await delay(2000);
    }
    const sent = seen.length ? median(seen) : NaN;
    console.log(`${value} preset, each sample: ${seen.join(" ")} kbit/s`);
    goal(
      `bitrate sent at the ${value} preset (${kbps} kbit/s), median of ${seen.length}`,
      `${sent} kbit/s`,
      `${(kbps * 0.85).toFixed(1)}-${(kbps * 1.15).toFixed(1)} kbit/s`,
      Math.abs(sent - kbps) <= kbps * 0.15,
    );
  }
}

const dir = await mkdtemp(path.join(tmpdir(), "corvalen-bench-room-"));
const apps = [];
let server;
try {
  // Every microphone and ear a null sink of its own, but Ada's microphone and
  // Bob's ear, which are the two channels of the probe sink.
  const sinks = {};
  for (const [who, tone] of Object.entries(TONES))
    if (who !== "ada") sinks[`${who}Mic`] = tone;
  for (const who of [...Object.keys(TONES), "idle"])
    if (who !== "bob") sinks[`${who}Ear`] = null;
  const sound = await startSoundServer(dir, sinks);
  await pactl(
    sound.env,
    "load-module",
    "module-null-sink",
    "sink_name=probe",
    `rate=${RATE}`,
    "channels=2",
    "channel_map=front-left,front-right",
  );
  for (const [sink, channel] of [
    ["adaMic", "front-left"],
    ["bobEar", "front-right"],
  ])
    await pactl(
      sound.env,
      "load-module",
      "module-remap-sink",
      `sink_name=${sink}`,
      "master=probe",
      "channels=1",
      "channel_map=mono",
      `master_channel_map=${channel}`,
      "remix=no",
    );
  await pactl(
    sound.env,
    "load-module",
    "module-sine",
    "sink=adaMic",
    `frequency=${TONES.ada}`,
  );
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
    const app = await startMember(dir, who, {
      ...USERS_DESKTOP,
      ...deviceOf(sound, who),
    });
    apps.push(app);
    await signIn(app, server.url, who);
    await openBridge(app);
    members[who] = { app, stateDir: path.join(dir, who) };
  }
  const join = (callers) =>
    joinCall(
      callers.map((who) => members[who].app),
      30000,
    );
  const inRoom = (n) =>
    waitFor(
      async () => (await server.mediaRooms())["ch-bridge"]?.length === n,
      { what: `${n} in the room` },
    );

  // Sound flows before anything is measured.
  const probe = recordProbe(sound.env);
  const heard = () =>
    waitFor(() => (lastWindow(probe.ear, TONES.ada)?.tone ?? 0) > 0.05, {
      timeout: 30000,
      what: "Ada heard by Bob",
    });

  await join(["ada", "bob"]);
  await inRoom(2);
  await heard();
  const two = await usage(members, ["ada", "bob", "idle"]);
  printUsage(two, ["ada", "bob"], "two-member call");
  for (const who of ["ada", "bob"])
    goal(
      `${who}'s host process in a two-member call`,
      `${(two[who].host * 100).toFixed(1)} % of a core`,
      "<= 5 %",
      two[who].host <= 0.05,
    );
  await mouthToEar(probe, sound.env, "two-member call");
  await presetBitrates(members.ada.app);

  await join(["cyd"]);
  await inRoom(3);
  await heard();
  const three = await usage(members, [...Object.keys(TONES), "idle"]);
  printUsage(three, Object.keys(TONES), "three-member call");
  await mouthToEar(probe, sound.env, "three-member call");
} finally {
  for (const app of apps) await app.close().catch(() => {});
  await server?.close();
  await stopChildren();
  await rm(dir, { recursive: true, force: true });
}
process.exit(missed > 0 ? 1 : 0);
