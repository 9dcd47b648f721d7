// The operations section of the real program against the test community
// server, through the page: create an operation, publish it, join it and set
// a state; another member's change arrives live; when the server leaves a
// number out of its change stream, the page loads the whole state again and
// shows what the server holds.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { TestClient } from "../community-server/contract/client.mjs";
import { startCommunityServer, startProgram, waitFor } from "./lib/harness.mjs";
import {
  choose,
  click,
  element,
  ENTER,
  seriousViolations,
  setValue,
  signIn,
  textOf,
  textsOf,
  type,
} from "./lib/page.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-ops-"));
});
after(async () => {
  await place.app?.close();
  await place.other?.close();
  await rm(place.dir, { recursive: true, force: true });
});

// Screenshots, when asked for (CORVALEN_SHOTS=<folder>).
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

// Waits until some roster entry holds the text.
const onRoster = (app, text) =>
  waitFor(
    async () =>
      (await textsOf(app, '[data-testid="roster-member"]')).some((s) =>
        s.includes(text),
      ),
    {
      what: `a roster entry holding "${text}"`,
    },
  );

const snapshotLoads = async (server) =>
  (await server.received()).requests.filter(
    (r) => r.method === "ops.snapshot" && r.accountId === place.adaId,
  ).length;

test("an operation is planned, published, joined and followed live through the page", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        displayName: "Ada Lovelace",
        roleIds: ["role-admin"],
      },
      {
        username: "bea",
        password: "correct horse",
        displayName: "Bea Brandt",
        roleIds: ["role-member"],
      },
    ],
  });
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await element(app, '[data-testid="connect-form"]');
  // The device bridge runs, so the page's publishes are read, not turned away.
  await app.invoke("bridge_start", { port: 0 });
  await signIn(app, server.url, "ada");
  place.adaId = (await server.received()).requests.find(
    (r) => r.accountId,
  )?.accountId;

  await click(app, '[data-testid="nav-operations"]');
  await element(app, '[data-testid="ops-page"]');
  await element(app, '[data-testid="ops-entry"]', { text: "Night Harvest" });
  place.adaId = (await server.received()).requests.find(
    (r) => r.method === "ops.snapshot",
  ).accountId;

  // Create.
  await click(app, '[data-testid="ops-new"]');
  await element(app, '[data-testid="ops-create-form"]');
  await element(app, '[data-testid="ops-form-when"]');
  await shot(app, "ops-create");
  await setValue(app, '[data-testid="ops-form-name"]', "Dawn Patrol");
  await setValue(app, '[data-testid="ops-form-kind"]', "patrol");
  await setValue(app, '[data-testid="ops-form-when"]', "2026-03-02T19:30");
  await click(app, '[data-testid="ops-form-submit"]');
  await element(app, '[data-testid="ops-name"]', { text: "Dawn Patrol" });
  await element(app, '[data-testid="ops-status"]', { text: "Draft" });
  const created = (await server.opsSnapshot()).operations.find(
    (o) => o.name === "Dawn Patrol",
  );
  assert.equal(created.kind, "patrol");
  assert.equal(created.scheduledAt, new Date(2026, 2, 2, 19, 30).toISOString());

  // Publish, join, set a state.
  await click(app, '[data-testid="ops-move-published"]');
  await element(app, '[data-testid="ops-status-line"]', {
    text: "Operation is now Published.",
  });
  await element(app, '[data-testid="ops-status"]', { text: "Published" });
  await click(app, '[data-testid="ops-join"]');
  await element(app, '[data-testid="ops-leave"]');
  await choose(app, '[data-testid="ops-me-state"]', "rtb");
  await element(app, '[data-testid="roster-state"]', { text: "RTB" });
  const mine = (await server.opsSnapshot()).participations.find(
    (p) => p.operationId === created.id && p.accountId === place.adaId,
  );
  assert.equal(mine.rsvp, "yes");
  assert.equal(mine.operationalState, "rtb");
  const join = (await server.received()).requests.find(
    (r) => r.method === "ops.participation.set",
  );
  assert.equal(join.params.expectedRevision, 0);
  assert.match(
    join.params.idempotencyKey,
    /^ops\.participation\.set#[0-9a-z]+-[0-9a-z]{8}$/,
  );

  // Another member joins from their own client: it shows without a reload.
  const loadsBefore = await snapshotLoads(server);
  const bea = (place.other = await TestClient.open(server.wsUrl));
  await bea.hello({ auth: await server.issueToken("bea") });
  await bea.request("ops.participation.set", {
    operationId: created.id,
    rsvp: "yes",
    callsign: "Bravo",
  });
  await onRoster(app, "Bravo");
  assert.equal(
    await snapshotLoads(server),
    loadsBefore,
    "a change in order is applied, not reloaded",
  );
  await shot(app, "ops-roster");

  // The server leaves numbers out: the page loads again and shows the change.
  await server.fault("skipSeq", { stream: "ops", count: 3 });
  await bea.request("ops.participation.set", {
    operationId: created.id,
    callsign: "Charlie",
    expectedRevision: 1,
  });
  await onRoster(app, "Charlie");
  assert.equal(
    await snapshotLoads(server),
    loadsBefore + 1,
    "one reload for the gap",
  );
  const shownSeq = await app.driver.execute(
    'return document.querySelectorAll("[data-testid=roster-member]").length',
  );
  assert.equal(shownSeq, 2);
  // Numbering goes on from the reloaded state.
  await bea.request("ops.participation.set", {
    operationId: created.id,
    callsign: "Delta",
    expectedRevision: 2,
  });
  await onRoster(app, "Delta");
  assert.equal(await snapshotLoads(server), loadsBefore + 1);

  // A ship from the member's hangar, with a crew seat.
  await click(app, '[data-testid="ops-tab-assets"]');
  await choose(app, '[data-testid="assets-mine"]', `own-${place.adaId}-1`);
  await click(app, '[data-testid="assets-commit"]');
  await element(app, '[data-testid="event-asset"]', { text: "Cutlass Black" });
  await setValue(app, '[data-testid="asset-add-station"]', "pilot");
  await type(app, '[data-testid="asset-add-station"]', ENTER);
  await element(app, '[data-testid="event-asset"]', { text: "pilot:" });
  await shot(app, "ops-assets");

  // The comms tab, its starter rooms and the lifecycle.
  await click(app, '[data-testid="ops-tab-comms"]');
  await click(app, '[data-testid="rooms-starter"]');
  await element(app, '[data-testid="room-template"]', {
    text: "Dawn Patrol chat",
  });
  await waitFor(
    async () =>
      (await app.driver.execute(
        'return document.querySelectorAll("[data-testid=room-template]").length',
      )) === 4,
    { what: "four starter rooms" },
  );
  await element(app, '[data-testid="ops-lifecycle"]', {
    text: "Draft → Published",
  });
  await shot(app, "ops-comms");
  assert.deepEqual(await seriousViolations(app), []);

  // The rail: the dock names the operation as running now.
  await server.seed({
    loads: {
      "dock.snapshot": {
        generatedAt: new Date().toISOString(),
        opsSeq: 0,
        viewerId: place.adaId,
        lanes: ["member"],
        active: [
          {
            operationId: created.id,
            name: "Dawn Patrol",
            status: "live",
            startedAt: new Date(Date.now() - 65_000).toISOString(),
            scheduledAt: "",
            tacticalBoardId: "",
            preflightVerdict: "",
            preflightBlockers: 0,
            participating: true,
            commanding: true,
            unitName: "",
            role: "",
            assetLabel: "",
            crewStation: "",
            operationalState: "rtb",
            comms: [],
            pendingOrders: 1,
            pendingOrderText: "Hold at the jump point",
            total: 0,
            ready: 0,
            checkedInCount: 0,
            participants: 2,
            checks: [],
          },
        ],
        next: null,
        needsAction: [],
        risks: [],
        liveNow: [],
        recent: [],
        sources: [],
        degraded: [],
      },
    },
  });
  await bea.request("ops.participation.set", {
    operationId: created.id,
    role: "gunner",
    expectedRevision: 3,
  });
  await element(app, '[data-testid="rail-name"]', { text: "Dawn Patrol" });
  await element(app, '[data-testid="rail-time"]', { text: "Elapsed 00:01:" });
  await element(app, '[data-testid="rail-line"]', {
    text: "Unassigned · Returning to base",
  });
  await element(app, '[data-testid="rail-orders"]', { text: "Order" });
  await shot(app, "ops-rail");
  await click(app, '[data-testid="rail-toggle"]');
  await waitFor(
    async () => (await textsOf(app, '[data-testid="rail-line"]')).length === 0,
    { what: "a collapsed rail" },
  );

  // What the server holds now, as the page publishes it, reads on the native side.
  await app.invoke("bridge_publish_state", {
    snapshot: await server.opsSnapshot(),
    viewerId: place.adaId,
    link: "online",
  });

  // A live operation's abort asks first.
  await click(app, '[data-testid="ops-move-staging"]');
  await click(app, '[data-testid="ops-move-live"]');
  await element(app, '[data-testid="ops-status"]', { text: "Live" });
  await click(app, '[data-testid="ops-move-aborted"]');
  await element(app, '[data-testid="ops-confirm-move"]', {
    text: "Abort? This ends the operation for everyone.",
  });
  await shot(app, "ops-confirm");
  assert.equal(
    await textOf(app, '[data-testid="ops-status"]').then((s) =>
      s.includes("Live"),
    ),
    true,
  );
});
