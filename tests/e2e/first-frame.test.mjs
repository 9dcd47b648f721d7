// The main window's first frame, drawn into the page's HTML at build time,
// against the live page's first screen: on a fresh state folder the two show
// the same text and the same picture; a state folder with anything stored
// starts from the live page, without a frame.
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { buildDir, startProgram, waitFor } from "./lib/harness.mjs";
import {
  differingPixels,
  screenLook,
  settled,
  takenOver,
} from "./lib/shots.mjs";

const OUT = path.join(buildDir, "screenshots");

const place = {};
before(async () => {
  await mkdir(OUT, { recursive: true });
  place.app = await startProgram({ windowManager: true });
});
after(async () => {
  await place.app?.close();
});

const shown = (app) =>
  app.driver.execute(
    "return document.documentElement.hasAttribute('data-first-frame-shown')",
  );

test("on a fresh state folder the first frame is the live page's first screen; a seeded one has none", async () => {
  const app = place.app;
  assert.equal(await shown(app), true, "a fresh start shows the frame");
  await settled(app);
  assert.ok(await takenOver(app), "the live page drew the frame anew");
  const live = await screenLook(app);
  await writeFile(path.join(OUT, "first-screen-live.png"), live.png);

  // The same HTML without its scripts, over a store as fresh as at the
  // start: what the window showed before the live page came in.
  await app.driver.executeAsync(
    `const done = arguments[0];
     localStorage.clear();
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
        "return document.readyState === 'complete' && !!document.querySelector('[data-first-frame]')",
      ),
    { what: "the first frame alone" },
  );
  const frame = await screenLook(app);
  await writeFile(path.join(OUT, "first-screen-frame.png"), frame.png);
  assert.equal(frame.text, live.text);
  const differ = differingPixels(frame.png, live.png);
  assert.ok(differ <= 50, `${differ} pixels differ`);

  // Anything stored (here the channel a local user opened last) may change
  // the first screen, and no frame was drawn for it: the page starts live.
  await app.driver.execute(
    "localStorage.setItem('corvalen.local.lastChannel.v1', 'chn_1')",
  );
  await app.driver.execute("window.__e2eOldPage = true; location.reload()");
  await waitFor(() => app.driver.execute("return !window.__e2eOldPage"), {
    what: "the new page",
  });
  await app.waitForPage();
  assert.equal(
    await shown(app),
    false,
    "a seeded store starts without the frame",
  );
});
