// Paired devices, game detection and bug reports through the settings page
// of the real program, against the test community server: a device pairs
// with the code the screen shows, its press reaches the server, and revoking
// it on the screen closes its connection; a registered game is found running
// and shared as the user's activity; a report with a picture of the window
// is approved and sent to the local receiver.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import {
  copyFile,
  mkdir,
  mkdtemp,
  readFile,
  rm,
  writeFile,
} from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { startCommunityServer, startProgram, waitFor } from "./lib/harness.mjs";
import {
  click,
  element,
  seriousViolations,
  setValue,
  signIn,
  textOf,
} from "./lib/page.mjs";

const WebSocket = createRequire(
  new URL("../community-server/package.json", import.meta.url),
)("ws");

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-devices-"));
  place.server = await startCommunityServer();
  await place.server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        id: "acc-1",
        displayName: "Ada Lovelace",
      },
    ],
  });
  await writeFile(
    path.join(place.dir, "report-endpoint.txt"),
    `${place.server.reportUrl}\n`,
  );
  place.app = await startProgram({ stateDir: place.dir, windowManager: true });
  const app = place.app;
  await signIn(app, place.server.url, "ada");
});
after(async () => {
  place.game?.kill("SIGKILL");
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

async function shot(app, name) {
  const folder = process.env.CORVALEN_SHOTS;
  if (!folder) return;
  await mkdir(folder, { recursive: true });
  for (const [width, height] of [
    [800, 600],
    [1920, 1080],
  ]) {
    await app.driver.command("POST", "/window/rect", { width, height });
    await new Promise((r) => setTimeout(r, 300));
    const png = await app.driver.command("GET", "/screenshot");
    await writeFile(
      path.join(folder, `${name}-${width}x${height}.png`),
      Buffer.from(png, "base64"),
    );
  }
}

async function openSettings(app, category) {
  await click(app, '[data-testid="nav-settings"]');
  await click(app, `[data-testid="settings-category-${category}"]`);
}

// A device speaking the bridge protocol: replies by id, events kept apart.
async function connectDevice(endpoint) {
  const ws = new WebSocket(endpoint);
  const replies = new Map();
  const events = [];
  let closed = false;
  ws.on("message", (data) => {
    const frame = JSON.parse(String(data));
    if (frame.kind === "event") events.push(frame);
    else replies.set(frame.id, frame.payload);
  });
  ws.on("close", () => (closed = true));
  await new Promise((resolve, reject) => {
    ws.once("open", resolve);
    ws.once("error", reject);
  });
  let next = 1;
  return {
    events,
    get closed() {
      return closed;
    },
    async call(method, params) {
      const id = String(next++);
      ws.send(
        JSON.stringify({ v: 1, kind: "req", id, payload: { method, params } }),
      );
      await waitFor(() => replies.has(id), { what: `the reply to ${method}` });
      return replies.get(id);
    },
    close: () => ws.close(),
  };
}

test("a device pairs from the screen's code, its press reaches the server, and revoking it closes it", async (t) => {
  const { app, server } = place;
  await openSettings(app, "devices");
  await click(app, '[data-testid="bridge-start"]');
  const endpoint = (await textOf(app, '[data-testid="bridge-endpoint"]')) ?? "";
  await element(app, '[data-testid="bridge-endpoint"]', {
    text: "ws://127.0.0.1:",
  });
  await click(app, '[data-testid="bridge-scope-action:order"]');
  await click(app, '[data-testid="bridge-issue-code"]');
  await element(app, '[data-testid="bridge-code"]');
  const code = (await textOf(app, '[data-testid="bridge-code"]')).trim();
  assert.match(code, /^[0-9]{6}$/);
  await shot(app, "devices-code");

  const url =
    (await textOf(app, '[data-testid="bridge-endpoint"]')) || endpoint;
  const device = await connectDevice(url);
  t.after(() => device.close());
  assert.equal(
    (await device.call("bridge.hello", { protocol: 1 })).result.protocol,
    1,
  );
  const paired = (
    await device.call("bridge.pair", {
      code,
      label: "Test Deck",
      deviceKind: "streamdeck",
    })
  ).result;
  const deviceId = paired.device.deviceId;
  await device.call("bridge.auth", { deviceId, credential: paired.credential });
  const subscribed = (await device.call("bridge.subscribe", {})).result;

  // The screen lists it once it is opened again.
  await click(app, '[data-testid="settings-category-games"]');
  await click(app, '[data-testid="settings-category-devices"]');
  await element(app, `[data-testid="bridge-device-${deviceId}"]`, {
    text: "Test Deck",
  });

  // A press of an offered action is performed on the community server.
  const state = device.events.at(-1)?.payload.delta ?? subscribed;
  const action = state.actions?.actions.find((a) => a.rpc?.method);
  assert.ok(action, "the bridge offers an action");
  const pressed = await device.call("bridge.action", {
    actionId: action.id,
    seq: state.seq,
    expectedRevision: action.expectedRevision,
    idempotencyKey: "deck-1",
  });
  assert.equal(pressed.error, undefined, JSON.stringify(pressed.error));
  assert.equal(pressed.result.outcome, "performed");
  const request = (await server.received()).requests.find(
    (r) => r.method === action.rpc.method,
  );
  assert.ok(request, `the server got ${action.rpc.method}`);
  assert.match(
    request.params.idempotencyKey,
    new RegExp(
      `^${action.id.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}@[0-9]+#bridge-[0-9a-f]{32}\\.1$`,
    ),
  );
  // The activity names the device's kind and the action, never their ids.
  await element(app, '[data-testid="bridge-activity"]', {
    text: "Stream Deck → ",
  });
  assert.ok(
    !(await textOf(app, '[data-testid="bridge-activity"]')).includes(action.id),
    "the activity shows the action's id",
  );
  await shot(app, "devices-listed");
  assert.deepEqual(await seriousViolations(app), []);

  await click(app, `[data-testid="bridge-revoke-${deviceId}"]`);
  await click(app, `[data-testid="bridge-revoke-confirm-${deviceId}"]`);
  await waitFor(() => device.closed, {
    what: "the revoked device's connection to close",
  });
  await element(app, `[data-testid="bridge-device-${deviceId}"]`, {
    text: "revoked",
  });
});

test("a registered game is detected running and shared as the user's activity", async () => {
  const { app, server } = place;
  await openSettings(app, "games");
  await setValue(app, '[data-testid="games-add-name"]', "Corv Test");
  await setValue(
    app,
    '[data-testid="games-add-exe"]',
    "C:\\Games\\corvtest.exe",
  );
  await click(app, '[data-testid="games-add"]');
  await element(app, '[data-testid="game-corv-test"]', {
    text: "corvtest.exe",
  });
  await click(app, '[data-testid="games-share"]');

  const folder = path.join(place.dir, "game");
  await mkdir(folder, { recursive: true });
  const exe = path.join(folder, "corvtest.exe");
  await copyFile("/bin/sleep", exe);
  place.game = spawn(exe, ["120"], { stdio: "ignore" });
  await click(app, '[data-testid="games-detect"]');
  await element(app, '[data-testid="games-current"]', { text: "Corv Test" });
  await element(app, '[data-testid="games-share-line"]', {
    text: "Members of this community see: Playing Corv Test.",
  });
  await waitFor(
    async () =>
      (await server.received()).requests.some(
        (r) =>
          r.method === "presence.setActivity" &&
          r.params.activity?.gameId === "corv-test",
      ),
    { what: "the activity at the server" },
  );
  const sent = (await server.received()).requests.filter(
    (r) => r.method === "presence.setActivity",
  );
  assert.deepEqual(sent.at(-1).params, {
    activity: { gameId: "corv-test", name: "Corv Test" },
  });
  await shot(app, "games");
  assert.deepEqual(await seriousViolations(app), []);
  place.game.kill("SIGKILL");
});

test("a written report with a picture of the window is approved and sent", async () => {
  const { app, server } = place;
  await server.setReport({ mode: "receipt" });
  await openSettings(app, "about");
  await setValue(app, '[data-testid="report-field-title"]', "The roster froze");
  await setValue(
    app,
    '[data-testid="report-field-whatHappened"]',
    "It stopped updating after a join.",
  );
  await click(app, '[data-testid="report-save"]');
  await waitFor(
    async () => (await textOf(app, '[data-testid="report-save"]')) !== null,
    { what: "the save" },
  );
  // The picture is of the window as the display shows it: back inside the
  // display after the screenshots' large size.
  await app.driver.command("POST", "/window/rect", {
    width: 1000,
    height: 700,
  });
  await click(app, '[data-testid="report-capture-main"]');
  await waitFor(
    async () =>
      (await app.driver.execute(
        'return !!document.querySelector("[data-testid=report-pending], [data-testid=report-error]")',
      )) === true,
    { what: "the picture or a failure" },
  );
  assert.equal(await textOf(app, '[data-testid="report-error"]'), null);
  await element(app, '[data-testid="report-picture"]');
  await shot(app, "report-picture");
  await click(app, '[data-testid="report-include"]');
  await element(app, '[data-testid="report-attachment"]');
  await click(app, '[data-testid="report-approve"]');
  await waitFor(
    () =>
      app.driver.execute(
        'return !document.querySelector("[data-testid=report-send]").disabled',
      ),
    { what: "Send enabled after the approval" },
  );
  await click(app, '[data-testid="report-send"]');
  await element(app, '[data-testid="report-status"]', {
    text: "Received as R-1. Awaiting the owner's review.",
  });
  const [posted] = (await server.received()).reports;
  assert.equal(posted.path, "/report");
  assert.equal(posted.body.report.title, "The roster froze");
  assert.ok(
    posted.body.report.attachments.some((a) => a.kind === "screenshot"),
  );
  await shot(app, "report-sent");
  assert.deepEqual(await seriousViolations(app), []);

  // Export: the save chooser gives the absolute path the report is written to,
  // outside the program's own folder (which the export refuses).
  const exported = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-exported-"));
  const target = path.join(exported, "bug.corvalen-report.json");
  const keys = (...args) => app.display.x("xdotool", args);
  await click(app, '[data-testid="report-export"]');
  const chooser = await waitFor(
    async () => (await app.windows.find("Save File"))[0],
    {
      what: "the save chooser",
    },
  );
  await waitFor(
    async () =>
      (await keys("getactivewindow").catch(() => "")).trim() === chooser,
    {
      what: "the save chooser active",
    },
  );
  await keys("key", "ctrl+a");
  await keys("type", "--delay", "20", target);
  await waitFor(
    async () => {
      if ((await app.windows.find("Save File")).length > 0)
        await keys("key", "Return");
      return (await textOf(app, '[data-testid="report-notice"]')) !== null;
    },
    { what: "the export's answer" },
  );
  const written = JSON.parse(await readFile(target, "utf8"));
  assert.equal(written.corvalenReportExport, 1);
  await rm(exported, { recursive: true, force: true });
});
