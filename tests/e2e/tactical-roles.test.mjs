// Board authority in the real program against the test community server: the
// Roles tab changes a member's role, adds a grant and moves the board into
// enforcement, each reaching the server; and a unit on a route keeps its
// callsign whole beside the route's progress.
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
  choose,
  click,
  element,
  openTactical,
  reloadInTheme,
  seriousViolations,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const T = (name) => `commander.tactical.${name}`;

const place = {};
before(async () => {
  place.dir = await mkdtemp(
    path.join(tmpdir(), "corvalen-e2e-tactical-roles-"),
  );
});
after(async () => {
  place.client?.close();
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

async function useTheme(app, theme) {
  const settings = await app.invoke("get_settings");
  await app.invoke("update_settings", {
    settings: {
      ...settings,
      theme,
      themePreset: theme === "light" ? "warm-light" : "rivuzez-dark",
    },
  });
  const state = await reloadInTheme(app, theme);
  if (state === "signed-out") await signIn(app, place.server.url, "ada");
  await openTactical(app);
}

// Whether the element shows all of its text: its text's laid-out width fits
// its box (an ellipsis may cut less than the one pixel scrollWidth counts).
const whole = (app, css) =>
  app.driver.execute(
    `const el = document.querySelector(arguments[0]);
     const text = document.createRange();
     text.selectNodeContents(el);
     return text.getBoundingClientRect().width <= el.getBoundingClientRect().width + 0.01;`,
    [css],
  );

test("the Roles tab manages the board's authority, and routed units keep their callsigns", async () => {
  const server = (place.server = await startCommunityServer());
  await server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        id: "acc-ada",
        displayName: "Ada",
        roleIds: ["role-admin"],
      },
      {
        username: "bob",
        password: "correct horse",
        id: "acc-bob",
        displayName: "Bob",
      },
    ],
  });
  const client = (place.client = await TestClient.open(server.wsUrl));
  await client.hello({ auth: await server.issueToken("ada") });
  const boardId = (await client.request(T("createBoard"), { name: "Ops" })).id;
  const op = (name, params = {}) =>
    client.request(T(name), { boardId, ...params });
  const lead = (
    await op("createUnit", { callsign: "ALPHA-LEAD", x: 100, y: 100 })
  ).op.unit.id;
  await op("createUnit", { callsign: "BRAVO-TWO", x: 400, y: 100 });
  await op("createRoute", {
    unitId: lead,
    kind: "movement",
    waypoints: [
      { id: "wp-1", x: 100, y: 300, status: "current", type: "regular" },
      { id: "wp-2", x: 400, y: 300, status: "pending", type: "regular" },
    ],
  });
  await op("setRole", { accountId: "acc-bob", role: "operator" });

  const app = (place.app = await startProgram({ stateDir: place.dir }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  await openTactical(app);

  // The routed unit shows its progress beside its whole callsign.
  const routed = `[data-testid="tac-unit"][data-unit-id="${lead}"]`;
  await element(app, `${routed} .cv-tac-unit-progress`, { text: "0/2" });
  assert.equal(await whole(app, `${routed} .cv-tac-callsign`), true);

  await click(app, "#tac-tab-roles");
  const bobsRole = '[aria-label^="Role of "]:not([disabled])';
  await element(app, ".cv-tactical-rows", { text: "Bob" });
  await choose(app, bobsRole, "xo");
  const roleOf = async (id) =>
    (await op("listRoles")).find((r) => r.accountId === id)?.role;
  await waitFor(async () => (await roleOf("acc-bob")) === "xo", {
    what: "Bob's role reaching the server",
  });

  await click(app, '[data-testid="roles-add-grant"]');
  await choose(app, '.cv-tactical-form [aria-label="Account"]', "acc-bob");
  await click(app, '[data-testid="roles-apply-grant"]');
  await waitFor(async () => (await op("listGrants")).length === 1, {
    what: "the grant reaching the server",
  });
  await element(app, '[data-testid="roles-grants"]', {
    text: "grant tactical.board.view board → Bob",
  });

  // Into enforcement only on the second press; the tab then warns.
  const enforce = ".cv-tactical-stages button:nth-child(3)";
  await click(app, enforce);
  await element(app, enforce, { text: "Confirm enforce?" });
  assert.equal((await op("myAuthority")).enforcement, "observe");
  await click(app, enforce);
  await element(app, '.cv-tactical-roles [role="note"]', {
    text: "Live enforcement",
  });
  assert.equal((await op("myAuthority")).enforcement, "enforce");
  await element(app, ".cv-tactical-audit li");

  assert.deepEqual(await seriousViolations(app), []);
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-roles-dark-1280x800.png"),
  );
  await setViewport(app, 1920, 1080);
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-roles-dark-1920x1080.png"),
  );
  await useTheme(app, "light");
  await click(app, "#tac-tab-roles");
  await element(app, ".cv-tactical-audit li");
  assert.equal(await whole(app, `${routed} .cv-tac-callsign`), true);
  assert.deepEqual(await seriousViolations(app), []);
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-roles-light-1920x1080.png"),
  );
  await setViewport(app, 1280, 800);
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-roles-light-1280x800.png"),
  );
});
