// The file chooser: the page's call waits for the user and answers with the
// chosen path, or null when the user cancels.
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { describe, test } from "node:test";

import { useProgram, waitFor } from "./lib/harness.mjs";

describe("the file chooser", () => {
  const app = useProgram({ windowManager: true });

  // Opens the chooser from main; resolves with the page's answer.
  const choose = (options) => app.invokeResult("plugin:dialog|open", { options });
  const keys = (...args) => app.display.x("xdotool", args);
  // A program's first chooser loads GTK's icons and file system views, which
  // takes many seconds on a busy machine; the page's call waits for it.
  const chooserWait = 90000;
  // The chooser once it has the keyboard: typing before that goes nowhere.
  const chooser = async (title) => {
    const id = await waitFor(async () => (await app.windows.find(title))[0], {
      what: `the chooser "${title}"`,
      timeout: chooserWait,
    });
    await waitFor(async () => (await keys("getactivewindow").catch(() => "")).trim() === id, {
      what: `the chooser "${title}" active`,
      timeout: chooserWait,
    });
    return id;
  };
  // Presses a key until the page's call is answered: the chooser's path
  // completion may take the first Return for itself.
  const pressUntil = async (answer, key) => {
    for (;;) {
      await keys("key", key);
      const done = await Promise.race([answer, delay(400).then(() => null)]);
      if (done) return done;
    }
  };

  test("answers the chosen path, a list when several may be chosen, and null when cancelled", async () => {
    const folder = path.join(app.stateDir, "pick");
    await mkdir(folder, { recursive: true });
    const file = path.join(folder, "orders.txt");
    await writeFile(file, "orders\n");
    await app.switchToWindow("main");
    await app.driver.setTimeouts({ script: 2 * chooserWait });

    const picked = choose({ filters: [{ name: "Text", extensions: ["txt"] }] });
    await chooser("Open File");
    await keys("key", "ctrl+l");
    await keys("type", "--delay", "20", file);
    assert.deepEqual(await pressUntil(picked, "Return"), { ok: true, value: file });

    const several = choose({ multiple: true });
    await chooser("Open Files");
    await keys("key", "ctrl+l");
    await keys("type", "--delay", "20", file);
    assert.deepEqual(await pressUntil(several, "Return"), { ok: true, value: [file] });

    const cancelled = choose();
    await chooser("Open File");
    assert.deepEqual(await pressUntil(cancelled, "Escape"), { ok: true, value: null });
  });
});
