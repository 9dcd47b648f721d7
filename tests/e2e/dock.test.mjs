// The dock, setup and readiness screens of the real program against the test
// community server, through the page: the dock names the running operation's
// next step and follows the member's check-in live; setup previews and
// applies an organisation type; the readiness tab records an override with
// its reason, and the crew suggestion seats a member at an open station.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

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
  rectOf,
  seriousViolations,
  setValue,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-dock-"));
});
after(async () => {
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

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

const attribute = (app, css, name) =>
  app.driver.execute(
    "const el = document.querySelector(arguments[0]); return el ? el.getAttribute(arguments[1]) : null;",
    [css, name],
  );

test("the dock, setup and readiness through the page", async () => {
  const server = (place.server = await startCommunityServer());
  const startedAt = new Date(Date.now() - 3_600_000).toISOString();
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
        username: "bea",
        password: "correct horse",
        id: "acc-bea",
        displayName: "Bea",
      },
    ],
    ops: {
      operations: [
        {
          id: "op-1",
          name: "Night Harvest",
          status: "live",
          startedAt,
          commanderId: "acc-ada",
        },
      ],
      units: [{ id: "unit-1", name: "Alpha", leaderId: "" }],
      participations: [
        {
          accountId: "acc-ada",
          unitId: "unit-1",
          role: "pilot",
          callsign: "Echo",
          rsvp: "yes",
          checkedInAt: "",
        },
        {
          accountId: "acc-bea",
          unitId: "",
          role: "",
          callsign: "Viper",
          rsvp: "yes",
          checkedInAt: "",
        },
      ],
      eventAssets: [
        {
          id: "ea-1",
          label: "Cutlass Black",
          crew: [
            { station: "pilot", accountId: "acc-ada" },
            { station: "gunner", accountId: "" },
          ],
        },
      ],
      qualifications: [{}],
    },
  });
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await signIn(app, server.url, "ada");

  // The dock: the running operation's card and its next step.
  await click(app, '[data-testid="nav-dock"]');
  const card = '[data-testid="dock-card"][data-operation-id="op-1"]';
  await element(app, `${card} [data-testid="dock-card-name"]`, {
    text: "Night Harvest",
  });
  await element(app, `${card} [data-testid="dock-next-step"]`, {
    text: "Check in",
  });
  await element(app, `${card} [data-testid="dock-card-time"]`, {
    text: "LIVE 01:0",
  });
  await element(app, '[data-testid="dock-needs-action"]', {
    text: "Your next step is on the operation card above.",
  });
  await shots(app, "dock-home");
  // An admin's sidebar leaves the channels in a 1280×800 window's upper half.
  await setViewport(app, 1280, 800);
  // The sidebar settles once the member's role and the running operation
  // have arrived; its final layout is what is asked for.
  let top;
  await waitFor(
    async () => {
      top = (await rectOf(app, '[data-testid="channel-list"]')).top;
      return top < 400;
    },
    { what: "the channels in the upper half" },
  ).catch((error) => {
    error.message += ` (channels start at ${top})`;
    throw error;
  });
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "dock-admin-sidebar-1280x800.png"),
  );
  assert.deepEqual(await seriousViolations(app), []);

  // Acting on it: the server's change comes back as an event and the dock follows.
  await click(app, `${card} [data-testid="dock-next-step"]`);
  await waitFor(
    async () =>
      (await attribute(app, `${card} [data-check="checkin"]`, "data-done")) ===
      "true",
    {
      what: "the check-in ticked on the card",
    },
  );
  const ada = (await server.opsSnapshot()).participations.find(
    (p) => p.accountId === "acc-ada",
  );
  assert.ok(ada.checkedInAt);

  // System status, from the sidebar's other sections.
  await click(app, '[data-testid="nav-explore"]');
  await click(app, '[data-testid="nav-status"]');
  await element(
    app,
    '[data-testid="status-component"][data-component="vault"]',
    { text: "Unknown" },
  );
  await shots(app, "dock-status");

  // Setup: preview an organisation type, then apply it. Setup sits under Explore for
  // an admin, and the small window of the screenshots folded the sidebar (and Explore) away.
  if (
    (await attribute(app, '[data-testid="nav-explore"]', "aria-expanded")) !==
    "true"
  )
    await click(app, '[data-testid="nav-explore"]');
  await click(app, '[data-testid="nav-onboarding"]');
  await element(app, '[data-testid="setup-org"]');
  await click(app, '[data-testid="setup-archetype-mining"]');
  assert.notEqual(
    await attribute(app, '[data-testid="setup-apply"]', "disabled"),
    null,
  );
  await click(app, '[data-testid="setup-preview"]');
  await element(app, '[data-testid="setup-preview-body"]', {
    text: "Applying Mining Corporation creates",
  });
  await shots(app, "dock-setup", '[data-testid="setup-org"]');
  assert.deepEqual(await seriousViolations(app), []);
  await click(app, '[data-testid="setup-apply"]');
  await element(
    app,
    '[data-testid="setup-step"][data-step="archetype"][data-status="done"]',
  );
  await element(
    app,
    '[data-testid="setup-step"][data-step="structure"][data-status="done"]',
  );

  // Readiness: the operation's findings, an override with its reason.
  await click(app, '[data-testid="nav-operations"]');
  await click(app, '[data-testid="ops-entry"][data-operation-id="op-1"]');
  await click(app, '[data-testid="ops-tab-preflight"]');
  const leaders =
    '[data-testid="pfl-finding"][data-finding="leaders:none:unit-1"]';
  await element(app, leaders, { text: "Alpha has no leader" });
  await click(app, `${leaders} [data-testid="pfl-override"]`);
  await setValue(
    app,
    `${leaders} [data-testid="pfl-override-reason"]`,
    "Ada leads Alpha herself tonight",
  );
  await click(app, `${leaders} [data-testid="pfl-override-confirm"]`);
  await element(
    app,
    `${leaders}[data-overridden="true"] [data-testid="pfl-override-active"]`,
    {
      text: "Ada leads Alpha herself tonight",
    },
  );
  await shots(app, "dock-readiness", '[data-testid="pfl-summary"]');
  assert.deepEqual(await seriousViolations(app), []);

  // The crew suggestion seats a member at the open gunner station.
  const open =
    '[data-testid="pfl-finding"][data-finding="stations:open:ea-1:gunner"]';
  await element(app, open);
  await click(app, '[data-testid="mat-target-station"]');
  await choose(app, '[data-testid="mat-station"]', "gunner");
  await click(app, '[data-testid="mat-suggest"]');
  const bea = '[data-testid="mat-candidate"][data-candidate="acc-bea"]';
  await click(app, `${bea} [data-testid="mat-why"]`);
  await element(app, `${bea} [data-factor="availability"]`, { text: "?" });
  await shots(app, "dock-matcher", '[data-testid="pfl-matcher"]');
  await click(app, `${bea} [data-testid="mat-assign"]`);
  await click(app, '[data-testid="mat-confirm"] .cv-button-primary');
  await waitFor(
    async () =>
      !(await app.driver.execute(`return !!document.querySelector('${open}')`)),
    {
      what: "the open gunner station resolved",
    },
  );
  const seated = (await server.opsSnapshot()).eventAssets.find(
    (a) => a.id === "ea-1",
  ).crew;
  assert.deepEqual(
    seated.find((c) => c.station === "gunner").accountId,
    "acc-bea",
  );
});
