// Where the dock's, the rail's and the calendar's buttons lead, in the real
// program against the test community server: "Open operation" on the next
// operation's card opens that operation (not the running one listed first),
// the rail's "Check in" checks the member in on the server, a mission link
// opens that mission, and the calendar's "Join" joins the clicked operation.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { startCommunityServer, startProgram, waitFor } from "./lib/harness.mjs";
import { click, element, goToSection, signIn } from "./lib/page.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-links-"));
});
after(async () => {
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

const ADA = "acc-ada";
const T = (minutes) => new Date(Date.now() + minutes * 60_000).toISOString();

const selectedOperation = (app) =>
  app.driver.execute(
    `return document.querySelector('[data-testid="ops-entry"][aria-current="true"]')?.getAttribute("data-operation-id") ?? null;`,
  );

const selectedTab = (app) =>
  app.driver.execute(
    `return document.querySelector('[data-testid^="ops-tab-"][aria-selected="true"]')?.getAttribute("data-testid") ?? null;`,
  );

async function showsOperation(app, id, what) {
  await element(app, '[data-testid="ops-entry"]');
  await waitFor(async () => (await selectedOperation(app)) === id, { what });
  assert.equal(await selectedTab(app), "ops-tab-roster");
}

test("the dock, the rail and the calendar open and act on the operation they name", async () => {
  const server = (place.server = await startCommunityServer());
  await server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        id: ADA,
        displayName: "Ada",
      },
    ],
    ops: {
      operations: [
        {
          id: "op-live",
          name: "Night Harvest",
          status: "live",
          startedAt: T(-30),
          commanderId: "",
        },
        {
          id: "op-next",
          name: "Dawn Patrol",
          status: "published",
          scheduledAt: T(24 * 60),
        },
        {
          id: "op-later",
          name: "Salvage Run",
          status: "published",
          scheduledAt: T(48 * 60),
        },
      ],
      participations: [
        {
          operationId: "op-live",
          accountId: ADA,
          rsvp: "yes",
          checkedInAt: "",
        },
        {
          operationId: "op-next",
          accountId: ADA,
          rsvp: "yes",
          checkedInAt: "",
        },
      ],
      missions: [
        {
          id: "mis-1",
          operationId: "",
          title: "Escort the Hull C",
          kind: "escort",
          status: "active",
          risk: "medium",
          teamSlots: 4,
          members: [{ accountId: ADA, role: "lead", joinedAt: T(-10) }],
        },
      ],
    },
  });
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await signIn(app, server.url, "ada");

  // The next operation's card opens that operation on its roster.
  await goToSection(app, "dock");
  const nextCard = '[data-testid="dock-card"][data-operation-id="op-next"]';
  await click(app, `${nextCard} [data-testid="dock-open-operation"]`);
  await showsOperation(app, "op-next", "the next operation selected");

  // The rail's next step checks in; the server records it.
  await element(app, '[data-testid="ops-rail"] [data-testid="rail-next"]', {
    text: "Check in",
  });
  await click(app, '[data-testid="ops-rail"] [data-testid="rail-next"]');
  await waitFor(
    async () =>
      (await server.opsSnapshot()).participations.find(
        (p) => p.operationId === "op-live" && p.accountId === ADA,
      )?.checkedInAt,
    { what: "the check-in recorded by the server" },
  );

  // A live mission on the dock opens that mission's details.
  await goToSection(app, "dock");
  const missionLink =
    '[data-testid="dock-live"] li:last-child [data-testid="dock-live-item"]';
  await element(app, missionLink, { text: "Escort the Hull C" });
  await click(app, missionLink);
  await element(app, '[data-testid="mission-drawer-title"]', {
    text: "Escort the Hull C",
  });

  // The calendar's Join joins the clicked operation and opens its roster.
  await goToSection(app, "calendar");
  await click(app, '[data-testid="cal-view-agenda"]');
  await click(app, '[data-entry-id="op:op-later"]');
  await element(app, '[data-testid="cal-staffing-name"]', {
    text: "Salvage Run",
  });
  await click(app, '[data-testid="cal-join"]');
  await showsOperation(app, "op-later", "the joined operation selected");
  const joined = (await server.opsSnapshot()).participations.find(
    (p) => p.operationId === "op-later" && p.accountId === ADA,
  );
  assert.equal(joined?.rsvp, "yes");
  await element(app, '[data-testid="ops-leave"]');
});
