// The overlay and game commands in the real program, called from the pages.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFile, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, test } from "node:test";

import { useProgram, waitFor } from "./lib/harness.mjs";

describe("overlay and game detection", () => {
  const app = useProgram({ windowManager: true });

  test("the program has its overlay window", async () => {
    assert.equal(await app.invoke("overlay_available"), true);
    assert.equal(await app.invoke("overlay_has_foreground"), false);
  });

  test("the raw-input listener starts once and reports its record", async () => {
    assert.equal((await app.invoke("overlay_input_status")).state, "");
    const started = await app.invoke("overlay_input_start");
    assert.equal(started.state, "ready", started.error);
    assert.equal(started.generation, 1);
    assert.deepEqual(await app.invoke("overlay_input_start"), started);
  });

  test("raw keys reach the pages while the overlay shows, and none while it is hidden", async () => {
    await app.switchToWindow("main");
    await app.listen("overlay://raw-input");
    assert.equal((await app.invoke("overlay_input_start")).state, "ready");
    const names = async () =>
      (await app.events("overlay://raw-input")).map((e) => e.name);
    const tapUntilSeen = async (key, name) =>
      waitFor(
        async () => {
          await app.display.x("xdotool", ["key", key]);
          return (await names()).includes(name);
        },
        { what: `the key ${name}` },
      );
    assert.equal(
      await app.invoke("plugin:window|show", { label: "overlay" }),
      null,
    );
    await tapUntilSeen("a", "A");
    const first = (await app.events("overlay://raw-input")).find(
      (e) => e.name === "A",
    );
    assert.deepEqual(first, {
      device: "key",
      code: 65,
      name: "A",
      pressed: true,
      repeat: false,
      ctrl: false,
      shift: false,
      alt: false,
    });
    await app.invoke("plugin:window|hide", { label: "overlay" });
    const overlay = (await app.windows.find("Corvalen Overlay"))[0];
    await waitFor(
      async () => /Map State: IsUnMapped/.test(await app.windows.info(overlay)),
      {
        what: "the overlay hidden",
      },
    );
    await app.display.x("xdotool", ["key", "b"]);
    await app.invoke("plugin:window|show", { label: "overlay" });
    await tapUntilSeen("c", "C");
    assert.equal((await names()).includes("B"), false);
    await app.invoke("plugin:window|hide", { label: "overlay" });
  });

  test("the overlay page's hit region is kept while passive and applied by a take", async () => {
    await app.switchToWindow("overlay");
    const stored = await app.invoke("overlay_set_hit_region", {
      cssW: 420,
      rects: [[0, 0, 100, 50]],
    });
    assert.equal(
      stored.error,
      "stored; the overlay is passive (applied on the next take)",
    );
    assert.equal(stored.applied, false);
    const refused = await app.invokeResult("overlay_set_hit_region", {
      cssW: 420,
      rects: [[0, 0, 1]],
    });
    assert.match(
      refused.reason,
      /^invalid args `rects` for command `overlay_set_hit_region`: /,
    );

    // Taking and giving back the foreground is the main window's job.
    await app.switchToWindow("main");
    const take = await app.invoke("overlay_take_foreground");
    assert.equal(take.error, "");
    assert.equal(take.hitRegionAfter.error, "");
    assert.equal(take.hitRegionAfter.applied, true);
    assert.equal(take.hitRegionAfter.rects.length, 1);
    // Interactive now: a report from the overlay page shapes it at once.
    await app.switchToWindow("overlay");
    const now = await app.invoke("overlay_set_hit_region", {
      cssW: 420,
      rects: [],
    });
    assert.equal(now.applied, true);
    await app.switchToWindow("main");
    const back = await app.invoke("overlay_restore_foreground", {
      reason: "e2e",
    });
    assert.equal(back.reason, "e2e");
    assert.equal(back.error, "");
    assert.equal(back.transparentAfter, true);
    assert.equal(back.noActivateAfter, true);
    assert.equal(back.hitRegionCleared, true);
    await app.switchToWindow("main");
  });

  test("the hotkey's press and release reach the page", async () => {
    await app.switchToWindow("main");
    await app.listen("overlay://hotkey");
    assert.equal(
      await app.invoke("overlay_set_hotkey", { accelerator: "Ctrl+Shift+F7" }),
      null,
    );
    await app.display.x("xdotool", ["key", "ctrl+shift+F7"]);
    await waitFor(
      async () => (await app.events("overlay://hotkey")).length === 2,
      {
        what: "two hotkey events",
      },
    );
    assert.deepEqual(await app.events("overlay://hotkey"), [
      { pressed: true },
      { pressed: false },
    ]);
    const invalid = await app.invokeResult("overlay_set_hotkey", {
      accelerator: "Alt+",
    });
    assert.equal(invalid.reason, "Alt+ is not a valid shortcut");
    assert.equal(await app.invoke("overlay_clear_hotkey"), null);
  });

  test("a program started as a game is found, then no longer once it ends", async () => {
    const dir = await mkdtemp(path.join(tmpdir(), "corvalen-game-"));
    // A name of this test's own: the program looks at every process of the
    // machine, and other tests (the devices test among them) start games too.
    const name = `corvtest${process.pid}`;
    const exe = path.join(dir, `${name}.exe`);
    await copyFile("/bin/sleep", exe);
    const game = spawn(exe, ["60"], { stdio: "ignore" });
    try {
      const running = () =>
        app.invoke("games_running", {
          exes: [` CorvTest${process.pid}.EXE `, "other.exe"],
        });
      await waitFor(async () => (await running()).running.length === 1, {
        what: "the game",
      });
      assert.deepEqual((await running()).running, [`${name}.exe`]);
      const refused = await app.invokeResult("games_running", {
        exes: [`${name}.exe`, 3],
      });
      assert.match(
        refused.reason,
        /^invalid args `exes` for command `games_running`: /,
      );
    } finally {
      game.kill("SIGKILL");
      await new Promise((resolve) => game.once("exit", resolve));
    }
    assert.deepEqual(
      (await app.invoke("games_running", { exes: [`${name}.exe`] })).running,
      [],
    );
    assert.equal(await app.invoke("games_detection_stop"), null);
    await rm(dir, { recursive: true, force: true });
  });
});
