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
  const choose = (options) =>
    app.invokeResult("plugin:dialog|open", { options });
  const keys = (...args) => app.display.x("xdotool", args);
  // A program's first chooser loads GTK's icons and file system views, which
  // takes many seconds on a busy machine; the page's call waits for it.
  const chooserWait = 90000;
  // The chooser once it has the keyboard. The window manager may keep the
  // focus on main: a chooser opened by a page call rather than by a click
  // carries no fresh user time, so the test activates it as a user would.
  const chooser = async (title) => {
    const id = await waitFor(async () => (await app.windows.find(title))[0], {
      what: `the chooser "${title}"`,
      timeout: chooserWait,
    });
    await waitFor(
      async () => {
        if ((await keys("getactivewindow").catch(() => "")).trim() === id)
          return true;
        await keys("windowactivate", id).catch(() => {});
        return false;
      },
      {
        what: `the chooser "${title}" active`,
        timeout: chooserWait,
        interval: 250,
      },
    );
    return id;
  };
  // Types the path into the location field and presses Return until the
  // page's call is answered. The chooser's path completion may take a Return
  // for itself, and keys sent while the field was still opening are lost, so
  // every few presses the field is filled again.
  const pick = async (answer, file) => {
    for (;;) {
      await keys("key", "ctrl+l");
      await keys("key", "ctrl+a");
      await keys("type", "--delay", "20", file);
      for (let press = 0; press < 3; press++) {
        await keys("key", "Return");
        const done = await Promise.race([answer, delay(500).then(() => null)]);
        if (done) return done;
      }
    }
  };
  const cancel = async (answer) => {
    for (;;) {
      await keys("key", "Escape");
      const done = await Promise.race([answer, delay(500).then(() => null)]);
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
    assert.deepEqual(await pick(picked, file), { ok: true, value: file });

    const several = choose({ multiple: true });
    await chooser("Open Files");
    assert.deepEqual(await pick(several, file), { ok: true, value: [file] });

    const cancelled = choose();
    await chooser("Open File");
    assert.deepEqual(await cancel(cancelled), { ok: true, value: null });
  });
});
