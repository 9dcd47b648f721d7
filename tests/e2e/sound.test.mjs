// Sound through the real program: a PulseAudio server of the test's own,
// whose null sinks are the devices (a 440 Hz tone plays into "mic", whose
// monitor is the program's microphone; the far end plays into "ear"), the
// program under Xvfb calling through the pages' standard WebRTC shapes, and
// the far end a media peer on the same engine, with the test relaying the
// signalling between them. What the far end plays, recorded from "ear"'s
// monitor, carries the tone and keeps carrying it; muting the program's
// track silences it; closing the call ends the far end's track. The voice
// settings' microphone test shows the engine's level of the tone.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { after, test } from "node:test";

import { buildDir, startProgram, toolsDir, waitFor } from "./lib/harness.mjs";
import { click, element } from "./lib/page.mjs";
import { screenshot } from "./lib/shots.mjs";

const RATE = 48000;
const places = [];
const children = [];
after(async () => {
  for (const child of children.reverse()) {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
      await new Promise((resolve) => child.once("exit", resolve));
    }
  }
  for (const dir of places) await rm(dir, { recursive: true, force: true });
});

function run(command, args, env) {
  const child = spawn(command, args, { env: { ...process.env, ...env } });
  children.push(child);
  child.log = "";
  child.stderr.on("data", (chunk) => (child.log += chunk));
  return child;
}

// A sound server on a socket of its own, with "mic" (fed a 440 Hz tone) and
// "ear" as its devices.
async function startSoundServer(dir) {
  const socket = path.join(dir, "native");
  await writeFile(
    path.join(dir, "server.pa"),
    [
      `load-module module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
      `load-module module-null-sink sink_name=mic rate=${RATE} channels=1`,
      `load-module module-null-sink sink_name=ear rate=${RATE} channels=1`,
      `load-module module-sine sink=mic frequency=440`,
      "set-default-source mic.monitor",
      "",
    ].join("\n"),
  );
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
  await waitFor(
    () =>
      new Promise((resolve) => {
        const probe = spawn("pactl", ["list", "short", "sinks"], {
          env: { ...process.env, ...env },
        });
        let out = "";
        probe.stdout.on("data", (c) => (out += c));
        probe.on("exit", () => resolve(out.includes("ear")));
      }),
    { what: `the sound server (${server.log})` },
  );
  return env;
}

// What a device's monitor plays, as it comes: samples in [-1, 1).
function record(device, env) {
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
  const recording = { samples: new Float32Array(RATE * 120), length: 0 };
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

// The amplitude of 440 Hz and the root mean square over the last 100 ms.
function lastWindow(recording) {
  const n = RATE / 10;
  if (recording.length < n) return null;
  const w = recording.samples.subarray(recording.length - n, recording.length);
  const k = 2 * Math.cos((2 * Math.PI * 440) / RATE);
  let s1 = 0;
  let s2 = 0;
  let sum = 0;
  for (const x of w) {
    const s0 = x + k * s1 - s2;
    s2 = s1;
    s1 = s0;
    sum += x * x;
  }
  const power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return { tone: (2 * Math.sqrt(power)) / n, rms: Math.sqrt(sum / n) };
}

const carriesTone = (r) => {
  const w = lastWindow(r);
  // The tone is most of what is heard: a sine of amplitude A has an RMS of A/√2.
  return w && w.tone > 0.05 && w.tone / Math.SQRT2 > 0.8 * w.rms;
};
const silent = (r) => {
  const w = lastWindow(r);
  return w && w.rms < 0.001;
};

// The far end: JSON lines in and out.
function startPeer(env) {
  const peer = run(path.join(toolsDir, "media-peer"), ["ear"], env);
  peer.events = [];
  peer.waiters = new Set();
  createInterface({ input: peer.stdout }).on("line", (line) => {
    const event = JSON.parse(line);
    peer.events.push(event);
    for (const wake of peer.waiters) wake();
  });
  peer.send = (message) => peer.stdin.write(`${JSON.stringify(message)}\n`);
  peer.next = (accept, what) =>
    waitFor(() => peer.events.find(accept), {
      timeout: 30000,
      what: `${what} (${peer.log})`,
    });
  return peer;
}

const CALL = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const stream = await navigator.mediaDevices.getUserMedia({
      audio: {
        deviceId: { exact: "mic.monitor" },
        // A steady tone is what a noise suppressor removes.
        echoCancellation: false,
        noiseSuppression: false,
        autoGainControl: false,
      },
    });
    const pc = new RTCPeerConnection();
    const out = [];
    window.__call = { pc, stream, out };
    pc.onicecandidate = (e) => {
      if (e.candidate)
        out.push({ candidate: e.candidate.candidate, sdpMLineIndex: e.candidate.sdpMLineIndex });
    };
    pc.addTrack(stream.getAudioTracks()[0], stream);
    await pc.setLocalDescription(await pc.createOffer());
    return pc.localDescription.sdp;
  })().then((sdp) => done({ sdp }), (e) => done({ error: String(e) }));`;

test("a tone from the program's microphone is heard at the far end, muting silences it and closing ends it", async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-sound-"));
  places.push(dir);
  const sound = await startSoundServer(dir);
  const app = await startProgram({ env: sound });
  t.after(() => app.close());
  const peer = startPeer(sound);
  await peer.next((e) => e.type === "ready", "the media peer");
  const ear = record("ear.monitor", sound);

  // The relay and the test take turns with the page: one script at a time.
  let turn = Promise.resolve();
  const page = (call) => {
    const mine = turn.then(call);
    turn = mine.catch(() => {});
    return mine;
  };
  const offer = await page(() => app.driver.executeAsync(CALL));
  assert.equal(offer.error, undefined);
  peer.send({ type: "offer", sdp: offer.sdp });
  const answer = await peer.next(
    (e) => e.type === "answer" || e.type === "error",
    "an answer",
  );
  assert.equal(answer.type, "answer", answer.message);
  const applied = await page(() =>
    app.driver.executeAsync(
      `const [sdp, done] = arguments;
     window.__call.pc.setRemoteDescription({ type: "answer", sdp }).then(() => done(null), (e) => done(String(e)));`,
      [answer.sdp],
    ),
  );
  assert.equal(applied, null);

  // The signalling relay: candidates each way as they come.
  let relaying = true;
  let forwarded = 0;
  const relay = (async () => {
    while (relaying) {
      for (const c of await page(() =>
        app.driver.execute("return window.__call.out.splice(0)"),
      ))
        peer.send({ type: "candidate", ...c });
      const fresh = peer.events.slice(forwarded);
      forwarded += fresh.length;
      for (const e of fresh.filter(
        (e) => e.type === "icecandidate" && e.candidate,
      ))
        await page(() =>
          app.driver.executeAsync(
            `const [c, done] = arguments;
           window.__call.pc.addIceCandidate(c).then(() => done(null), (e) => done(String(e)));`,
            [{ candidate: e.candidate, sdpMLineIndex: e.sdpMLineIndex }],
          ),
        );
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  })();
  t.after(() => {
    relaying = false;
    return relay.catch(() => {});
  });

  const track = await peer.next(
    (e) => e.type === "track",
    "the program's track at the far end",
  );
  await waitFor(() => carriesTone(ear), {
    timeout: 30000,
    what: "the tone at the far end",
  });
  // It keeps coming: five more seconds of the recording still carry it, and
  // the far end's track is still there.
  const mark = ear.length;
  await waitFor(() => ear.length >= mark + 5 * RATE, {
    timeout: 30000,
    what: "five seconds more",
  });
  assert.ok(
    carriesTone(ear),
    `the tone went: ${JSON.stringify(lastWindow(ear))}`,
  );
  assert.equal(
    peer.events.find((e) => e.type === "trackended"),
    undefined,
  );

  await page(() =>
    app.driver.execute(
      "window.__call.stream.getAudioTracks()[0].enabled = false",
    ),
  );
  await waitFor(() => silent(ear), {
    timeout: 10000,
    what: "silence after muting",
  });
  await page(() =>
    app.driver.execute(
      "window.__call.stream.getAudioTracks()[0].enabled = true",
    ),
  );
  await waitFor(() => carriesTone(ear), {
    timeout: 10000,
    what: "the tone after unmuting",
  });

  relaying = false;
  await relay;
  await page(() => app.driver.execute("window.__call.pc.close()"));
  await peer.next(
    (e) => e.type === "trackended" && e.track === track.track,
    "the far end's track to end",
  );
});

test("the microphone test in the voice settings shows the engine's level of the microphone", async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-sound-"));
  places.push(dir);
  const app = await startProgram({ env: await startSoundServer(dir) });
  t.after(() => app.close());
  await click(app, '[data-testid="nav-settings"]');
  await click(app, '[data-testid="settings-category-voice"]');
  await element(app, '[data-testid="voice-devices-panel"]');
  await click(app, '[data-testid="voice-test"]');
  const meter = () =>
    app.driver.execute(
      `return Number(document.querySelector('[data-testid="voice-level"]').getAttribute("aria-valuenow"))`,
    );
  await waitFor(async () => (await meter()) >= 10, {
    what: "the tone on the level meter",
  });
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "sound-microphone-test.png"),
  );
  // Stopping the test closes the microphone.
  await click(app, '[data-testid="voice-test"]');
  await waitFor(async () => (await app.invoke("media_levels")).length === 0, {
    what: "the microphone to close",
  });
  assert.equal(await meter(), 0);
});
