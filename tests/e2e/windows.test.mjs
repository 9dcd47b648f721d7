// The window and web view services: who may call what, showing, moving and
// sizing the overlay, monitors, click-through and page zoom.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { useProgram, waitFor } from "./lib/harness.mjs";

const notAllowed = (name) => `Command ${name} not allowed by ACL`;

describe("window services under a window manager", () => {
  const app = useProgram({ windowManager: true });

  const overlayWindow = async () =>
    (await app.windows.find("Corvalen Overlay"))[0];
  const mapState = async (id) =>
    (await app.windows.info(id)).match(/Map State: (\w+)/)[1];

  test("the overlay page may drag its window but not show it; main may show it", async () => {
    await app.switchToWindow("overlay");
    const show = await app.invokeResult("plugin:window|show", {
      label: "overlay",
    });
    assert.equal(show.reason, notAllowed("plugin:window|show"));
    const move = await app.invokeResult("plugin:window|set_position", {
      label: "overlay",
      x: 1,
      y: 1,
    });
    assert.equal(move.reason, notAllowed("plugin:window|set_position"));
    assert.equal(
      await app.invoke("plugin:window|start_dragging", { label: "overlay" }),
      null,
    );
    // The read-only queries are open to both windows.
    assert.equal(
      await app.invoke("plugin:window|is_visible", { label: "overlay" }),
      false,
    );

    await app.switchToWindow("main");
    const drag = await app.invokeResult("plugin:window|start_dragging", {
      label: "overlay",
    });
    assert.equal(drag.reason, notAllowed("plugin:window|start_dragging"));
    const overlay = await overlayWindow();
    assert.equal(await mapState(overlay), "IsUnMapped");
    assert.equal(
      await app.invoke("plugin:window|show", { label: "overlay" }),
      null,
    );
    await waitFor(async () => (await mapState(overlay)) === "IsViewable", {
      what: "the overlay mapped",
    });
    assert.equal(
      await app.invoke("plugin:window|is_visible", { label: "overlay" }),
      true,
    );
    // Showing the overlay leaves the keyboard focus with main.
    assert.equal(
      await app.invoke("plugin:window|is_focused", { label: "main" }),
      true,
    );
    await app.invoke("plugin:window|hide", { label: "overlay" });
    await waitFor(async () => (await mapState(overlay)) === "IsUnMapped", {
      what: "the overlay unmapped",
    });
  });

  test("main moves and sizes the overlay in physical pixels; monitors describe the screen", async () => {
    await app.switchToWindow("main");
    const [screen, ...others] = await app.invoke(
      "plugin:window|available_monitors",
      { label: "main" },
    );
    assert.deepEqual(others, []);
    assert.deepEqual(
      {
        position: screen.position,
        size: screen.size,
        scaleFactor: screen.scaleFactor,
      },
      {
        position: { x: 0, y: 0 },
        size: { width: 1280, height: 1024 },
        scaleFactor: 1,
      },
    );
    assert.deepEqual(screen.workArea.size, { width: 1280, height: 1024 });
    assert.deepEqual(
      await app.invoke("plugin:window|primary_monitor", {}),
      screen,
    );

    await app.invoke("plugin:window|set_position", {
      label: "overlay",
      x: 200.4,
      y: 150,
    });
    await app.invoke("plugin:window|set_size", {
      label: "overlay",
      width: 300,
      height: 180,
    });
    await app.invoke("plugin:window|show", { label: "overlay" });
    const overlay = await overlayWindow();
    await waitFor(
      async () =>
        /-geometry 300x180\+200\+150/.test(await app.windows.info(overlay)),
      {
        what: "the overlay at 200,150 with 300 by 180",
      },
    );
    assert.deepEqual(
      await app.invoke("plugin:window|outer_position", { label: "overlay" }),
      { x: 200, y: 150 },
    );
    assert.deepEqual(
      await app.invoke("plugin:window|outer_size", { label: "overlay" }),
      { width: 300, height: 180 },
    );
    assert.deepEqual(
      await app.invoke("plugin:window|current_monitor", { label: "overlay" }),
      screen,
    );
    assert.deepEqual(
      await app.invoke("plugin:window|monitor_from_point", { x: 10, y: 10 }),
      screen,
    );
    assert.equal(
      await app.invoke("plugin:window|monitor_from_point", { x: 5000, y: 10 }),
      null,
    );
    await app.invoke("plugin:window|hide", { label: "overlay" });

    const unknown = await app.invokeResult("plugin:window|show", {
      label: "nowhere",
    });
    assert.equal(unknown.reason, 'There is no window labelled "nowhere".');
    const tiny = await app.invokeResult("plugin:window|set_size", {
      label: "overlay",
      width: 0,
      height: 10,
    });
    assert.equal(tiny.reason, "The window size must be at least 1 by 1 pixel.");
    const wrong = await app.invokeResult("plugin:window|set_always_on_top", {
      label: "overlay",
      value: "yes",
    });
    assert.match(
      wrong.reason,
      /^invalid args `value` for command `plugin:window\|set_always_on_top`: /,
    );
    // Commands of other systems are not found, whatever the grant says.
    const activity = await app.invokeResult("plugin:window|activity_name", {});
    assert.equal(
      activity.reason,
      "Command plugin:window|activity_name not found",
    );
    const tray = await app.invokeResult("plugin:tray|new", {});
    assert.equal(tray.reason, "Command plugin:tray|new not found");
  });

  test("set_ignore_cursor_events(true) lets a click reach the window below; false takes it back", async () => {
    const record = `window.__clicks = []; document.addEventListener("mousedown", (e) => window.__clicks.push([e.screenX, e.screenY]));`;
    const clicks = () => app.driver.execute("return window.__clicks.length");
    await app.switchToWindow("overlay");
    await app.driver.execute(record);
    await app.switchToWindow("main");
    await app.driver.execute(record);

    // The overlay over the middle of main, always on top.
    const inner = await app.invoke("plugin:window|inner_position", {
      label: "main",
    });
    const at = { x: inner.x + 200, y: inner.y + 150 };
    await app.invoke("plugin:window|set_position", { label: "overlay", ...at });
    await app.invoke("plugin:window|set_size", {
      label: "overlay",
      width: 300,
      height: 200,
    });
    await app.invoke("plugin:window|show", { label: "overlay" });
    const overlay = await overlayWindow();
    await waitFor(
      async () =>
        (await app.windows.info(overlay)).includes(
          `-geometry 300x200+${at.x}+${at.y}`,
        ),
      {
        what: "the overlay over main",
      },
    );
    const point = [at.x + 150, at.y + 100];
    const click = () =>
      app.display.x("xdotool", [
        "mousemove",
        ...point.map(String),
        "click",
        "1",
      ]);
    // The press goes to the window the X server finds under the pointer; a
    // changed input shape counts once the window manager has put it on the frame.
    const frames = {
      main: await app.windows.topLevel((await app.windows.find("Corvalen"))[0]),
      overlay: await app.windows.topLevel(overlay),
    };
    const pointerOver = (label) =>
      waitFor(
        async () => (await app.windows.under(...point)) === frames[label],
        {
          what: `the pointer over ${label}`,
        },
      );
    const counts = async () => {
      const main = await clicks();
      await app.switchToWindow("overlay");
      const over = await clicks();
      await app.switchToWindow("main");
      return { main, over };
    };

    await pointerOver("overlay");
    await click();
    await waitFor(async () => (await counts()).over === 1, {
      what: "the overlay's click",
    });
    assert.equal(await clicks(), 0);

    await app.invoke("plugin:window|set_ignore_cursor_events", {
      label: "overlay",
      value: true,
    });
    await pointerOver("main");
    await click();
    await waitFor(async () => (await clicks()) === 1, {
      what: "the click through to main",
    });
    assert.deepEqual(await counts(), { main: 1, over: 1 });

    await app.invoke("plugin:window|set_ignore_cursor_events", {
      label: "overlay",
      value: false,
    });
    await pointerOver("overlay");
    await click();
    await waitFor(async () => (await counts()).over === 2, {
      what: "the overlay's second click",
    });
    assert.deepEqual(await counts(), { main: 1, over: 2 });
    await app.invoke("plugin:window|hide", { label: "overlay" });
  });

  test("page zoom from main only, with a positive factor", async () => {
    await app.switchToWindow("overlay");
    const refused = await app.invokeResult("plugin:webview|set_webview_zoom", {
      label: "overlay",
      value: 2,
    });
    assert.equal(refused.reason, notAllowed("plugin:webview|set_webview_zoom"));

    await app.switchToWindow("main");
    const width = () => app.driver.execute("return window.innerWidth");
    const before = await width();
    await app.invoke("plugin:webview|set_webview_zoom", {
      label: "main",
      value: 2,
    });
    await waitFor(async () => Math.abs((await width()) - before / 2) <= 1, {
      what: "half the CSS width",
    });
    await app.invoke("plugin:webview|set_webview_zoom", {
      label: "main",
      value: 1,
    });
    await waitFor(async () => (await width()) === before, {
      what: "the width back",
    });
    const zero = await app.invokeResult("plugin:webview|set_webview_zoom", {
      label: "main",
      value: 0,
    });
    assert.equal(
      zero.reason,
      "The zoom factor must be a number greater than 0.",
    );
  });

  test("notifications and global shortcuts are not for the overlay; shortcuts not for main either", async () => {
    await app.switchToWindow("overlay");
    for (const name of [
      "plugin:notification|notify",
      "plugin:notification|request_permission",
      "plugin:dialog|open",
    ]) {
      assert.equal(
        (await app.invokeResult(name, { title: "t", body: "b" })).reason,
        notAllowed(name),
      );
    }
    for (const window of ["overlay", "main"]) {
      await app.switchToWindow(window);
      for (const name of [
        "plugin:global-shortcut|register",
        "plugin:global-shortcut|unregister_all",
        "plugin:global-shortcut|is_registered",
      ]) {
        assert.equal(
          (await app.invokeResult(name, { shortcut: "Ctrl+K" })).reason,
          notAllowed(name),
        );
      }
    }
    assert.equal(
      await app.invoke("plugin:notification|is_permission_granted", {}),
      true,
    );
    assert.equal(
      await app.invoke("plugin:notification|request_permission", {}),
      "granted",
    );
  });
});
