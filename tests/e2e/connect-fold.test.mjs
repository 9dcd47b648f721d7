// Local chat with the connect form folded away: the fold is remembered
// across reloads in every look, and the screen has no serious
// accessibility finding with the form folded.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { buildDir, startProgram, waitFor } from "./lib/harness.mjs";
import { click, element, seriousViolations } from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-fold-"));
});
after(async () => {
  await rm(place.dir, { recursive: true, force: true });
});

test("the folded connect form stays folded over local chat in every look", async (t) => {
  const app = await startProgram({
    stateDir: await mkdtemp(path.join(place.dir, "state-")),
    windowManager: true,
  });
  t.after(() => app.close());
  const channel = await app.invoke("create_channel", { name: "ops" });
  await app.invoke("send_message", {
    channelId: channel.id,
    body: "Ore run at nine",
    attachments: [],
  });
  await app.driver.execute("window.__e2eOldPage = true; location.reload()");
  await waitFor(() => app.driver.execute("return !window.__e2eOldPage"), {
    what: "the page again",
  });
  // The reloaded page shows its first frame before the live page takes its place.
  await app.waitForPage();
  await click(app, '[data-testid="connect-fold"]');
  await element(app, '[data-testid="connect-folded"]');

  for (const look of [
    { theme: "dark", locale: "en" },
    { theme: "light", locale: "en" },
    { theme: "dark", locale: "de" },
    { theme: "light", locale: "de" },
  ]) {
    const settings = await app.invoke("get_settings");
    await app.invoke("update_settings", {
      settings: {
        ...settings,
        ...look,
        themePreset: look.theme === "light" ? "warm-light" : "rivuzez-dark",
      },
    });
    await app.driver.execute("window.__e2eOldPage = true; location.reload()");
    await waitFor(
      () =>
        app.driver.execute(
          "return !window.__e2eOldPage && document.documentElement.dataset.theme === arguments[0]",
          [look.theme],
        ),
      { what: `the page again, ${look.theme} ${look.locale}` },
    );
    await app.waitForPage();
    await element(app, '[data-testid="connect-folded"]');
    await click(
      app,
      '[data-testid="channel-list"] button[data-channel-name="ops"]',
    );
    await element(app, '[data-testid="message"]');
    assert.equal(
      await app.driver.execute(
        "return document.querySelector('[data-testid=connect-form]')",
      ),
      null,
    );
    for (const [width, height] of [
      [1280, 800],
      [1920, 1080],
    ]) {
      await setViewport(app, width, height);
      assert.deepEqual(
        await seriousViolations(app),
        [],
        `${look.theme} ${look.locale} ${width}×${height}`,
      );
      await screenshot(
        app,
        path.join(
          buildDir,
          "screenshots",
          `local-folded-${look.theme}-${look.locale}-${width}x${height}.png`,
        ),
      );
    }
  }
});
