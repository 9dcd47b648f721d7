// A first screen the page keeps for the next start comes back in the main
// page's HTML only while the reads that drew it answer the same.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { InvokeError, startProgram } from "./lib/harness.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-returning-"));
});
after(async () => {
  await place.app?.close();
  await rm(place.dir, { recursive: true, force: true });
});

async function start() {
  await place.app?.close();
  place.app = await startProgram({ stateDir: place.dir });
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
    gate: { stored: {}, walked: false, media: {}, day: "2026-12-16", zone: 0 },
    calls: [{ command: "get_workspace", args: {}, answer: workspace }],
  };
  await assert.rejects(
    app.invoke("keep_first_frame", { frame: { ...frame, markup: "<script></script>" } }),
    InvokeError,
  );
  assert.equal(await app.invoke("keep_first_frame", { frame }), null);

  app = await start();
  const { data } = await served(app);
  assert.ok(data, "the frame's data is in the page");
  const [parent, text] = [data.slice(0, data.indexOf(" ")), data.slice(data.indexOf(" ") + 1)];
  assert.equal(parent, "HEAD");
  assert.deepEqual(JSON.parse(text), { look: frame.look, gate: frame.gate });

  await app.invoke("update_workspace", { name: "Renamed" });
  app = await start();
  assert.deepEqual(await served(app), { data: null }, "a changed answer serves the page as built");
});
