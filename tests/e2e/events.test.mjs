// Events between the two pages through the host's event service.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { useProgram, waitFor } from "./lib/harness.mjs";

describe("events between the windows", () => {
  const app = useProgram();

  const emit = (args) => app.invoke("plugin:event|emit", args);

  test("an event from one page reaches both, in the order sent", async () => {
    for (const window of ["overlay", "main"]) {
      await app.switchToWindow(window);
      await app.listen("e2e://ping");
    }
    await app.switchToWindow("main");
    for (let n = 1; n <= 5; n++)
      await emit({ event: "e2e://ping", payload: { from: "main", n } });
    await app.switchToWindow("overlay");
    await emit({ event: "e2e://ping", payload: { from: "overlay", n: 6 } });
    await emit({ event: "e2e://ping" });

    const expected = [1, 2, 3, 4, 5].map((n) => ({ from: "main", n }));
    expected.push({ from: "overlay", n: 6 }, null);
    await waitFor(async () => (await app.events("e2e://ping")).length === 7, {
      what: "7 events in overlay",
    });
    assert.deepEqual(await app.events("e2e://ping"), expected);
    await app.switchToWindow("main");
    await waitFor(async () => (await app.events("e2e://ping")).length === 7, {
      what: "7 events in main",
    });
    assert.deepEqual(await app.events("e2e://ping"), expected);
  });

  test("emit_to reaches the target window only", async () => {
    for (const window of ["main", "overlay"]) {
      await app.switchToWindow(window);
      await app.listen("e2e://direct");
    }
    await app.invoke("plugin:event|emit_to", {
      target: "main",
      event: "e2e://direct",
      payload: "to main",
    });
    await app.switchToWindow("main");
    await waitFor(async () => (await app.events("e2e://direct")).length === 1, {
      what: "the event in main",
    });
    // A later event to both shows that nothing else is on its way to overlay.
    await emit({ event: "e2e://direct", payload: "to both" });
    await app.switchToWindow("overlay");
    await waitFor(async () => (await app.events("e2e://direct")).length > 0, {
      what: "the event in overlay",
    });
    assert.deepEqual(await app.events("e2e://direct"), ["to both"]);
    const nowhere = await app.invokeResult("plugin:event|emit_to", {
      target: "elsewhere",
      event: "e2e://x",
    });
    assert.equal(nowhere.reason, 'There is no window labelled "elsewhere".');
  });

  test("pages may not raise the events only native code sends", async () => {
    const names = [
      "bridge://action",
      "managed://frame",
      "managed://closed",
      "overlay://hotkey",
      "overlay://raw-input",
    ];
    for (const window of ["main", "overlay"]) {
      await app.switchToWindow(window);
      await app.listen("bridge://action");
      for (const event of names) {
        const emitted = await app.invokeResult("plugin:event|emit", {
          event,
          payload: { ticket: "forged" },
        });
        assert.equal(
          emitted.reason,
          "Command plugin:event|emit not allowed by ACL",
        );
        const sent = await app.invokeResult("plugin:event|emit_to", {
          target: "main",
          event,
          payload: null,
        });
        assert.equal(
          sent.reason,
          "Command plugin:event|emit_to not allowed by ACL",
        );
      }
    }
    // The pages' own overlay events pass.
    await emit({ event: "overlay://state", payload: { visible: true } });
    assert.deepEqual(await app.events("bridge://action"), []);
  });

  test("a page stops receiving an event once its last handler is gone", async () => {
    await app.switchToWindow("overlay");
    await app.driver.execute(
      `window.__got = [];
       const stop = window.__CORVALEN_IPC__.listen("e2e://once", (p) => window.__got.push(p));
       window.__stop = stop;`,
    );
    await app.invoke("protocol_info", {});
    await emit({ event: "e2e://once", payload: 1 });
    await waitFor(
      () => app.driver.execute("return window.__got.length === 1"),
      { what: "the first event" },
    );
    await app.driver.execute("window.__stop()");
    await emit({ event: "e2e://once", payload: 2 });
    await app.listen("e2e://after");
    await emit({ event: "e2e://after", payload: "later" });
    await waitFor(async () => (await app.events("e2e://after")).length === 1, {
      what: "the later event",
    });
    assert.deepEqual(await app.driver.execute("return window.__got"), [1]);
  });

  test("a reloaded page listens afresh", async () => {
    await app.switchToWindow("overlay");
    await app.driver.execute("location.reload()");
    await waitFor(() => app.driver.execute("return !window.__e2eEvents"), {
      what: "the new page",
    });
    await app.waitForPage();
    await app.listen("e2e://fresh");
    await app.switchToWindow("main");
    await emit({ event: "e2e://fresh", payload: "again" });
    await app.switchToWindow("overlay");
    await waitFor(async () => (await app.events("e2e://fresh")).length === 1, {
      what: "the event after reload",
    });
  });
});
