// Desktop notifications through the session's notification service.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { startProgram, toolsDir, waitFor } from "./lib/harness.mjs";
import { startSessionBus } from "./lib/session_bus.mjs";

const service = path.join(toolsDir, "fake-notifications");
const notify = { title: "Operation Nightfall", body: "Briefing in 5 minutes" };

describe("notifications", () => {
  let bus;
  let app;
  before(async () => {
    bus = await startSessionBus();
    app = await startProgram({ env: bus.env });
  });
  after(async () => {
    await app?.close();
    await bus?.stop();
  });

  test("a notification from main reaches the notification service", async () => {
    const running = await bus.run(service);
    await app.switchToWindow("main");
    assert.equal(await app.invoke("plugin:notification|notify", notify), null);
    await waitFor(() => running.output.length === 1, {
      what: "the notification",
    });
    assert.deepEqual(running.output, [
      `notify\tCorvalen\t${notify.title}\t${notify.body}`,
    ]);
    await running.stop();
  });

  test("without a service, or with one that stays silent, the page gets a sentence", async () => {
    await app.switchToWindow("main");
    const none = await app.invokeResult("plugin:notification|notify", notify);
    assert.equal(
      none.reason,
      "Desktop notifications are not available: no notification service is running. The notification was not shown.",
    );
    const silent = await bus.run(service, ["--silent"]);
    const started = Date.now();
    const late = await app.invokeResult("plugin:notification|notify", notify);
    assert.equal(
      late.reason,
      "The desktop notification service did not answer in time. The notification was not shown.",
    );
    assert.ok(Date.now() - started < 10000);
    assert.equal(silent.output.length, 1);
  });
});
