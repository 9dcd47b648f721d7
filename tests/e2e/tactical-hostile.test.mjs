// A board from a broken or hostile server in the real program: a seeded
// board whose records carry fields of the wrong kind and sizes no real board
// has, then pushed changes of the same sort. Each costs at most its field or
// its change: the shell and the board keep drawing, a zone of ten million
// sides is drawn with the most a zone has, and the next good change still
// applies.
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
import { click, element, openTactical, signIn } from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const BOARD = "b-hostile";
// As large as one frame may carry: a larger one ends the link unread.
const HUGE = "W".repeat(900_000);

const place = {};
before(async () => {
  place.dir = await mkdtemp(
    path.join(tmpdir(), "corvalen-e2e-tactical-hostile-"),
  );
});
after(async () => {
  place.client?.close();
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

// Changes the server pushes that no good server sends, one per kind of fault.
const BAD_OPS = [
  {
    type: "readyCheckStarted",
    check: { id: "rc-1", status: "running", roster: "abc" },
  },
  { type: "setPhase", toPhase: { phase: "enRoute" } },
  {
    type: "upsertUnit",
    unit: { id: "u-obj", callsign: { text: "X" }, x: 10, y: 10, revision: 5 },
  },
  {
    type: "upsertUnit",
    unit: { id: "u-huge", callsign: HUGE, x: 600, y: 400, revision: 5 },
  },
  { type: "moveNode", id: "u-alpha", x: "12", y: 40, revision: 9 },
  {
    type: "upsertWing",
    wing: { id: "w-bad", name: "W", memberIds: 5, revision: 5 },
  },
  {
    type: "upsertRoute",
    route: { id: "r-bad", unitId: "u-alpha", waypoints: "abc", revision: 5 },
  },
  {
    type: "upsertRoute",
    route: {
      id: "r-long",
      unitId: "u-alpha",
      kind: "movement",
      waypoints: Array.from({ length: 20_000 }, (_, i) => ({
        id: `wp-${i}`,
        x: i % 900,
        y: (i * 7) % 600,
      })),
      revision: 5,
    },
  },
  {
    type: "upsertZone",
    zone: {
      id: "z-many",
      label: "Many",
      shape: "polygon",
      sides: 1e7,
      x: 300,
      y: 300,
      radius: 80,
      revision: 5,
    },
  },
  { type: "countdownStarted", countdown: "soon" },
  "not an op",
];

test("a board with broken and oversized records keeps drawing, and the next good change applies", async () => {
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
    ],
  });
  await server.seedBoard({
    id: BOARD,
    name: "Hostile",
    units: [
      { id: "u-alpha", callsign: "Alpha", x: 200, y: 200 },
      { id: "u-bad", callsign: { a: 1 }, x: "far", y: 300 },
    ],
    wings: [{ id: "w-1", name: "Wolves", memberIds: 5 }],
    routes: [{ id: "r-1", unitId: "u-alpha", waypoints: "abc" }],
  });

  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  await openTactical(app);
  await element(app, '[data-testid="tac-unit"][data-callsign="Alpha"]');

  let seq = 0;
  const push = (op) =>
    server.pushEvent(null, {
      type: "tacticalEvent",
      event: { boardId: BOARD, seq: ++seq, at: new Date().toISOString(), op },
    });
  for (const op of BAD_OPS) await push(op);
  await push({
    type: "upsertUnit",
    unit: { id: "u-delta", callsign: "Delta", x: 420, y: 260, revision: 6 },
  });

  // The good change after the bad ones is drawn: the board kept applying.
  await element(app, '[data-testid="tac-unit"][data-callsign="Delta"]');
  await server.pushEvent(null, {
    type: "tacticalBroadcast",
    broadcast: {
      id: "bc-bad",
      boardId: BOARD,
      text: { a: 1 },
      byId: "acc-ada",
    },
  });
  await server.pushEvent(null, {
    type: "tacticalBroadcast",
    broadcast: {
      id: "bc-ok",
      boardId: BOARD,
      text: "Hold the ridge",
      byId: "acc-cydonia",
    },
  });
  // The broken broadcast shows as an empty one beside the good one, whose
  // sender the server has no name for reads as a short id.
  const banners = () =>
    app.driver.execute(
      `return [...document.querySelectorAll('[data-testid="tac-broadcast"]')].map((b) => b.textContent)`,
    );
  await waitFor(
    async () =>
      (await banners()).some((b) => b.includes("acc-cy Hold the ridge")),
    { what: "the good broadcast" },
  );
  const seen = await app.driver.execute(`
    const zone = document.querySelector('[data-zone-sides]');
    const huge = document.querySelector('[data-testid="tac-unit"][data-callsign^="WWW"]');
    return {
      shell: !!document.querySelector('[data-testid="nav-tactical"]'),
      boundaries: document.querySelectorAll('[data-testid^="boundary-"]').length,
      units: document.querySelectorAll('[data-testid="tac-unit"]').length,
      sides: zone ? Number(zone.getAttribute('data-zone-sides')) : null,
      corners: zone ? zone.querySelector('polygon')?.getAttribute('points').trim().split(/\\s+/).length ?? null : null,
      hugeCallsign: huge ? huge.getAttribute('data-callsign').length : null,
    };
  `);
  assert.deepEqual(seen, {
    shell: true,
    boundaries: 0,
    units: 5,
    sides: 12,
    corners: 12,
    hugeCallsign: 200,
  });

  for (const [width, height] of [
    [1280, 800],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `tactical-hostile-${width}x${height}.png`,
      ),
    );
  }

  // The server's own history of the board holds none of the pushed changes:
  // replaying it cannot arrive at the board shown, and the Activity tab says so.
  const client = (place.client = await TestClient.open(server.wsUrl));
  await client.hello({ auth: await server.issueToken("ada") });
  await client.request("commander.tactical.createObjective", {
    boardId: BOARD,
    label: "Hold the ridge",
    status: "pending",
    priority: 1,
  });
  await click(app, "#tac-tab-history");
  await element(app, '[data-testid="tac-no-replay"]', {
    text: "do not add up to the board as it is now",
  });
  for (const [width, height] of [
    [1280, 800],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `tactical-hostile-activity-${width}x${height}.png`,
      ),
    );
  }
});
