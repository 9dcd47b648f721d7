// Voice rooms in the real program against the test community server: a
// voice channel's strip joins the server's call and asks for a voice token;
// a server without voice says so and never asks again by itself; with a
// room configured on a system whose GStreamer lacks the media engine's
// plugins, the strip names the missing packages; the mute key mutes in the server's call; a roster that drops
// the user ends the voice with a notice; leaving ends the call; the rest of
// the program keeps answering.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { TestClient } from "../community-server/contract/client.mjs";
import {
  buildDir,
  startCommunityServer,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import {
  click,
  element,
  KEY,
  press,
  rectOf,
  signIn,
  textOf,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";
import { openBridge } from "./lib/voice.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-voice-"));
});
after(async () => {
  await place.app?.close();
  await rm(place.dir, { recursive: true, force: true });
});

async function shots(app, name) {
  for (const [width, height] of [
    [800, 600],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `voice-${name}-${width}x${height}.png`,
      ),
    );
  }
}

const requests = async (server, method) =>
  (await server.received()).requests.filter((r) => r.method === method);

test("joining a voice channel asks for a token; unconfigured and unavailable voice are said plainly", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        displayName: "Ada Lovelace",
      },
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
  // GStreamer finds no plugins here: the host's media engine cannot run.
  const noPlugins = path.join(place.dir, "no-plugins");
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
    env: {
      GST_PLUGIN_SYSTEM_PATH_1_0: noPlugins,
      GST_PLUGIN_PATH_1_0: noPlugins,
      GST_REGISTRY_1_0: path.join(place.dir, "registry.bin"),
    },
  }));
  await signIn(app, server.url, "ada");

  await openBridge(app);
  await element(app, '[data-testid="voice-strip"][data-state="empty"]');
  // This web view has no WebRTC of its own: the host's engine stands in.
  assert.equal(
    await app.driver.execute("return typeof RTCPeerConnection"),
    "function",
  );
  await shots(app, "strip");

  // No voice on the server: the call is joined, the token refused, and the
  // strip says voice is not set up, without asking again.
  await click(app, '[data-testid="voice-join"]');
  await element(app, '[data-testid="voice-error"][data-kind="unconfigured"]', {
    text: "Voice isn't set up on this server.",
  });
  assert.equal((await requests(server, "call.join")).length, 1);
  assert.deepEqual(
    (await requests(server, "voice.token")).map((r) => r.params),
    [{ channelId: "ch-bridge" }],
  );
  assert.match(
    await textOf(app, '[data-testid="voice-title"]'),
    /Voice unavailable/,
  );
  assert.match(await textOf(app, '[data-testid="voice-participant"]'), /A/);
  await shots(app, "unconfigured");

  // The mute key of the keybind table mutes the user in the server's call.
  await press(app, KEY.control, KEY.shift, "m");
  await waitFor(
    async () =>
      (await requests(server, "call.setMuted")).some(
        (r) => r.params.muted === true,
      ),
    {
      what: "call.setMuted",
    },
  );
  await element(app, '[data-testid="voice-mute"]', { text: "Unmute" });

  // The rest of the program answers meanwhile: another channel and the settings.
  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await element(app, '[data-testid="composer-input"], textarea');
  await click(app, '[data-testid="nav-settings"]');
  await click(app, '[data-testid="settings-category-voice"]');
  await element(app, '[data-testid="voice-devices-panel"]');
  await element(app, '[data-testid="diagnostics-panel"]', {
    text: "Balanced · 24 kbps",
  });
  await shots(app, "settings");
  assert.equal(
    (await requests(server, "voice.token")).length,
    1,
    "no token request by itself",
  );

  // A configured room, but the media engine lacks its plugins: Retry asks for
  // the token again and the strip names the packages to install.
  await server.setVoice({
    url: "ws://127.0.0.1:9",
    token: "tok-1",
    iceServers: [],
  });
  await openBridge(app);
  await click(app, '[data-testid="voice-retry"]');
  await element(app, '[data-testid="voice-error"][data-kind="missing"]', {
    text: "parts of its media engine are missing",
  });
  await element(app, '[data-testid="voice-missing"]', {
    text: "gstreamer1.0-plugins-bad",
  });
  assert.equal((await requests(server, "voice.token")).length, 2);
  await shots(app, "unavailable");

  // The same account joins another call from elsewhere: the server no longer
  // lists this window in #bridge, so its voice ends with a notice.
  const elsewhere = await TestClient.open(server.wsUrl);
  t.after(() => elsewhere.close());
  await elsewhere.hello({ auth: await server.issueToken("ada") });
  await elsewhere.request("call.join", { channelId: "ch-general" });
  await element(app, '[data-testid="voice-notice"][data-kind="ended"]', {
    text: "Voice ended in #bridge: the server no longer lists you in that call.",
  });
  await element(app, '[data-testid="voice-strip"][data-state="empty"]');
  await shots(app, "ended");
  await click(app, '[data-testid="voice-notice-dismiss"]');

  // The call the account is in shows its strip in that channel; leaving ends it.
  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await click(app, '[data-testid="voice-leave"]');
  await waitFor(
    async () =>
      (await requests(server, "call.leave")).some(
        (r) => r.params.channelId === "ch-general",
      ),
    { what: "call.leave" },
  );
  await waitFor(
    async () =>
      !(await app.driver.execute(
        "return !!document.querySelector('[data-testid=voice-strip]')",
      )),
    {
      what: "the strip to go with the call",
    },
  );
});

// Closing or reloading the window mid-call leaves the call: after a restart
// or a reload the member is not shown "joining" a call the page never
// joined, and the others see them go.
test("a member who restarts or reloads mid-call leaves it and is not shown joining", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        displayName: "Ada Lovelace",
        id: "acc-ada",
      },
      {
        username: "bea",
        password: "correct horse",
        displayName: "Bea Brandt",
        id: "acc-bea",
      },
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
      // Enough channels that the sidebar scrolls.
      ...Array.from({ length: 24 }, (_, i) => ({
        id: `ch-room-${i}`,
        name: `room-${i}`,
        kind: "text",
        categoryId: "cat-1",
        position: 2 + i,
        topic: "",
      })),
    ],
  });
  const bea = await TestClient.open(server.wsUrl);
  t.after(() => bea.close());
  await bea.hello({ auth: await server.issueToken("bea") });
  await bea.request("call.join", { channelId: "ch-bridge" });
  const roster = (frame) =>
    frame.kind === "event" &&
    frame.payload?.type === "call" &&
    frame.payload.channelId === "ch-bridge"
      ? frame.payload.participants.map((p) => p.userId)
      : null;
  // Bea's view of the call: Ada in it, then (from that frame on) Ada gone.
  const within = (promise, what) =>
    Promise.race([
      promise,
      new Promise((_, reject) =>
        setTimeout(
          () =>
            reject(
              new Error(
                `no ${what}; Bea saw ${JSON.stringify(bea.frames.map(roster).filter(Boolean))}`,
              ),
            ),
          30000,
        ).unref(),
      ),
    ]);
  const adaIn = (from) =>
    within(
      bea.next((f) => roster(f)?.includes("acc-ada"), { from }),
      "Ada in the call",
    );
  const adaGone = (from) =>
    within(
      bea.next((f) => roster(f) !== null && !roster(f).includes("acc-ada"), {
        from,
      }),
      "Ada out of the call",
    );
  const notJoining = async (app) => {
    // Long enough for a join that was going to settle to have done so.
    await new Promise((resolve) => setTimeout(resolve, 10000));
    const panel = await textOf(app, '[data-testid="call-panel"]');
    assert.ok(panel === null || !panel.includes("joining"), panel);
  };

  const stateDir = await mkdtemp(path.join(place.dir, "restart-"));
  let app = await startProgram({ stateDir, windowManager: true });
  t.after(() => app.close());
  await signIn(app, server.url, "ada");
  const join = async () => {
    await openBridge(app);
    await click(app, '[data-testid="voice-join"]');
    await element(app, '[data-testid="call-panel"]');
  };
  await join();
  let seen = await adaIn(0);
  // The call's controls are in view at both sizes, however long the list above.
  for (const [width, height] of [
    [1280, 800],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    const panel = await rectOf(app, '[data-testid="call-panel"]');
    const shown = await app.driver.execute("return window.innerHeight");
    assert.ok(
      panel.bottom <= shown && panel.top >= 0,
      `call panel at ${panel.top}..${panel.bottom} of ${shown}`,
    );
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `voice-call-in-view-${width}x${height}.png`,
      ),
    );
  }

  // Restarted: the program comes back signed in, not in the call.
  await app.close();
  app = await startProgram({ stateDir, windowManager: true });
  await element(app, '[data-testid="connection-badge"][data-state="online"]');
  seen = await adaGone(seen.index + 1);
  await notJoining(app);

  // Reloaded: the same.
  await join();
  seen = await adaIn(seen.index + 1);
  await app.driver.execute("location.reload()");
  await adaGone(seen.index + 1);
  await element(app, '[data-testid="connection-badge"][data-state="online"]');
  await notJoining(app);
  // The voice channel it reopens offers Bea's call to join again.
  await element(app, '[data-testid="voice-join"]');
});
