// Running a mission from the board, with two program instances on one board
// against the test community server: the commander advances the phase,
// polls a ready check and locks the board for briefing; the member sees the
// phase, answers (the tally moves on both screens) and finds the board
// read-only under the lock banner; an alert raised by one shows on the
// other. Ada links an operation from the Roster tab and Bob's tab follows,
// with Bob's card on hover. Then each side-panel tab is pictured and checked
// with axe, dark and light.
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
  ENTER,
  hover,
  openTactical,
  reloadInTheme,
  seriousViolations,
  signIn,
  type,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const T = (name) => `commander.tactical.${name}`;
const TABS = [
  "objectives",
  "accountability",
  "orders",
  "wings",
  "routes",
  "roster",
];

const place = {};
before(async () => {
  place.dirs = await Promise.all(
    ["ada", "bob"].map((n) =>
      mkdtemp(path.join(tmpdir(), `corvalen-e2e-mission-${n}-`)),
    ),
  );
});
after(async () => {
  place.setup?.close();
  await Promise.all((place.apps ?? []).map((app) => app.close()));
  await place.server?.close();
  await Promise.all(
    place.dirs.map((dir) => rm(dir, { recursive: true, force: true })),
  );
});

const isDisabled = (app, css) =>
  app.driver.execute(
    "return document.querySelector(arguments[0])?.disabled === true",
    [css],
  );

test("two instances run a mission: phase, ready check, briefing lock and an alert", async () => {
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

  // The board as planned before the session: Bob assigned, a little of everything.
  const setup = (place.setup = await TestClient.open(server.wsUrl));
  await setup.hello({ auth: await server.issueToken("ada") });
  const boardId = (
    await setup.request(T("createBoard"), { name: "Night Harvest" })
  ).id;
  const b = (name, params) => setup.request(T(name), { boardId, ...params });
  await b("setAssignment", { accountId: "acc-bob", assignment: "Alpha lead" });
  const alpha = (await b("createUnit", { callsign: "Alpha", x: 200, y: 160 }))
    .op.unit.id;
  const bravo = (await b("createUnit", { callsign: "Bravo", x: 420, y: 160 }))
    .op.unit.id;
  const wolf = (await b("createWing", { name: "Wolf", color: "#22d3ee" })).op
    .wing.id;
  await b("createWing", { name: "Hawk", color: "#f87171" });
  await b("assignUnitWing", { wingId: wolf, unitId: alpha });
  const take = (
    await b("createObjective", {
      label: "Take the ridge",
      status: "pending",
      priority: 1,
    })
  ).op.objective.id;
  await b("assignObjective", {
    id: take,
    assignedUnitId: alpha,
    assignedWingId: "",
  });
  await b("createObjective", {
    label: "Hold the pass",
    status: "active",
    priority: 2,
  });
  await b("createIncident", {
    kind: "casualty",
    label: "2 injured at ridge",
    severity: "urgent",
    count: 2,
  });
  await b("createIncident", {
    kind: "resource",
    label: "O2 cylinders",
    severity: "critical",
    count: 1,
  });
  await b("createOrder", { text: "Hold fire until H-hour" });
  await b("createRoute", {
    unitId: bravo,
    kind: "movement",
    waypoints: [
      {
        id: "wp-1",
        x: 460,
        y: 240,
        status: "current",
        type: "regular",
        label: "Gate",
      },
      { id: "wp-2", x: 700, y: 320, status: "pending", type: "regular" },
    ],
  });
  const route = (await b("snapshot", {})).routes[0].id;
  await b("setRouteStatus", { id: route, status: "moving" });

  // Both start side by side; when one cannot, the other is still closed
  // after the test rather than holding the file until its time runs out.
  const started = await Promise.allSettled(
    place.dirs.map((stateDir) =>
      startProgram({ stateDir, windowManager: true }),
    ),
  );
  place.apps = started
    .filter((s) => s.status === "fulfilled")
    .map((s) => s.value);
  const failed = started.find((s) => s.status === "rejected");
  if (failed) throw failed.reason;
  const [ada, bob] = place.apps;
  for (const [app, name] of [
    [ada, "ada"],
    [bob, "bob"],
  ]) {
    await setViewport(app, 1280, 800);
    await signIn(app, server.url, name);
    await openTactical(app);
    await element(app, '[data-testid="tac-mission"]');
  }

  // Ada advances the phase; Bob sees it, and cannot change it himself.
  await element(ada, '[data-testid="tac-phase-advance"]', {
    text: "Advance ▸ Briefing",
  });
  await click(ada, '[data-testid="tac-phase-advance"]');
  await element(bob, '[data-testid="tac-phase"]', { text: "Briefing" });
  assert.equal(
    await isDisabled(bob, '[data-testid="tac-phase-advance"]'),
    true,
  );

  // A ready check over the roster (Ada, who started it, and Bob): Bob answers.
  await click(ada, '[data-testid="tac-ready-poll"]');
  await element(ada, '[data-testid="tac-ready-tally"]', {
    text: "0/2 responded",
  });
  await click(bob, '[data-testid="tac-ready-ready"]');
  await element(bob, '[data-testid="tac-ready-tally"]', {
    text: "1/2 responded",
  });
  await element(ada, '[data-testid="tac-ready-tally"]', {
    text: "1/2 responded",
  });

  // An alert raised by Ada shows on Bob's canvas.
  await click(ada, 'button[aria-label="Alert"]');
  await type(ada, 'input[aria-label="Alert…"]', `Contact at the ridge${ENTER}`);
  await element(bob, '[data-testid="tac-alert"]', {
    text: "Contact at the ridge",
  });

  // The briefing lock: Bob's board turns read-only under the banner.
  await click(ada, '[data-testid="tac-lock"]');
  await element(ada, '[data-testid="tac-lock"]', { text: "Locked" });
  await element(bob, ".cv-tac-lock", {
    text: "Briefing lock — read-only · engaged by Ada",
  });
  await element(bob, '[data-testid="tac-lock-state"]', {
    text: "Briefing lock",
  });
  await waitFor(() => isDisabled(bob, '[data-testid="tac-add-unit"]'), {
    what: "Bob's Add unit turned off",
  });

  // The operation behind the board, not linked yet: Ada links it from the
  // Roster tab, and Bob's tab shows its roster with his own card.
  const op = await setup.request("ops.operation.create", {
    name: "Harvest run",
  });
  const wing = await setup.request("ops.unit.create", {
    operationId: op.id,
    name: "Wolf wing",
    kind: "wing",
  });
  await setup.request("ops.unit.create", {
    operationId: op.id,
    name: "Wolf 1",
    kind: "fireteam",
    parentId: wing.id,
  });
  await setup.request("ops.participation.set", {
    operationId: op.id,
    accountId: "acc-bob",
    unitId: wing.id,
    callsign: "Bobcat",
    role: "Pilot",
    rsvp: "yes",
    checkedIn: true,
    ammoPct: 80,
    fuelPct: 60,
    hullPct: 100,
    location: "Ridge",
  });
  await click(ada, "#tac-tab-roster");
  await element(ada, '[data-testid="tac-roster"]', {
    text: "No operation is linked to this board.",
  });
  await click(ada, '[data-testid="tac-roster-link"]');
  await element(ada, '[data-testid="tac-roster-operation"]', {
    text: "Harvest run",
  });
  await click(bob, "#tac-tab-roster");
  await element(bob, '[data-testid="tac-roster-operation"]', {
    text: "Harvest run",
  });
  assert.equal(
    await bob.driver.execute(
      `return !!document.querySelector('[data-testid="tac-roster-unlink"]')`,
    ),
    false,
    "only the operation's manager may unlink it",
  );
  await hover(
    bob,
    '[data-testid="tac-roster-member"][data-account-id="acc-bob"]',
  );
  await element(bob, '[data-testid="tac-member-card"]', {
    text: "80% · 60% · 100%",
  });

  // Each tab, as it looks and as axe reads it, dark then light.
  for (const theme of ["dark", "light"]) {
    if (theme === "light") {
      const settings = await ada.invoke("get_settings");
      await ada.invoke("update_settings", {
        settings: { ...settings, theme, themePreset: "warm-light" },
      });
      if ((await reloadInTheme(ada, theme)) === "signed-out")
        await signIn(ada, server.url, "ada");
      await openTactical(ada);
      await element(ada, '[data-testid="tac-mission"]');
    }
    for (const tab of TABS) {
      await click(ada, `#tac-tab-${tab}`);
      await element(ada, `[data-testid="tac-${tab}"]`);
      // The roster is pictured with a member's card open over it. Focus opens
      // it as hovering does; after the reload the pointer already rests on the
      // row, so moving it there again would enter nothing.
      if (tab === "roster") {
        await ada.driver.execute(
          `document.querySelector('[data-testid="tac-roster-member"][data-account-id="acc-bob"]').focus()`,
        );
        await element(ada, '[data-testid="tac-member-card"]');
      }
      assert.deepEqual(
        await seriousViolations(ada),
        [],
        `${tab} tab, ${theme}`,
      );
      await screenshot(
        ada,
        path.join(buildDir, "screenshots", `tactical-tab-${tab}-${theme}.png`),
      );
    }
  }
  // The objective of Alpha's wing is listed under Wolf.
  await click(ada, "#tac-tab-objectives");
  await element(
    ada,
    '[data-testid="tac-objectives"] section[aria-label="Wolf"]',
    { text: "Take the ridge" },
  );
});
