// The page bridge: commands, host-service calls, events and the safe forms.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { InvokeError, useProgram, waitFor } from "./lib/harness.mjs";

describe("the page bridge", () => {
  const app = useProgram();

  // First, while the program's start is still the one to look at.
  test("the main page starts from the first frame its HTML carries, unless stored state differs", async () => {
    await app.switchToWindow("main");
    const started = () =>
      app.driver.execute(
        "return [document.documentElement.hasAttribute('data-first-frame-shown'), document.querySelectorAll('[data-first-frame]').length]",
      );
    // A fresh workspace: the drawing was shown, and the live page replaced it.
    assert.deepEqual(await started(), [true, 0]);
    // A stored server address is drawn in the form: no drawing fits, the page starts live.
    await app.driver.execute(
      "localStorage.setItem('corvalen:server-origin', 'https://elsewhere.example')",
    );
    try {
      await app.driver.execute("window.__e2eOldPage = true; location.reload()");
      await waitFor(() => app.driver.execute("return !window.__e2eOldPage"), {
        what: "the new page",
      });
      await app.waitForPage();
      assert.deepEqual(await started(), [false, 0]);
    } finally {
      await app.driver.execute(
        "localStorage.removeItem('corvalen:server-origin')",
      );
    }
  });

  test("protocol_info answers the protocol version", async () => {
    await app.switchToWindow("main");
    assert.deepEqual(await app.invoke("protocol_info", {}), {
      version: "0.1.0",
    });
    assert.deepEqual(await app.invoke("protocol_info"), { version: "0.1.0" });
    assert.deepEqual(
      await app.invoke("protocol_info", { version: "9", extra: [1] }),
      {
        version: "0.1.0",
      },
    );
  });

  test("names match exactly, or the call is rejected with the name as sent", async () => {
    for (const name of [
      "get_Profile",
      "get_profile ",
      "PROTOCOL_INFO",
      "",
      "nothing",
    ]) {
      const result = await app.invokeResult(name, {});
      assert.deepEqual(result, {
        ok: false,
        reason: `Command ${name} not found`,
      });
    }
  });

  test("host-service calls go through the permission list of the calling window", async () => {
    await app.switchToWindow("main");
    const fromMain = await app.invokeResult("plugin:window|start_dragging", {
      label: "main",
    });
    assert.equal(
      fromMain.reason,
      "Command plugin:window|start_dragging not allowed by ACL",
    );
    const unknown = await app.invokeResult("plugin:nothing|here", {});
    assert.equal(unknown.reason, "Command plugin:nothing|here not found");
    const shortcut = await app.invokeResult(
      "plugin:global-shortcut|register",
      {},
    );
    assert.equal(
      shortcut.reason,
      "Command plugin:global-shortcut|register not allowed by ACL",
    );

    await app.switchToWindow("overlay");
    const dialog = await app.invokeResult("plugin:dialog|open", {});
    assert.equal(
      dialog.reason,
      "Command plugin:dialog|open not allowed by ACL",
    );
    const show = await app.invokeResult("plugin:window|show", {
      label: "overlay",
    });
    assert.equal(show.reason, "Command plugin:window|show not allowed by ACL");
    // The overlay calls only the few program commands its page needs.
    assert.deepEqual(await app.invoke("protocol_info", {}), {
      version: "0.1.0",
    });
    for (const name of [
      "bridge_pairing_code",
      "update_settings",
      "bridge_action_result",
    ]) {
      assert.equal(
        (await app.invokeResult(name, {})).reason,
        `Command ${name} not allowed by ACL`,
      );
    }
    const other = await app.invokeResult("plugin:window|is_visible", {
      label: "main",
    });
    assert.equal(
      other.reason,
      "Command plugin:window|is_visible not allowed by ACL",
    );
  });

  test("a call that bypasses the bridge is refused", async () => {
    await app.switchToWindow("main");
    const reply = await app.driver.executeAsync(
      `const done = arguments[0];
       window.webkit.messageHandlers.corvalen
         .postMessage({ cmd: "protocol_info", args: "{}", token: "guess" })
         .then(done, (e) => done("threw " + e.message));`,
    );
    assert.equal(
      reply,
      'threw \u001e0"Command protocol_info not allowed by ACL"',
    );
  });

  test("the overlay page carries ?surface=overlay and main none", async () => {
    await app.switchToWindow("overlay");
    assert.equal(
      await app.driver.url(),
      "corvalen://localhost/overlay.html?surface=overlay",
    );
    // Its page as built: nothing of the main window's first frame or styles.
    assert.equal(
      await app.driver.execute(
        "return document.querySelectorAll('[data-first-frame], script[src=\"/first-frame.js\"]').length",
      ),
      0,
    );
    await app.switchToWindow("main");
    assert.equal(await app.driver.url(), "corvalen://localhost/index.html");
  });

  test("both windows share the pages' local storage", async () => {
    await app.switchToWindow("main");
    await app.driver.execute(
      "localStorage.setItem('corvalen.e2e.v1', 'shared')",
    );
    await app.switchToWindow("overlay");
    // Each page has its own web process; the storage reaches the other shortly.
    await waitFor(
      async () =>
        (await app.driver.execute(
          "return localStorage.getItem('corvalen.e2e.v1')",
        )) === "shared",
      { what: "the value set in main" },
    );
  });

  test("routes of the single-page application are answered with the entry page", async () => {
    await app.switchToWindow("main");
    const bodies = await app.driver.executeAsync(
      `const done = arguments[0];
       Promise.all(["/index.html", "/", "/settings", "/settings/profile?x=1"].map(
         (p) => fetch(p).then((r) => r.text()))).then(done, (e) => done(String(e)));`,
    );
    assert.ok(Array.isArray(bodies), String(bodies));
    assert.match(bodies[0], /<div id="root">/);
    for (const body of bodies) assert.equal(body, bodies[0]);
  });

  test("the windows do not navigate away from our pages", async () => {
    await app.switchToWindow("main");
    await app.driver.execute("location.href = 'https://example.org/'");
    await app.driver.execute("location.href = 'file:///etc/passwd'");
    await app.driver.execute("window.open('https://example.org/', '_blank')");
    // A navigation to our own origin after the refused ones shows they are over.
    await app.driver.execute("location.hash = 'after'");
    await waitFor(async () => (await app.driver.url()).endsWith("#after"), {
      what: "own navigation",
    });
    assert.equal(
      await app.driver.url(),
      "corvalen://localhost/index.html#after",
    );
    assert.equal((await app.driver.windowHandles()).length, 2);
  });
});

describe("the overlay's close request", () => {
  const app = useProgram();

  test("is refused and every page hears overlay://close, each time", async () => {
    await app.switchToWindow("overlay");
    await app.listen("overlay://close");
    await app.switchToWindow("main");
    await app.listen("overlay://close");
    const [overlay] = await app.windows.find("Corvalen Overlay");
    assert.ok(overlay);

    for (const count of [1, 2]) {
      await app.windows.requestClose(overlay);
      await waitFor(
        async () => (await app.events("overlay://close")).length === count,
        {
          what: `overlay://close number ${count}`,
        },
      );
      assert.deepEqual(await app.windows.find("Corvalen Overlay"), [overlay]);
    }
    assert.deepEqual(await app.events("overlay://close"), [null, null]);
    await app.switchToWindow("overlay");
    assert.deepEqual(await app.events("overlay://close"), [null, null]);
  });

  test("unsubscribing stops the events for that handler only", async () => {
    await app.switchToWindow("main");
    await app.driver.execute(
      `window.__kept = []; window.__dropped = [];
       window.__CORVALEN_IPC__.listen("overlay://close", (p) => window.__kept.push(p));
       const stop = window.__CORVALEN_IPC__.listen("overlay://close", (p) => window.__dropped.push(p));
       stop();`,
    );
    const [overlay] = await app.windows.find("Corvalen Overlay");
    await app.windows.requestClose(overlay);
    await waitFor(
      () => app.driver.execute("return window.__kept.length === 1"),
      { what: "event" },
    );
    assert.deepEqual(await app.driver.execute("return window.__dropped"), []);
  });
});

test("InvokeError carries the rejection as sent", () => {
  const error = new InvokeError("x", "text");
  assert.equal(error.reason, "text");
});
