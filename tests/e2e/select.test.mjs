// The pages' own dropdown in the real program: the header's presence choice
// and a settings choice open a list drawn in the theme, inside the window,
// upward when there is no room below; keys choose as they do in a native
// list. Screenshots of both lists at a small and a large window, dark and
// light, go to build/screenshots/select-*.png.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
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
  seriousViolations,
  setValue,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const shots = path.join(buildDir, "screenshots");
const MENU = ".cv-select-menu";

const menuOpen = (app) =>
  element(app, `${MENU}[data-side]`).then(() => rectOf(app, MENU));

const closed = (app) =>
  waitFor(
    () =>
      app.driver.execute("return !document.querySelector(arguments[0])", [
        MENU,
      ]),
    {
      what: "the list closed",
    },
  );

async function openSettings(app, category) {
  await press(app, KEY.control, "k");
  await element(app, '[data-testid="palette-input"]');
  await setValue(app, '[data-testid="palette-input"]', "settings " + category);
  await click(app, `[data-testid="palette-row-nav:settings-${category}"]`);
  await element(app, "#settings-category-title");
}

// Serious and critical axe findings of the open list and its box.
async function violationsIn(app, css) {
  await seriousViolations(app); // loads axe into the page
  return app.driver.executeAsync(
    `const done = arguments[1];
     axe.run({ include: arguments[0].map((c) => [c]) }).then(
       (r) => done(r.violations
         .filter((v) => v.impact === "serious" || v.impact === "critical")
         .map((v) => v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", "))),
       (e) => done(["axe failed: " + e]),
     );`,
    [css],
  );
}

// Picks the theme's preset in the appearance settings, as a user does.
async function useTheme(app, theme) {
  await openSettings(app, "appearance");
  const preset = theme === "light" ? "warm-light" : "rivuzez-dark";
  await click(app, `[data-testid="preset-${preset}"]`);
  if (
    await app.driver.execute(
      "return !!document.querySelector('[data-testid=preset-apply]:not(:disabled)')",
    )
  )
    await click(app, '[data-testid="preset-apply"]');
  await waitFor(
    () =>
      app.driver.execute(
        "return document.documentElement.dataset.theme === arguments[0]",
        [theme],
      ),
    {
      what: `the ${theme} theme`,
    },
  );
}

describe("the pages' dropdown", () => {
  let server;
  let app;
  before(async () => {
    server = await startCommunityServer();
    await server.seed({
      accounts: [
        {
          username: "ada",
          password: "correct horse",
          displayName: "Ada Lovelace",
        },
      ],
    });
    app = await startProgram({ windowManager: true });
    await setViewport(app, 1280, 900);
    await signIn(app, server.url, "ada");
  });
  after(async () => {
    await app?.close();
    await server?.close();
  });

  test("the header's presence is chosen by keys: typing finds the option, Enter takes it", async () => {
    const box = '[data-testid="presence-select"]';
    await element(app, `${box}:not(:disabled)`);
    await click(app, box);
    await menuOpen(app);
    await press(app, "a");
    await waitFor(
      () =>
        app.driver.execute(
          `const id = document.querySelector(arguments[0]).getAttribute("aria-activedescendant");
           return id && document.getElementById(id)?.dataset.value === "away";`,
          [box],
        ),
      { what: "Away active after typing a" },
    );
    await press(app, "\uE007");
    await closed(app);
    await waitFor(
      () =>
        app.driver
          .execute(
            "return document.querySelector(arguments[0]).dataset.value",
            [box],
          )
          .then((v) => v === "away"),
      {
        what: "Away chosen",
      },
    );
    // Escape closes an open list and leaves the choice as it was.
    await click(app, box);
    await menuOpen(app);
    await press(app, KEY.escape);
    await closed(app);
    assert.equal(
      await app.driver.execute("return document.activeElement?.dataset.testid"),
      "presence-select",
    );
  });

  test("a long list near the bottom of a small window opens upward and stays inside it", async () => {
    await setViewport(app, 800, 600);
    await openSettings(app, "appearance");
    const box = '[data-testid="select-fontSans"]';
    await element(app, box);
    await app.driver.execute(
      "document.querySelector(arguments[0]).scrollIntoView({ block: 'end' })",
      [box],
    );
    const trigger = await rectOf(app, box);
    await click(app, box);
    const menu = await menuOpen(app);
    const side = await app.driver.execute(
      "return document.querySelector(arguments[0]).dataset.side",
      [MENU],
    );
    // Below when the list fits there or there is no more room above, else above.
    const below = 600 - trigger.bottom;
    if (trigger.bottom > 320)
      assert.equal(side, "above", `box at ${trigger.bottom}`);
    if (side === "above")
      assert.ok(
        menu.top >= 0 && menu.bottom <= trigger.top,
        `above: ${JSON.stringify(menu)}`,
      );
    else
      assert.ok(
        menu.top >= trigger.bottom &&
          menu.bottom <= 600 &&
          below >= menu.height,
        `below: ${JSON.stringify(menu)}`,
      );
    assert.deepEqual(await violationsIn(app, [MENU, box]), []);
    await press(app, KEY.escape);
    await closed(app);
    await setViewport(app, 1280, 900);
  });

  test("screenshots of the open lists in the header and the settings, dark and light, small and large", async () => {
    for (const theme of ["dark", "light"]) {
      await useTheme(app, theme);
      for (const [w, h] of [
        [800, 600],
        [1920, 1080],
      ]) {
        await setViewport(app, w, h);
        await click(app, '[data-testid="presence-select"]');
        let menu = await menuOpen(app);
        assert.ok(
          menu.left >= 0 &&
            menu.right <= w &&
            menu.top >= 0 &&
            menu.bottom <= h,
          `inside: ${JSON.stringify(menu)}`,
        );
        await screenshot(
          app,
          path.join(shots, `select-header-${theme}-${w}x${h}.png`),
        );
        await press(app, KEY.escape);
        await closed(app);

        await openSettings(app, "appearance");
        const box = '[data-testid="select-fontSans"]';
        await element(app, box);
        await app.driver.execute(
          "document.querySelector(arguments[0]).scrollIntoView({ block: 'center' })",
          [box],
        );
        await click(app, box);
        menu = await menuOpen(app);
        assert.ok(
          menu.left >= 0 &&
            menu.right <= w &&
            menu.top >= 0 &&
            menu.bottom <= h,
          `inside: ${JSON.stringify(menu)}`,
        );
        await screenshot(
          app,
          path.join(shots, `select-settings-${theme}-${w}x${h}.png`),
        );
        await press(app, KEY.escape);
        await closed(app);
      }
    }
    await setViewport(app, 1280, 900);
  });
});
