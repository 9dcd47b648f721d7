// Pictures of the dock, every operations tab and the calendar at 1280×800
// and 1920×1080, dark and light, in English and German, against a seeded
// organisation on the test community server; each screen is also checked
// with axe for serious or critical findings. The pictures are written to
// <build>/screenshots/ops/ for people to look at.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  buildDir,
  startCommunityServer,
  startProgram,
} from "./lib/harness.mjs";
import {
  click,
  element,
  goToSection,
  reloadInTheme,
  seriousViolations,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-ops-screens-"));
});
after(async () => {
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

const SIZES = [
  [1280, 800],
  [1920, 1080],
];
const LOOKS = [
  { theme: "dark", locale: "en" },
  { theme: "light", locale: "en" },
  { theme: "dark", locale: "de" },
  { theme: "light", locale: "de" },
];
const TABS = [
  "roster",
  "units",
  "assets",
  "comms",
  "orders",
  "requests",
  "preflight",
  "debrief",
];
const T = (minutes) => new Date(Date.now() + minutes * 60_000).toISOString();

function seed() {
  const names = ["Ada", "Bea", "Cyd", "Dax", "Eli", "Fen", "Gus", "Hal"];
  const accounts = names.map((n, i) => ({
    username: n.toLowerCase(),
    password: "correct horse",
    id: `acc-${n.toLowerCase()}`,
    displayName: n,
    roleIds: i === 0 ? ["role-admin"] : [],
  }));
  return {
    accounts,
    ops: {
      operations: [
        {
          id: "op-live",
          name: "Night Harvest",
          status: "live",
          startedAt: T(-45),
          commanderId: "acc-ada",
          kind: "mining",
        },
        {
          id: "op-next",
          name: "Dawn Patrol over Yela's outer belt",
          status: "published",
          scheduledAt: T(26 * 60),
        },
        {
          id: "op-later",
          name: "Salvage Run",
          status: "published",
          scheduledAt: T(50 * 60),
        },
        {
          id: "op-draft",
          name: "Convoy to Lorville",
          status: "draft",
          scheduledAt: T(72 * 60),
        },
      ],
      units: [
        {
          id: "unit-1",
          operationId: "op-live",
          name: "Alpha",
          kind: "squadron",
          leaderId: "acc-bea",
        },
        {
          id: "unit-2",
          operationId: "op-live",
          name: "Bravo",
          kind: "logistics",
          leaderId: "",
        },
      ],
      participations: names.map((n, i) => ({
        operationId: "op-live",
        accountId: `acc-${n.toLowerCase()}`,
        unitId: i < 4 ? "unit-1" : i < 6 ? "unit-2" : "",
        role: i === 1 ? "lead" : "pilot",
        callsign: `${n}-${i + 1}`,
        rsvp: "yes",
        checkedInAt: i % 2 ? T(-30) : "",
      })),
      eventAssets: [
        {
          id: "ea-1",
          operationId: "op-live",
          label: "Prospector",
          status: "active",
          crew: [
            { station: "pilot", accountId: "acc-bea" },
            { station: "turret", accountId: "" },
          ],
        },
      ],
      commsGroups: [
        {
          id: "cg-1",
          operationId: "op-live",
          name: "Alpha net",
          kind: "unit",
          unitId: "unit-1",
          channelId: "",
          memberIds: ["acc-ada", "acc-bea"],
          channelKind: "voice",
        },
      ],
      orders: [
        {
          id: "ord-1",
          operationId: "op-live",
          text: "Hold at the quantum marker until Bravo arrives",
          issuedBy: "acc-bea",
          issuedAt: T(-5),
          receipts: [
            {
              accountId: "acc-ada",
              state: "pending",
              note: "",
              updatedAt: T(-5),
            },
          ],
        },
      ],
    },
  };
}

async function look(app, { theme, locale }) {
  const settings = await app.invoke("get_settings");
  await app.invoke("update_settings", {
    settings: {
      ...settings,
      theme,
      locale,
      themePreset: theme === "light" ? "warm-light" : "rivuzez-dark",
    },
  });
  const state = await reloadInTheme(app, theme);
  if (state === "signed-out") await signIn(app, place.server.url, "ada");
}

async function shoot(app, name) {
  for (const [width, height] of SIZES) {
    await setViewport(app, width, height);
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        "ops",
        `${name}-${width}x${height}.png`,
      ),
    );
  }
  assert.deepEqual(await seriousViolations(app), [], name);
}

test("the dock, the operations tabs and the calendar in every look", async () => {
  const server = (place.server = await startCommunityServer());
  await server.seed(seed());
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await signIn(app, server.url, "ada");
  for (const l of LOOKS) {
    await look(app, l);
    const tag = `${l.theme}-${l.locale}`;
    await goToSection(app, "dock");
    await element(
      app,
      '[data-testid="dock-card"][data-operation-id="op-live"]',
    );
    await shoot(app, `dock-${tag}`);

    await goToSection(app, "operations");
    await click(app, '[data-testid="ops-entry"][data-operation-id="op-live"]');
    for (const tab of TABS) {
      await click(app, `[data-testid="ops-tab-${tab}"]`);
      await element(
        app,
        `[data-testid="ops-tab-${tab}"][aria-selected="true"]`,
      );
      await shoot(app, `operations-${tab}-${tag}`);
    }

    await goToSection(app, "calendar");
    await element(app, '[data-testid="cal-grid"]', { timeout: 60000 });
    await shoot(app, `calendar-${tag}`);
  }
});
