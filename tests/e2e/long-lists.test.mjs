// An operation's roster and the inventory table at 2 000 rows in the real
// program, with the page's own layout: only the rows near the view are
// drawn, End on the first row reaches the last one in view and announced
// with its place, and Home brings the first back. Pictures at a small and a
// large window go to <build>/screenshots/lists/ for people to look at.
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
import { click, element, goToSection, press, signIn } from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-lists-"));
});
after(async () => {
  await place.app?.close();
  await rm(place.dir, { recursive: true, force: true });
});

const END = "\uE010";
const HOME = "\uE011";
const ROWS = 2000;
const pad = (i) => String(i).padStart(4, "0");

function seed() {
  return {
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        displayName: "Ada",
        roleIds: ["role-admin"],
      },
    ],
    ops: {
      seq: 1,
      operations: [
        {
          id: "op-1",
          name: "Night Harvest",
          status: "live",
          commanderId: "acc-ada",
        },
      ],
      units: [
        {
          id: "unit-1",
          operationId: "op-1",
          name: "Alpha",
          kind: "squadron",
          leaderId: "",
        },
      ],
      // Three in Alpha, the rest unassigned.
      participations: Array.from({ length: ROWS }, (_, i) => ({
        operationId: "op-1",
        accountId: `acc-p${pad(i)}`,
        unitId: i < 3 ? "unit-1" : "",
        callsign: `Pilot ${pad(i)}`,
        rsvp: "yes",
      })),
      locations: [{ id: "loc-a", name: "Depot" }],
      items: Array.from({ length: ROWS }, (_, i) => ({
        id: `item-${i}`,
        name: `Item ${pad(i)}`,
        category: "medical",
        tracking: "fungible",
        unitLabel: "pcs",
        ownerKind: "org",
      })),
      positions: Array.from({ length: ROWS }, (_, i) => ({
        id: `pos-${i}`,
        itemId: `item-${i}`,
        locationId: "loc-a",
        quantity: 4,
        status: "available",
      })),
    },
  };
}

// The rows drawn, and the focused row's key data, place and whether it lies
// inside its scroller's view.
function state(app, rowCss, scrollerCss) {
  return app.driver.execute(
    `const rows = document.querySelectorAll(arguments[0]).length;
     const el = document.activeElement;
     const box = document.querySelector(arguments[1])?.getBoundingClientRect();
     const r = el?.getBoundingClientRect();
     return {
       rows,
       key: el?.dataset?.accountId ?? el?.dataset?.item ?? null,
       place: el?.getAttribute("aria-posinset") ?? el?.getAttribute("aria-rowindex"),
       inView: !!box && !!r && r.top >= box.top - 1 && r.bottom <= box.bottom + 1,
     };`,
    [rowCss, scrollerCss],
  );
}

async function walk(app, { name, rowCss, scrollerCss, last, first }) {
  await app.driver.execute("document.querySelector(arguments[0]).focus()", [
    rowCss,
  ]);
  await press(app, END);
  await waitFor(
    async () => {
      // The focus lands before rows drawn around it have settled.
      const now = await state(app, rowCss, scrollerCss);
      return now.key === last.key && now.inView;
    },
    { what: `${name}: the last row, in view` },
  );
  const end = await state(app, rowCss, scrollerCss);
  assert.deepEqual(
    { key: end.key, place: end.place, inView: end.inView },
    { ...last, inView: true },
    name,
  );
  assert.ok(end.rows < 200, `${name}: ${end.rows} rows drawn`);
  for (const [width, height] of [
    [800, 600],
    [1920, 1080],
  ])
    await setViewport(app, width, height).then(() =>
      screenshot(
        app,
        path.join(
          buildDir,
          "screenshots",
          "lists",
          `${name}-end-${width}x${height}.png`,
        ),
      ),
    );
  await press(app, HOME);
  await waitFor(
    async () => {
      // The focus lands before rows drawn around it have settled.
      const now = await state(app, rowCss, scrollerCss);
      return now.key === first.key && now.inView;
    },
    { what: `${name}: the first row, in view` },
  );
  const start = await state(app, rowCss, scrollerCss);
  assert.deepEqual(
    { key: start.key, place: start.place, inView: start.inView },
    { ...first, inView: true },
    name,
  );
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "lists", `${name}-start-1920x1080.png`),
  );
}

test("a roster and an inventory of 2 000 rows draw what is in view and walk to the last", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed(seed());
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await signIn(app, server.url, "ada");

  await goToSection(app, "operations");
  await click(app, '[data-testid="ops-entry"][data-operation-id="op-1"]');
  await click(app, '[data-testid="ops-tab-roster"]');
  await element(app, '[data-testid="roster-member"]', { timeout: 60000 });
  await walk(app, {
    name: "roster",
    rowCss: '[data-testid="roster-member"]',
    scrollerCss: ".cv-ops-main",
    last: { key: "acc-p1999", place: "1997" },
    first: { key: "acc-p0000", place: "1" },
  });

  await goToSection(app, "logistics");
  await click(app, '[data-testid="log-tab-inventory"]');
  await element(app, '[data-testid="log-stock-row"]', { timeout: 60000 });
  await walk(app, {
    name: "inventory",
    rowCss: '[data-testid="log-stock-row"]',
    scrollerCss: ".cv-log",
    last: { key: "Item 1999", place: "2001" },
    first: { key: "Item 0000", place: "2" },
  });
});
