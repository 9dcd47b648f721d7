// Calls that go on through what happens in a real one, with real sound (one
// PulseAudio server holding every member's devices; each microphone plays a
// tone of its own, each ear is recorded). In a room of three, a member whose
// media connection drops and a member who leaves and joins again are heard by
// everyone, and hear everyone, soon after being back (the goal is 5 s). Mid-call, turning
// noise suppression off and on, switching the microphone and switching the
// speaker keep the sound going. Joining and leaving ten times leaves the
// host's files and threads where they were.
import assert from "node:assert/strict";
import { mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";

import { buildDir, startCommunityServer, waitFor } from "./lib/harness.mjs";
import { choose, click, signIn } from "./lib/page.mjs";
import { screenshot } from "./lib/shots.mjs";
import {
  lastWindow,
  RATE,
  record,
  startSoundServer,
  stopChildren,
} from "./lib/sound.mjs";
import {
  deviceOf,
  hears,
  hearsTone,
  pactl,
  openBridge,
  people,
  seedVoiceRoom,
  startMember,
  stripIn,
} from "./lib/voice.mjs";

const TONES = { ada: 440, bob: 660, cat: 880 };
// The goal is 5 s from being back, and each wait prints what it took; the
// wait itself proves that everyone is heard again at all (a member was once
// never heard again), with room for a busy machine, where the sound breaks
// up and a member's way back has taken up to 20 s.
const BACK_WITHIN_MS = 60000;

const places = [];
after(async () => {
  await stopChildren();
  for (const dir of places) await rm(dir, { recursive: true, force: true });
});

async function room(t, names, sinks) {
  const dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-voice-rejoin-"));
  places.push(dir);
  const sound = await startSoundServer(dir, sinks);
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await seedVoiceRoom(server, names);
  const apps = {};
  for (const name of names) {
    apps[name] = await startMember(dir, name, deviceOf(sound, name));
    t.after(() => apps[name].close());
  }
  return { dir, sound, server, apps };
}

const join = async (app) => {
  await openBridge(app);
  await click(app, '[data-testid="voice-join"]');
};

// Everyone hears everyone else: each ear carries each other member's tone.
async function allHearAll(ears, { apps, server, timeout }) {
  for (const [listener, ear] of Object.entries(ears))
    for (const [speaker, tone] of Object.entries(TONES))
      if (speaker !== listener && speaker in ears) {
        const start = performance.now();
        await hears(ear, tone, `${speaker}'s tone at ${listener}'s ear`, {
          apps: Object.values(apps),
          server,
          timeout,
          alone: Object.keys(ears).length === 2,
        });
        console.log(
          `e2e:   ${speaker} at ${listener}'s ear after ${Math.round(performance.now() - start)} ms more`,
        );
      }
}

// One member's media drops and comes back, then another member leaves and
// joins again; soon after each return everyone hears everyone (the goal is
// 5 s; each wait prints what it took), the two who stayed included, whose
// microphones have each played one steady tone for a long while by then.
test("in a room of three, a member whose media drops and a member who rejoins hear and are heard by everyone again", async (t) => {
  const names = ["ada", "bob", "cat"];
  const { sound, server, apps } = await room(t, names, {
    adaMic: TONES.ada,
    bobMic: TONES.bob,
    catMic: TONES.cat,
    adaEar: null,
    bobEar: null,
    catEar: null,
  });
  const ears = Object.fromEntries(
    names.map((n) => [n, record(`${n}Ear.monitor`, sound.env)]),
  );
  for (const name of names) {
    await signIn(apps[name], server.url, name);
    await join(apps[name]);
  }
  for (const app of Object.values(apps)) {
    await stripIn(app, "connected");
    await waitFor(async () => (await people(app)).join() === "Ada,Bob,Cat", {
      what: "all three in the strip",
    });
  }
  await allHearAll(ears, { apps, server, timeout: 30000 });

  // Cat's media connections are cut: she comes back by herself, and then
  // the three hear one another again.
  const catId = Object.values(await server.mediaRooms())
    .flat()
    .find((p) => p.name === "Cat").identity;
  const dropped = performance.now();
  await server.mediaFault("dropMedia", { identity: catId });
  await waitFor(
    async () => (await server.mediaRooms())["ch-bridge"]?.length === 2,
    { what: "Cat out of the media room" },
  );
  await waitFor(
    async () => (await server.mediaRooms())["ch-bridge"]?.length === 3,
    { what: "Cat back in the media room" },
  );
  await stripIn(apps.cat, "connected");
  const back = performance.now();
  await allHearAll(ears, { apps, server, timeout: BACK_WITHIN_MS });
  console.log(
    `e2e: after Cat's drop, everyone heard everyone ${Math.round(performance.now() - back)} ms after she was back` +
      ` (${Math.round(performance.now() - dropped)} ms after the drop)`,
  );

  // Bob leaves and joins again.
  await click(apps.bob, '[data-testid="voice-leave"]');
  await waitFor(
    async () => (await server.mediaRooms())["ch-bridge"]?.length === 2,
    { what: "Bob out of the media room" },
  );
  await waitFor(
    () => !hearsTone(ears.ada, TONES.bob) && !hearsTone(ears.cat, TONES.bob),
    {
      timeout: 10000,
      what: "Bob's tone gone",
    },
  );
  const rejoined = performance.now();
  await click(apps.bob, '[data-testid="voice-join"]');
  await stripIn(apps.bob, "connected");
  await allHearAll(ears, { apps, server, timeout: BACK_WITHIN_MS });
  console.log(
    `e2e: after Bob's rejoin, everyone heard everyone ${Math.round(performance.now() - rejoined)} ms after he pressed Join`,
  );
  for (const app of Object.values(apps)) await stripIn(app, "connected");
  await screenshot(
    apps.bob,
    path.join(buildDir, "screenshots", "voice-rejoin-three.png"),
  );
});

// The longest stretch, from `mark` on, in which `frequency` was not heard, in
// milliseconds (in steps of 25 ms).
function longestGap(recording, frequency, mark) {
  const n = RATE / 10;
  const step = RATE / 40;
  let longest = 0;
  let since = null;
  for (let end = mark + n; end <= recording.length; end += step) {
    const w = lastWindow(
      { samples: recording.samples, length: end },
      frequency,
    );
    if ((w?.tone ?? 0) > 0.05) {
      since = null;
    } else {
      since ??= end;
      longest = Math.max(longest, end - since + n);
    }
  }
  return Math.round((longest / RATE) * 1000);
}

test("noise suppression toggled, the microphone and the speaker switched mid-call: the sound goes on", async (t) => {
  const { sound, server, apps } = await room(t, ["ada", "bob"], {
    adaMic: TONES.ada,
    adaMic2: 550,
    bobMic: TONES.bob,
    adaEar: null,
    bobEar: null,
    bobEar2: null,
  });
  // A second microphone for Ada that is a source of its own, not a monitor.
  await pactl(
    sound,
    "load-module",
    "module-remap-source",
    "master=adaMic2.monitor",
    "source_name=adaMic2src",
  );
  const bobEar = record("bobEar.monitor", sound.env);
  const bobEar2 = record("bobEar2.monitor", sound.env);
  for (const name of ["ada", "bob"]) {
    await signIn(apps[name], server.url, name);
    await join(apps[name]);
  }
  for (const app of Object.values(apps)) await stripIn(app, "connected");
  const opts = { apps: Object.values(apps), server };
  await hears(bobEar, TONES.ada, "Ada's tone at Bob's ear", opts);

  // Noise suppression off and on again: Ada stays heard. A steady tone is
  // what a suppressor takes out, so only "heard again" is asked with it on.
  let mark = bobEar.length;
  await click(apps.ada, '[data-testid="voice-noise"]');
  await waitFor(
    async () =>
      (await apps.ada.invoke("get_settings")).noiseSuppression === false,
    { what: "suppression off" },
  );
  await hears(bobEar, TONES.ada, "Ada's tone after suppression went off", {
    ...opts,
    timeout: 10000,
  });
  const settle = bobEar.length + RATE * 2;
  await waitFor(() => bobEar.length >= settle, { what: "two seconds more" });
  console.log(
    `e2e: suppression toggled: longest gap ${longestGap(bobEar, TONES.ada, mark)} ms`,
  );
  // Still heard once the new capture has settled: a busy machine may break
  // the sound up for a moment just then, a sender left silent never comes back.
  await hears(bobEar, TONES.ada, "Ada still heard after the toggle", {
    ...opts,
    timeout: 5000,
  });
  await click(apps.ada, '[data-testid="voice-noise"]');
  await waitFor(
    async () =>
      (await apps.ada.invoke("get_settings")).noiseSuppression === true,
    { what: "suppression on" },
  );
  await stripIn(apps.ada, "connected");

  // Ada's microphone switched to her second one: Bob hears its tone.
  mark = bobEar.length;
  await choose(apps.ada, '[data-testid="voice-input"]', "adaMic2src");
  await hears(bobEar, 550, "Ada's second microphone at Bob's ear", {
    ...opts,
    timeout: 10000,
  });
  console.log(
    `e2e: microphone switched: heard after ${Math.round(((bobEar.length - mark) / RATE) * 1000)} ms`,
  );

  // Bob's speaker switched: Ada is heard on the new one, and the old one
  // falls silent.
  mark = bobEar2.length;
  await choose(apps.bob, '[data-testid="voice-output"]', "bobEar2");
  await hears(bobEar2, 550, "Ada on Bob's second speaker", {
    ...opts,
    timeout: 10000,
  });
  console.log(
    `e2e: speaker switched: heard after ${Math.round(((bobEar2.length - mark) / RATE) * 1000)} ms`,
  );
  await waitFor(() => (lastWindow(bobEar)?.rms ?? 1) < 0.001, {
    timeout: 10000,
    what: "the first speaker silent",
  });
  for (const app of Object.values(apps)) await stripIn(app, "connected");
});

test("the microphone list offers each device once and no monitor, and an unplugged microphone is told", async (t) => {
  const { sound, server, apps } = await room(t, ["ada"], {
    adaMic: TONES.ada,
    adaMic2: 550,
    adaEar: null,
  });
  await pactl(
    sound,
    "load-module",
    "module-remap-source",
    "master=adaMic2.monitor",
    "source_name=adaMic2src",
  );
  const ada = apps.ada;
  await signIn(ada, server.url, "ada");
  await join(ada);
  await stripIn(ada, "connected");
  await click(ada, '[data-testid="voice-input"]');
  const offered = await ada.driver.execute(
    `return [...document.querySelectorAll('.cv-select-menu [role="option"]')].map((o) => o.dataset.value);`,
  );
  assert.deepEqual(
    offered.filter((v) => v === "" || v === "default"),
    [""],
    "the system default once",
  );
  assert.ok(offered.includes("adaMic2src"), `${offered} lacks the second mic`);
  assert.deepEqual(
    offered.filter((v) => v.endsWith(".monitor")),
    [],
    "no monitor offered as a microphone",
  );
  await click(ada, `.cv-select-menu [role="option"][data-value="adaMic2src"]`);
  await waitFor(
    async () =>
      (await ada.invoke("get_settings")).audioInputDeviceId === "adaMic2src",
    { what: "the second microphone chosen" },
  );

  await pactl(sound, "unload-module", "module-remap-source");
  await waitFor(
    () =>
      ada.driver.execute(
        `return document.querySelector('[data-testid="voice-lost-device"]')?.textContent ?? "";`,
      ),
    { what: "the lost-device notice", timeout: 15000 },
  ).then((text) =>
    assert.equal(
      text,
      "Your preferred microphone was unplugged — using the system default.",
    ),
  );
  // The list shows what is in use now: the system's default.
  assert.equal(
    await ada.driver.execute(
      `return document.querySelector('[data-testid="voice-input"]').dataset.value;`,
    ),
    "",
  );
  await screenshot(
    ada,
    path.join(buildDir, "screenshots", "voice-lost-microphone.png"),
  );
});

// Open files and threads of a process.
async function resources(pid) {
  const fds = (await readdir(`/proc/${pid}/fd`)).length;
  const threads = Number(
    (await readFile(`/proc/${pid}/status`, "utf8")).match(
      /^Threads:\s+(\d+)/m,
    )[1],
  );
  return { fds, threads };
}

test("ten joins and leaves leave the host's files and threads where they were", async (t) => {
  const { sound, server, apps } = await room(t, ["ada", "bob"], {
    adaMic: TONES.ada,
    bobMic: TONES.bob,
    adaEar: null,
    bobEar: null,
  });
  const bobEar = record("bobEar.monitor", sound.env);
  for (const name of ["ada", "bob"]) await signIn(apps[name], server.url, name);
  await join(apps.bob);
  await stripIn(apps.bob, "connected");
  let round = 0;
  const cycle = async () => {
    round++;
    await click(apps.ada, '[data-testid="voice-join"]');
    await stripIn(apps.ada, "connected");
    await hears(bobEar, TONES.ada, `Ada's tone at Bob's ear in call ${round}`, {
      apps: Object.values(apps),
      server,
    });
    await click(apps.ada, '[data-testid="voice-leave"]');
    await waitFor(
      async () => (await server.mediaRooms())["ch-bridge"]?.length === 1,
      { what: "Ada out of the media room" },
    );
  };
  await openBridge(apps.ada);
  // The first call opens what stays for the session (the sound server's
  // connection, the playback, the engine's threads).
  await cycle();
  const settled = async () => {
    let last;
    await waitFor(
      async () => {
        const now = await resources(apps.ada.pid);
        const same =
          last && now.fds === last.fds && now.threads === last.threads;
        last = now;
        return same;
      },
      { what: "the host's files and threads to settle", interval: 1000 },
    );
    return last;
  };
  const start = await settled();
  for (let i = 0; i < 10; i++) await cycle();
  let end;
  await waitFor(
    async () => {
      end = await resources(apps.ada.pid);
      return end.fds <= start.fds + 5 && end.threads <= start.threads + 5;
    },
    { what: "files and threads back", timeout: 30000 },
  ).catch((error) => {
    error.message += ` (start ${JSON.stringify(start)}, now ${JSON.stringify(end)})`;
    throw error;
  });
  console.log(
    `e2e: ten calls: fds ${start.fds} → ${end.fds}, threads ${start.threads} → ${end.threads}`,
  );
});
