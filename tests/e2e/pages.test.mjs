// The pages in the real program: the main surface in local mode, the
// overlay surface, and the settings page's accessibility.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { useProgram } from "./lib/harness.mjs";
import { click, element, seriousViolations, textOf } from "./lib/page.mjs";

describe("the pages", () => {
  const app = useProgram();

  test("the main window shows the application root in local mode", async () => {
    await app.switchToWindow("main");
    await element(app, '[data-testid="app-root"][data-mode="local"]');
    assert.equal(
      await textOf(app, '[data-testid="connection-label"]'),
      "Offline",
    );
    assert.equal(
      await app.driver.execute(
        "return document.documentElement.dataset.surface ?? null",
      ),
      null,
    );
  });

  test("the overlay window's page is the overlay surface", async () => {
    await app.switchToWindow("overlay");
    await element(app, '[data-testid="overlay-surface"]');
    assert.equal(
      await app.driver.execute(
        "return document.documentElement.dataset.surface",
      ),
      "overlay",
    );
    assert.equal(
      await app.driver.execute(
        "return document.querySelector('[data-testid=app-root]')",
      ),
      null,
    );
  });

  test("the settings page has no serious or critical accessibility violations", async () => {
    await app.switchToWindow("main");
    await click(app, '[data-testid="nav-settings"]');
    await click(app, '[data-testid="settings-advanced"]');
    const categories = await app.driver.execute(
      "return [...document.querySelectorAll('[data-testid^=settings-category-]')].map((b) => b.dataset.testid)",
    );
    assert.ok(categories.length > 5, categories.join());
    for (const category of categories) {
      await click(app, `[data-testid="${category}"]`);
      assert.deepEqual(await seriousViolations(app), [], category);
    }
  });
});
