// Real sound for end-to-end tests: a PulseAudio server of the test's own whose
// null sinks are the devices, a sine playing into each "microphone" sink (its
// monitor is what a program captures), and recordings of what the "ear"
// sinks play, checked with a Goertzel filter for one frequency.
//
//   const sound = await startSoundServer(dir, { mic: 440, ear: null });
//   const ear = record("ear.monitor", sound.env);
//   await waitFor(() => carriesTone(ear, 440));
//   await stopChildren();   // in the test's `after`
import { spawn } from "node:child_process";
import { writeFile } from "node:fs/promises";
import path from "node:path";

import { waitFor } from "./harness.mjs";

export const RATE = 48000;
const children = [];

/** Runs a helper process whose error output is kept in `child.log`; `stopChildren` ends it. */
export function run(command, args, env) {
  const child = spawn(command, args, { env: { ...process.env, ...env } });
  children.push(child);
  child.log = "";
  child.stderr.on("data", (chunk) => (child.log += chunk));
  return child;
}

export async function stopChildren() {
  for (const child of children.splice(0).reverse()) {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
      await new Promise((resolve) => child.once("exit", resolve));
    }
  }
}

/**
 * A sound server on a socket in `dir`. `sinks` names each null sink and the
 * sine frequency playing into it (null for none). The first sink with a sine
 * is the default source's monitor. Returns `{ env }` for the clients.
 */
export async function startSoundServer(dir, sinks = { mic: 440, ear: null }) {
  const socket = path.join(dir, "native");
  const lines = [
    `load-module module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
  ];
  for (const [name, frequency] of Object.entries(sinks)) {
    lines.push(
      `load-module module-null-sink sink_name=${name} rate=${RATE} channels=1`,
    );
    if (frequency)
      lines.push(`load-module module-sine sink=${name} frequency=${frequency}`);
  }
  const first = Object.entries(sinks).find(([, f]) => f);
  if (first) lines.push(`set-default-source ${first[0]}.monitor`);
  await writeFile(path.join(dir, "server.pa"), [...lines, ""].join("\n"));
  const server = run(
    "pulseaudio",
    [
      "-n",
      "-F",
      path.join(dir, "server.pa"),
      "--daemonize=no",
      "--exit-idle-time=-1",
      "--use-pid-file=no",
      "--log-target=stderr",
    ],
    { HOME: dir, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: dir },
  );
  const env = { PULSE_SERVER: `unix:${socket}` };
  const last = Object.keys(sinks).at(-1);
  await waitFor(
    () =>
      new Promise((resolve) => {
        const probe = spawn("pactl", ["list", "short", "sinks"], {
          env: { ...process.env, ...env },
        });
        let out = "";
        probe.stdout.on("data", (c) => (out += c));
        probe.on("exit", () => resolve(out.includes(last)));
      }),
    { what: `the sound server (${server.log})` },
  );
  return { env };
}

/** What a device's monitor plays, as it comes: samples in [-1, 1). */
export function record(device, env) {
  const parec = run(
    "parec",
    [
      `--device=${device}`,
      "--raw",
      "--format=s16le",
      `--rate=${RATE}`,
      "--channels=1",
      "--latency-msec=20",
    ],
    env,
  );
  const recording = { samples: new Float32Array(RATE * 240), length: 0 };
  let rest = Buffer.alloc(0);
  parec.stdout.on("data", (chunk) => {
    const bytes = Buffer.concat([rest, chunk]);
    const whole = bytes.length & ~1;
    for (
      let i = 0;
      i < whole && recording.length < recording.samples.length;
      i += 2
    )
      recording.samples[recording.length++] = bytes.readInt16LE(i) / 32768;
    rest = bytes.subarray(whole);
  });
  return recording;
}

/** The amplitude of `frequency` and the root mean square over the last 100 ms. */
export function lastWindow(recording, frequency = 440) {
  const n = RATE / 10;
  if (recording.length < n) return null;
  return toneIn(
    recording.samples.subarray(recording.length - n, recording.length),
    frequency,
  );
}

/** A tone's amplitude in `samples` (Goertzel), beside their RMS. */
export function toneIn(samples, frequency) {
  const n = samples.length;
  const k = 2 * Math.cos((2 * Math.PI * frequency) / RATE);
  let s1 = 0;
  let s2 = 0;
  let sum = 0;
  for (const x of samples) {
    const s0 = x + k * s1 - s2;
    s2 = s1;
    s1 = s0;
    sum += x * x;
  }
  const power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return { tone: (2 * Math.sqrt(power)) / n, rms: Math.sqrt(sum / n) };
}

/** The tone is most of what is heard: a sine of amplitude A has an RMS of A/√2. */
export function carriesTone(recording, frequency = 440) {
  const w = lastWindow(recording, frequency);
  return !!w && w.tone > 0.05 && w.tone / Math.SQRT2 > 0.8 * w.rms;
}

export function silent(recording) {
  const w = lastWindow(recording);
  return !!w && w.rms < 0.001;
}
