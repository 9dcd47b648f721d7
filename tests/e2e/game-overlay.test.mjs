// The game overlay in the real program under openbox: enabled in the
// settings, it pairs with the bridge and shows the operation the main window
// published; the hotkey (pressed with xdotool) makes it take the pointer so a
// click on a deck button reaches the page, and the next press gives the
// pointer back so clicks pass through to the window below.
import assert from "node:assert/strict";
import { readFile, rm } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  buildDir,
  startCommunityServer,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import {
  click,
  element,
  rectOf,
  seriousViolations,
  setValue,
  signIn,
  textOf,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = {};
before(async () => {
  place.server = await startCommunityServer();
  await place.server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        id: "acc-1",
        displayName: "Ada Lovelace",
      },
    ],
    ops: {
      operations: [
        {
          id: "op-1",
          name: "Night Harvest",
          status: "live",
          startedAt: new Date(Date.now() - 3_600_000).toISOString(),
        },
      ],
      participations: [{ operationId: "op-1", accountId: "acc-1" }],
      orders: [
        {
          id: "ord-1",
          operationId: "op-1",
          status: "issued",
          text: "Hold the ridge",
        },
        {
          id: "ord-2",
          operationId: "op-1",
          status: "issued",
          text: "Hold the valley",
        },
      ],
    },
  });
  place.app = await startProgram({
    windowManager: true,
    screen: "1920x1200x24",
  });
  const app = place.app;
  await signIn(app, place.server.url, "ada");
});
after(async () => {
  const dir = place.app?.stateDir;
  await place.app?.close();
  await place.server?.close();
  if (dir) await rm(dir, { recursive: true, force: true });
});

const shots = path.join(buildDir, "screenshots");
const recordClicks = `window.__clicks = 0; document.addEventListener("mousedown", () => window.__clicks++, true);`;
const clicks = (app) => app.driver.execute("return window.__clicks");
const interactive = (app) =>
  app.driver.execute(
    'return document.querySelector("[data-testid=overlay-app]")?.dataset.interactive ?? null',
  );

async function inOverlay(app, fn) {
  await app.switchToWindow("overlay");
  try {
    return await fn();
  } finally {
    await app.switchToWindow("main");
  }
}

test("the overlay takes the pointer with the hotkey, a deck press reaches the page, and clicks pass through once it gives it back", async () => {
  const { app, server } = place;
  // Main fills the screen, so it lies under the overlay.
  await app.driver.command("POST", "/window/rect", {
    x: 0,
    y: 0,
    width: 1920,
    height: 1150,
  });
  // The page lays itself out again for the new size (the sidebar docks at
  // this width); a click aimed before that lands where the entry no longer is.
  await waitFor(() => app.driver.execute("return window.innerWidth >= 1900"), {
    what: "the page at its new width",
  });
  await click(app, '[data-testid="nav-settings"]');
  await click(app, '[data-testid="settings-category-overlay"]');
  await click(app, '[data-testid="overlay-enable"]');
  await setValue(app, '[data-testid="overlay-hotkey"]', "Alt+`");
  await app.driver.execute("document.activeElement.blur()");
  await element(app, '[data-testid="overlay-panel"]', {
    text: "Press Alt+` to take the cursor",
  });
  // The running overlay starts its input listener; the note shown until it
  // is up sits above the mode buttons, and a click aimed while it goes away
  // lands on the sliders below them.
  await waitFor(
    async () =>
      /Input listener: (ready|failed|off)/.test(
        await textOf(app, '[data-testid="overlay-bindings"]'),
      ),
    { what: "the overlay's input listener settled" },
  );
  await click(app, '[data-testid="overlay-mode-compact"]');
  await element(app, '[data-testid="overlay-mode-compact"].cv-button-primary');

  // Paired with the bridge, it shows the operation the main window published.
  await inOverlay(app, async () => {
    await element(app, '[data-testid="overlay-title"]', {
      text: "Night Harvest",
    });
    await element(app, '[data-testid="overlay-action-1"]');
    await app.driver.execute(recordClicks);
  });
  const devices = JSON.parse(
    await readFile(path.join(app.stateDir, "bridge.json"), "utf8"),
  );
  const overlays =
    JSON.stringify(devices).match(/"deviceKind":"overlay"/g) ?? [];
  assert.equal(overlays.length, 1);

  // The default placement on a 1920-pixel-wide screen.
  assert.deepEqual(
    await app.invoke("plugin:window|outer_size", { label: "overlay" }),
    { width: 499, height: 360 },
  );
  const origin = await app.invoke("plugin:window|outer_position", {
    label: "overlay",
  });
  assert.deepEqual(origin, { x: 1382, y: 72 });
  const button = await inOverlay(app, () =>
    rectOf(app, '[data-testid="overlay-action-1"]'),
  );
  const at = [
    String(Math.round(origin.x + button.left + 12)),
    String(Math.round(origin.y + button.top + button.height / 2)),
  ];
  const clickAt = () =>
    app.display.x("xdotool", ["mousemove", ...at, "click", "1"]);
  // Which window takes a press there: the overlay's changed input shape
  // counts once the window manager has put it on the overlay's frame.
  const frames = {
    main: await app.windows.topLevel((await app.windows.find("Corvalen"))[0]),
    overlay: await app.windows.topLevel(
      (await app.windows.find("Corvalen Overlay"))[0],
    ),
  };
  const pointerOver = (label) =>
    waitFor(async () => (await app.windows.under(...at)) === frames[label], {
      what: `the pointer over ${label}`,
    });

  await app.driver.execute(recordClicks);
  await app.display.x("xdotool", ["key", "alt+grave"]);
  await waitFor(
    () => inOverlay(app, () => interactive(app)).then((v) => v === "true"),
    {
      what: "the overlay to take the pointer",
    },
  );
  await inOverlay(app, () =>
    screenshot(app, path.join(shots, "game-overlay-interactive.png")),
  );
  await pointerOver("overlay");
  await clickAt();
  await waitFor(
    async () =>
      (await server.received()).requests.some((r) =>
        /#bridge-/.test(String(r.params?.idempotencyKey ?? "")),
      ),
    { what: "the deck press at the server" },
  );
  // The outcome names the action by its label, never by its id.
  await inOverlay(app, async () => {
    await element(app, '[data-testid="overlay-outcome"]', { text: "— done" });
    assert.match(
      await textOf(app, '[data-testid="overlay-outcome"]'),
      /^\p{Lu}[\p{L} ]+ — done$/u,
    );
  });
  assert.equal(await clicks(app), 0);

  // The quick action is a button that runs the main window's quick action:
  // the other order is acknowledged at the server.
  const receipts = async () =>
    (await server.received()).requests.filter(
      (r) => r.method === "ops.order.receipt",
    ).length;
  const before = await receipts();
  await inOverlay(app, async () => {
    await click(app, '[data-testid="overlay-quick-action"]');
    await element(app, '[data-testid="overlay-attempt"]', { text: "DONE" });
  });
  assert.equal(await receipts(), before + 1);

  await app.display.x("xdotool", ["key", "alt+grave"]);
  await waitFor(
    () => inOverlay(app, () => interactive(app)).then((v) => v === "false"),
    {
      what: "the overlay to give the pointer back",
    },
  );
  const overlayClicks = await inOverlay(app, () => clicks(app));
  await pointerOver("main");
  await clickAt();
  await waitFor(async () => (await clicks(app)) === 1, {
    what: "the click through to main",
  });
  assert.equal(await inOverlay(app, () => clicks(app)), overlayClicks);
  await inOverlay(app, async () => {
    await screenshot(app, path.join(shots, "game-overlay-passive.png"));
    assert.deepEqual(await seriousViolations(app), []);
  });

  // The diagnostic hook is there, read-only and not enumerable.
  const hook = await app.driver.executeAsync(
    `const done = arguments[0];
     window.corvalenDiagnostics.overlay().then((d) =>
       done([Object.keys(window).includes("corvalenDiagnostics"), d.schemaVersion, d.state.running, d.focusTiming.lastTakeSettled]));`,
  );
  assert.deepEqual(hook, [false, 1, true, true]);
  assert.deepEqual(await seriousViolations(app), []);

  for (const [width, height] of [
    [800, 600],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    await screenshot(
      app,
      path.join(shots, `game-overlay-panel-${width}x${height}.png`),
    );
  }
});
