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
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { after, test } from "node:test";

import { buildDir, startProgram, toolsDir, waitFor } from "./lib/harness.mjs";
import { click, element } from "./lib/page.mjs";
import { screenshot } from "./lib/shots.mjs";
import {
  carriesTone,
  lastWindow,
  record,
  RATE,
  run,
  silent,
  startSoundServer,
  stopChildren,
} from "./lib/sound.mjs";

const places = [];
after(async () => {
  await stopChildren();
  for (const dir of places) await rm(dir, { recursive: true, force: true });
});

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
  const { env: sound } = await startSoundServer(dir);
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
  const app = await startProgram({ env: (await startSoundServer(dir)).env });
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
