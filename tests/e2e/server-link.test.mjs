// Signing in to a community server through the connect form of the real
// program: the shell switches to the server's channels and the user's name,
// the session comes back after a restart, and signing out ends it on the server.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { startCommunityServer, startProgram, waitFor } from "./lib/harness.mjs";
import { ENTER, click, element, setValue, textOf, type } from "./lib/page.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-link-"));
});
after(async () => {
  await place.app?.close();
  await rm(place.dir, { recursive: true, force: true });
});

async function start() {
  await place.app?.close();
  place.app = await startProgram({ stateDir: place.dir, windowManager: true });
  await element(place.app, '[data-testid="app-root"]');
  return place.app;
}

const mode = (app) =>
  app.driver.execute(
    'return document.querySelector("[data-testid=app-root]").dataset.mode',
  );
const channelNames = (app) =>
  app.driver.execute(
    'return [...document.querySelectorAll("[data-testid=channel-list] button[data-channel-name]")].map((b) => b.dataset.channelName)',
  );

// Screenshots of the screens this test passes, when asked for (CORVALEN_SHOTS=<folder>).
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

test("the connect form signs in, the session survives a restart, sign-out revokes it", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        displayName: "Ada Lovelace",
      },
    ],
  });

  let app = await start();
  await element(app, '[data-testid="connect-form"]');
  assert.equal(await mode(app), "local");
  await shot(app, "connect-form");
  await click(app, '[data-testid="connect-invite"]');
  await setValue(app, '[data-testid="invite-text"]', "WING-42");
  await element(app, '[data-testid="invite-address"]');
  await shot(app, "invite-form");
  await click(app, '[data-testid="invite-back"]');

  await setValue(app, '[data-testid="connect-address"]', server.url);
  await setValue(app, '[data-testid="connect-username"]', "ada");
  await setValue(app, '[data-testid="connect-password"]', "wrong password");
  await click(app, '[data-testid="connect-submit"]');
  await element(app, '[data-testid="connect-error"]', {
    text: "doesn't match an account",
  });
  await shot(app, "connect-error");

  await setValue(app, '[data-testid="connect-password"]', "correct horse");
  await click(app, '[data-testid="connect-submit"]');
  await waitFor(async () => (await mode(app)) === "server", {
    what: "server mode",
  });
  await element(app, '[data-testid="connection-badge"][data-state="online"]');
  await element(app, '[data-testid="own-card"] .cv-own-name', {
    text: "Ada Lovelace",
  });
  await waitFor(async () => (await channelNames(app)).length === 2, {
    what: "the server's channels",
  });
  assert.deepEqual((await channelNames(app)).sort(), ["general", "ops"]);
  await shot(app, "server-mode");

  // The chat runs on the server now.
  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await type(
    app,
    '[data-testid="composer-input"]',
    `Wheels up at 20:00${ENTER}`,
  );
  await element(app, '[data-testid="message"]', { text: "Wheels up at 20:00" });
  const sent = (await server.received()).requests.filter(
    (r) => r.method === "message.send",
  );
  assert.equal(sent.length, 1);
  assert.equal(sent[0].params.body, "Wheels up at 20:00");
  assert.match(sent[0].params.idempotencyKey, /^message\.send#/);
  await shot(app, "server-chat");

  // The token was kept ("remember" is ticked by default): a restart resumes.
  app = await start();
  await waitFor(async () => (await mode(app)) === "server", {
    what: "server mode after restart",
  });
  await element(app, '[data-testid="own-card"] .cv-own-name', {
    text: "Ada Lovelace",
  });
  const logins = (await server.received()).http.filter(
    (h) => h.path === "/auth/login",
  );
  assert.equal(logins.length, 2, "the restart signed in without the form");
  assert.equal((await server.received()).hellos.length, 2);

  // Profile is among the sections of the member's mode or under Explore, as
  // the roles the server reports place it; with Explore open it shows either way.
  await element(app, '[data-testid="nav-explore"]');
  const exploreOpen = await app.driver.execute(
    'return document.querySelector("[data-testid=nav-explore]").getAttribute("aria-expanded")',
  );
  if (exploreOpen !== "true") await click(app, '[data-testid="nav-explore"]');
  await click(app, '[data-testid="nav-profile"]');
  await element(app, '[data-testid="connected-as"]', {
    text: "Connected as ada @ ",
  });
  await shot(app, "connected");
  await click(app, '[data-testid="sign-out"]');
  await element(app, '[data-testid="connect-form"]');
  assert.equal(await mode(app), "local");
  await waitFor(
    async () =>
      (await server.received()).http.some(
        (h) => h.path === "/auth/logout" && h.status === 200,
      ),
    { what: "the server revoking the token" },
  );
  assert.equal(
    await textOf(app, '[data-testid="connection-badge"]'),
    "Offline",
  );

  // Signed out for good: another restart stays local.
  app = await start();
  await element(app, '[data-testid="connect-form"]');
  assert.equal(await mode(app), "local");
});

test("a new state folder and the web view's storage in it are open to this user only", async (t) => {
  const parent = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-private-"));
  let app;
  // The program ends first: until then its web view still writes in the folder.
  t.after(async () => {
    await app?.close();
    await rm(parent, { recursive: true, force: true });
  });
  const stateDir = path.join(parent, "nested", "state");
  app = await startProgram({ stateDir });
  await element(app, '[data-testid="app-root"]');
  for (const dir of [stateDir, path.join(stateDir, "webview")]) {
    assert.equal((await stat(dir)).mode & 0o777, 0o700, dir);
  }
});

test("a managed name is vouched for by an invite and its fingerprint, then signed in over the pinned connection", async (t) => {
  // The RFC 8032 test-1 key, the invite for it and its fingerprint.
  const NAME = "chat.example.org";
  const INVITE = `corvalen-invite:v1:${NAME}:11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=:w67FAGKLBn`;
  const server = await startCommunityServer({
    tls: true,
    names: [NAME],
    identityKey: "rfc8032-test1",
    cleanup: (close) => t.after(close),
  });
  await server.seed({
    accounts: [
      { username: "ada", password: "correct horse", displayName: "Ada" },
    ],
  });
  const dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-managed-"));
  t.after(() => rm(dir, { recursive: true, force: true }));
  const zoneFile = path.join(dir, "zone.json");
  await writeFile(
    zoneFile,
    JSON.stringify({
      authorityPem: server.caPem,
      records: { [NAME]: `127.0.0.1:${new URL(server.url).port}` },
      suffix: "",
    }),
  );
  const app = await startProgram({
    windowManager: true,
    env: { CORVALEN_MANAGED_ZONE_FILE: zoneFile },
  });
  t.after(() => app.close());
  await element(app, '[data-testid="connect-form"]');

  await setValue(app, '[data-testid="connect-address"]', NAME);
  await setValue(app, '[data-testid="connect-username"]', "ada");
  await setValue(app, '[data-testid="connect-password"]', "correct horse");
  await click(app, '[data-testid="connect-submit"]');
  await element(app, '[data-testid="trust-prompt"]', {
    text: `signing in to ${NAME}.`,
  });
  await shot(app, "trust-prompt");
  // Signed in over managed HTTP already; the socket waits for the pin.
  assert.ok(
    (await server.received()).http.some(
      (h) => h.path === "/auth/login" && h.status === 200,
    ),
  );
  assert.equal(await server.sessionCount(), 0);

  await setValue(app, '[data-testid="trust-invite"]', INVITE);
  await click(app, '[data-testid="trust-check"]');
  await element(app, '[data-testid="trust-reviewed"]', {
    text: `is for ${NAME}`,
  });
  await setValue(
    app,
    '[data-testid="trust-fingerprint"]',
    "21fe-31df-a154-a261",
  );
  await shot(app, "trust-fingerprint");
  await click(app, '[data-testid="trust-confirm"]');

  await element(app, '[data-testid="connection-badge"][data-state="online"]');
  assert.equal(await mode(app), "server");
  await element(app, '[data-testid="own-card"] .cv-own-name', { text: "Ada" });
  const pins = await app.invoke("managed_pins");
  assert.deepEqual(
    pins.map((p) => p.name),
    [NAME],
  );
  const hellos = (await server.received()).hellos;
  assert.ok(
    hellos.some((h) => h.identityChallenge),
    "the program asked for the proof",
  );
  assert.ok(
    hellos.some((h) => typeof h.auth === "string" && !h.identityChallenge),
    "the pages said hello",
  );
});
