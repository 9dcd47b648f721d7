// A returning user's first frame: the page keeps the first screen a start
// drew, with what it was drawn from, and the next start shows it before the
// page's code has run, but only while the host's answers and the stored
// values are still the ones it was drawn from.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  InvokeError,
  buildDir,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import { click, element } from "./lib/page.mjs";
import {
  differingPixels,
  screenLook,
  settled,
  takenOver,
} from "./lib/shots.mjs";

const OUT = path.join(buildDir, "screenshots");

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-returning-"));
});
after(async () => {
  await place.app?.close();
  await rm(place.dir, { recursive: true, force: true });
});

async function start(options = {}) {
  await place.app?.close();
  place.app = await startProgram({ stateDir: place.dir, ...options });
  await place.app.waitForPage();
  return place.app;
}

// What the host put into the page's head and root, as the page received it.
const served = (app) =>
  app.driver.execute(
    `const data = document.getElementById("returning-first-frame");
     return { data: data && data.parentElement.tagName + " " + data.textContent };`,
  );

test("a kept frame is served while its reads answer the same, and not after they change", async () => {
  let app = await start();
  const workspace = await app.invoke("get_workspace", {});
  const frame = {
    markup: '<p class="returning">Back</p>',
    look: { attributes: { "data-theme": "dark" }, styles: { accent: "a<b&c" } },
    gate: {
      stored: {},
      walked: false,
      media: {},
      day: "2026-12-16",
      zone: 0,
      languages: [],
      width: 1,
      height: 1,
    },
    calls: [{ command: "get_workspace", args: {}, answer: workspace }],
  };
  await assert.rejects(
    app.invoke("keep_first_frame", {
      frame: { ...frame, markup: "<script></script>" },
    }),
    InvokeError,
  );
  assert.equal(await app.invoke("keep_first_frame", { frame }), null);

  app = await start();
  const { data } = await served(app);
  assert.ok(data, "the frame's data is in the page");
  const [parent, text] = [
    data.slice(0, data.indexOf(" ")),
    data.slice(data.indexOf(" ") + 1),
  ];
  assert.equal(parent, "HEAD");
  assert.deepEqual(JSON.parse(text), { look: frame.look, gate: frame.gate });

  await app.invoke("update_workspace", { name: "Renamed" });
  app = await start();
  assert.deepEqual(
    await served(app),
    { data: null },
    "a changed answer serves the page as built",
  );
});

const shown = () =>
  place.app.driver.execute(
    "return document.documentElement.getAttribute('data-first-frame-shown')",
  );

// A start that lists its steps, to say why a screen was or was not kept.
const TRACED = { CORVALEN_STARTUP_TRACE: "1" };

const kept = () =>
  readFile(path.join(place.dir, "first-frame.json"), "utf8").catch(() => null);

test("a returning user's first frame is the live page's first screen, and only while nothing changed", async () => {
  await mkdir(OUT, { recursive: true });
  await place.app?.close();
  place.app = undefined;
  await rm(place.dir, { recursive: true, force: true });
  await mkdir(place.dir);

  // A local user makes a channel, writes in it and opens it.
  let app = await start({ windowManager: true });
  await settled(app);
  const general = await app.invoke("create_channel", { name: "general" });
  await app.invoke("send_message", {
    channelId: general.id,
    body: "see you at the jump point",
  });
  await app.invoke("mark_read", { channelId: general.id });
  await app.driver.execute("window.__e2eOldPage = true; location.reload()");
  await settled(app);
  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await element(app, "main", { text: "see you at the jump point" });

  // The next start draws that screen from the page's code and keeps it. The
  // reloaded page before it may have kept one too, without the channel open.
  app = await start({ windowManager: true, env: TRACED });
  await settled(app);
  assert.equal(await shown(), null, "no frame was kept yet");
  const steps = await waitFor(
    async () => {
      const all = await app.driver.execute(
        "return window.__cvStartupSteps || []",
      );
      return all.some((s) => /^first screen (kept|not kept|refused)/.test(s))
        ? all
        : null;
    },
    { what: "the start's word on its first screen", timeout: 60000 },
  );
  assert.ok(steps.includes("first screen kept"), steps.join("\n"));
  const text = await kept();
  assert.ok(
    JSON.parse(text).calls.some((c) => c.command === "get_messages"),
    "the kept first screen has the channel open",
  );

  // The one after shows it at once, and the live page draws the same.
  app = await start({ windowManager: true });
  assert.equal(await shown(), "returning");
  await settled(app);
  assert.ok(await takenOver(app), "the live page drew the frame anew");
  await element(app, "main", { text: "see you at the jump point" });
  const live = await screenLook(app);
  await writeFile(path.join(OUT, "returning-screen-live.png"), live.png);

  // The page as the host serves it now, without its scripts: what the
  // window showed before the live page came in.
  await app.driver.executeAsync(
    `const done = arguments[0];
     fetch("/index.html").then((r) => r.text()).then((html) => {
       html = html.replace(/<script type="module"[^>]*><\\/script>/g, "")
         .replace(/<link rel="modulepreload"[^>]*>/g, "");
       document.open();
       document.write(html);
       document.close();
       done();
     });`,
  );
  await waitFor(
    () =>
      app.driver.execute(
        "return document.readyState === 'complete' && document.documentElement.getAttribute('data-first-frame-shown') === 'returning'",
      ),
    { what: "the returning frame alone" },
  );
  const frame = await screenLook(app);
  await writeFile(path.join(OUT, "returning-screen-frame.png"), frame.png);
  assert.equal(frame.text, live.text);
  const differ = differingPixels(frame.png, live.png);
  assert.ok(differ <= 50, `${differ} pixels differ`);

  // Keys typed at the frame before the live page is in are held, and reach
  // its message box whole once it takes the frame over.
  const typed = "on my way, ETA 5";
  await app.driver.command("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [...typed].flatMap((value) => [
          { type: "keyDown", value },
          { type: "keyUp", value },
        ]),
      },
    ],
  });
  assert.equal(await shown(), "returning", "the frame still shows");
  // The page's code, under an address of its own so the window runs it anew.
  await app.driver.executeAsync(
    `const done = arguments[0];
     fetch("/index.html").then((r) => r.text()).then((html) => {
       const src = html.match(/<script type="module"[^>]*src="([^"]+)"/)[1];
       const script = document.createElement("script");
       script.type = "module";
       script.src = src + "?live";
       document.head.append(script);
       done();
     });`,
  );
  await waitFor(
    () =>
      app.driver.execute(
        `const box = document.querySelector("textarea.cv-composer-box");
         return !!box && box.value === arguments[0] && document.activeElement === box;`,
        [typed],
      ),
    { what: "every letter typed at the frame in the message box" },
  );

  // A message written since changes what the host answers: no frame.
  await app.driver.execute("window.__e2eOldPage = true; location.reload()");
  await settled(app);
  await app.invoke("send_message", {
    channelId: general.id,
    body: "moved to the next system",
  });
  app = await start({ windowManager: true });
  assert.equal(
    await shown(),
    null,
    "a changed workspace starts without the frame",
  );
  await settled(app);
  await element(app, "main", { text: "moved to the next system" });
});
