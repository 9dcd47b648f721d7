// The reference catalogue, the profile's server cards and the account panel
// of the real program against the test community server, through the page:
// search and compare ships, take one from the catalogue into the hangar and
// prefer it; apply the local profile to the account and see the sync card
// settle; a change made elsewhere meanwhile asks which version to keep; a
// password change logs the other session out.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { TestClient } from "../community-server/contract/client.mjs";
import {
  buildDir,
  startCommunityServer,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import {
  click,
  element,
  seriousViolations,
  setValue,
  signIn,
  textOf,
  textsOf,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-catalog-"));
});
after(async () => {
  place.other?.close();
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

// Both window sizes, with the part the test is about scrolled into view.
async function shots(app, name, focus) {
  for (const [width, height] of [
    [800, 600],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    if (focus)
      await app.driver.execute(
        "document.querySelector(arguments[0])?.scrollIntoView({ block: 'start' })",
        [focus],
      );
    await screenshot(
      app,
      path.join(buildDir, "screenshots", `${name}-${width}x${height}.png`),
    );
  }
  await setViewport(app, 1280, 900);
}

// Clicks the option of the open listbox that shows `text`.
async function pickOption(app, text) {
  await waitFor(
    () =>
      app.driver.execute(
        `const o = [...document.querySelectorAll('[role=option]')].find((el) => el.textContent.includes(arguments[0]));
         if (o) o.click();
         return !!o;`,
        [text],
      ),
    { what: `the option ${text}` },
  );
}

const decision = (app) =>
  app.driver.execute(
    "const c = document.querySelector('[data-testid=local-sync-card]'); return c ? c.dataset.decision : null;",
  );

test("search and compare ships, take one into the hangar from the catalogue and prefer it", async () => {
  const server = (place.server = await startCommunityServer());
  await server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        displayName: "Ada",
        roleIds: ["role-admin"],
      },
    ],
  });
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await app.invoke("update_profile", {
    bio: "Mining and freight out of Area18.",
  });
  await signIn(app, server.url, "ada");

  await click(app, '[data-testid="nav-explore"]');
  await click(app, '[data-testid="nav-catalog"]');
  await element(app, '[data-testid="catalog-page"]');
  await setValue(app, '[data-testid="catalog-search"]', "drake");
  await element(app, '[data-testid="catalog-total"]', { text: "2 results" });
  for (const name of ["Cutlass Black", "Caterpillar"]) {
    await app.driver.execute(
      `[...document.querySelectorAll('[data-testid=catalog-hit]')].find((b) => b.textContent === arguments[0]).click()`,
      [name],
    );
    await element(app, '[data-testid="catalog-entity"] h3', { text: name });
    await click(app, '[data-testid="catalog-compare-add"]');
  }
  await element(app, '[data-testid="catalog-compare"]', {
    text: "Caterpillar",
  });
  const differing = await textsOf(
    app,
    '[data-testid="catalog-compare"] tr[data-differs] th',
  );
  assert.deepEqual(differing, [
    "cargoCapacityScu",
    "crewMax",
    "crewMin",
    "role",
  ]);
  await shots(app, "catalog-search");
  await click(app, '[data-testid="catalog-admin-toggle"]');
  await element(app, '[data-testid="catalog-snapshots"]', { text: "Promoted" });
  // The snapshots' maker has no account on this server, only a seeded
  // roster callsign: the rows name them by it, never by the account id.
  const snapshots = await textsOf(app, '[data-testid="catalog-snapshot"]');
  assert.ok(
    snapshots.every(
      (line) => line.includes("· Echo") && !line.includes("acc-1"),
    ),
    snapshots.join("\n"),
  );
  for (const [width, height] of [
    [1280, 800],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    await app.driver.execute(
      "document.querySelector(arguments[0])?.scrollIntoView({ block: 'start' })",
      ['[data-testid="catalog-snapshots"]'],
    );
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `catalog-snapshots-${width}x${height}.png`,
      ),
    );
  }
  await element(app, '[data-testid="catalog-provider-uex"]', {
    text: "API key configured",
  });
  await shots(app, "catalog-admin", '[data-testid="catalog-admin"]');
  assert.deepEqual(await seriousViolations(app), []);

  // A new asset type from the catalogue, then the ship as the preferred one.
  await click(app, '[data-testid="nav-profile"]');
  await element(
    app,
    '[data-testid="hangar-card"] [data-testid="hangar-asset"]',
  );
  await click(app, '[data-testid="hangar-add"]');
  await click(app, '[data-testid="hangar-new-definition"]');
  await setValue(app, '[data-testid="hangar-picker-query"]', "glad");
  await click(app, '[data-testid="hangar-picker-hit"]', {
    text: "Gladius · Aegis Dynamics",
  });
  await element(app, '[data-testid="hangar-definition-linked"]', {
    text: "ent-gladius",
  });
  await shots(app, "catalog-hangar-form", '[data-testid="hangar-form"]');
  await click(app, '[data-testid="hangar-def-create"]');
  await waitFor(
    () =>
      app.driver.execute(
        "return (document.querySelector('[data-testid=hangar-form-definition]')?.dataset.value ?? '') !== ''",
      ),
    { what: "the new asset type chosen" },
  );
  await setValue(app, '[data-testid="hangar-form-nickname"]', "Wasp");
  await click(app, '[data-testid="hangar-save"]');
  await element(app, '[data-testid="hangar-card"]', { text: "Gladius · Wasp" });
  const definition = (await server.opsSnapshot()).assetDefinitions.find(
    (d) => d.name === "Gladius",
  );
  assert.deepEqual(
    [definition.catalogEntityId, definition.class, definition.crewMin],
    ["ent-gladius", "Fighter", 1],
  );

  await click(app, '[data-testid="ops-profile-preferred-ship"]');
  await pickOption(app, "Gladius · Wasp");
  await click(app, '[data-testid="ops-profile-save"]');
  await element(app, '[data-testid="ops-profile-saved"]');
  const wasp = (await server.received()).requests.find(
    (r) => r.method === "ops.hangar.upsert",
  );
  assert.ok(wasp);
  const profileSet = (await server.received()).requests
    .filter((r) => r.method === "ops.profile.set")
    .at(-1);
  assert.ok(profileSet.params.preferredAssetId.startsWith("own-"));
  assert.ok(profileSet.params.expectedUpdatedAt);
  await shots(app, "catalog-profile", '[data-testid="ops-profile-card"]');
});

test("the local profile is applied to the account, a change elsewhere asks which to keep", async () => {
  const { app, server } = place;
  await waitFor(async () => (await decision(app)) === "unlinked", {
    what: "an unlinked plan",
  });
  await click(app, '[data-testid="local-sync-apply"]');
  await element(app, '[data-testid="local-sync-notice"]');
  await waitFor(async () => (await decision(app)) === "up_to_date", {
    what: "the card settled",
  });
  const applied = (await server.received()).requests
    .filter((r) => r.method === "ops.profile.set")
    .at(-1);
  assert.equal(applied.params.bio, "Mining and freight out of Area18.");

  // The local profile changes, and the account's profile is changed from another device.
  await app.invoke("update_profile", { bio: "Now flying escort." });
  const other = (place.other = await TestClient.open(server.wsUrl));
  await other.hello({ auth: await server.issueToken("ada") });
  await other.request("ops.profile.set", { callsign: "Ada from the laptop" });
  await click(app, '[data-testid="nav-settings"]');
  await click(app, '[data-testid="nav-profile"]');
  await waitFor(async () => (await decision(app)) === "conflict", {
    what: "the conflict choice",
  });
  assert.match(
    await textOf(app, '[data-testid="local-sync-line"]'),
    /Choose which to keep/,
  );
  await element(app, '[data-testid="local-sync-keep"]');
  await shots(app, "catalog-sync-conflict", '[data-testid="local-sync-card"]');
  await click(app, '[data-testid="local-sync-apply"]');
  await waitFor(async () => (await decision(app)) === "up_to_date", {
    what: "the conflict settled",
  });
  await element(app, '[data-testid="ops-profile-callsign"]');
  const saved = (await server.received()).requests
    .filter((r) => r.method === "ops.profile.set")
    .at(-1);
  assert.equal(saved.params.bio, "Now flying escort.");
});

test("a password change logs the other session out", async () => {
  const { app, other } = place;
  await click(app, '[data-testid="nav-settings"]');
  await click(app, '[data-testid="settings-category-account"]');
  await waitFor(
    async () =>
      (await textsOf(app, '[data-testid="account-session"]')).length === 2,
    {
      what: "two sessions",
    },
  );
  await setValue(
    app,
    '[data-testid="account-password-current"]',
    "correct horse",
  );
  await setValue(app, '[data-testid="account-password-new"]', "1234567");
  await element(app, '[data-testid="account-password-hint"]', {
    text: "at least 8",
  });
  await setValue(app, '[data-testid="account-password-new"]', "battery staple");
  await setValue(
    app,
    '[data-testid="account-password-again"]',
    "battery staple",
  );
  await shots(app, "catalog-account", '[data-testid="account-panel"]');
  await click(app, '[data-testid="account-password-change"]');
  await element(app, '[data-testid="account-notice"]', {
    text: "Password changed; 1 other session logged out.",
  });
  const { frame } = await other.next((f) => f.kind === "error");
  assert.equal(frame.payload.close, "sessionExpired");
  await waitFor(
    async () =>
      (await textsOf(app, '[data-testid="account-session"]')).length === 1,
    {
      what: "one session left",
    },
  );
  await element(app, '[data-testid="connection-badge"][data-state="online"]');
});
