// Missions, orders, support requests and debriefs in the real program
// against the test community server, through the page: a member joins a
// mission and leaves it, acknowledges an order, raises a support request
// while the server refuses it for a while (it stays unconfirmed, and the
// retry creates exactly one), and exports a finished operation's debrief.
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
  click,
  element,
  goToSection,
  seriousViolations,
  signIn,
  textOf,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-missions-"));
});
after(async () => {
  await place.app?.close();
  await rm(place.dir, { recursive: true, force: true });
});

// Pictures of each screen at a small and a large window, for people to look at.
async function shot(app, name, css = null) {
  for (const [width, height] of [
    [800, 600],
    [1280, 800],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    if (css)
      await app.driver.execute(
        "document.querySelector(arguments[0])?.scrollIntoView()",
        [css],
      );
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `missions-${name}-${width}x${height}.png`,
      ),
    );
    // Nothing on the board may reach past its right edge, drawer open or not.
    const overflow = await app.driver.execute(
      `const main = document.querySelector(".cv-missions-main");
       return main ? main.scrollWidth - main.clientWidth : 0;`,
    );
    assert.ok(overflow <= 0, `${name} at ${width}×${height}: ${overflow} px`);
  }
}

const ADA = "acc-ada";
const BEA = "acc-bea";
const T = (minutes) => new Date(Date.now() + minutes * 60_000).toISOString();

function seed() {
  return {
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        id: ADA,
        displayName: "Ada Lovelace",
        roleIds: ["role-admin"],
      },
      {
        username: "bea",
        password: "correct horse",
        id: BEA,
        displayName: "Bea Brandt",
        roleIds: ["role-member"],
      },
    ],
    ops: {
      seq: 1,
      operations: [
        {
          id: "op-live",
          name: "Night Harvest",
          status: "live",
          startedAt: T(-30),
          commanderId: BEA,
        },
        {
          id: "op-done",
          name: "Dawn Patrol",
          status: "completed",
          scheduledAt: T(-300),
          startedAt: T(-240),
          completedAt: T(-120),
          commanderId: ADA,
        },
      ],
      units: [{ id: "unit-1", operationId: "op-live", leaderId: BEA }],
      participations: [
        {
          operationId: "op-live",
          accountId: ADA,
          unitId: "unit-1",
          joinedAt: T(-60),
        },
        {
          operationId: "op-done",
          accountId: ADA,
          unitId: "",
          joinedAt: T(-280),
          checkedInAt: T(-245),
        },
        {
          operationId: "op-done",
          accountId: BEA,
          unitId: "",
          joinedAt: T(-270),
        },
      ],
      orders: [
        {
          id: "ord-1",
          operationId: "op-live",
          text: "Hold at WP-2 until Bravo arrives",
          issuedBy: BEA,
          issuedAt: T(-5),
          receipts: [
            { accountId: ADA, state: "pending", note: "", updatedAt: T(-5) },
          ],
        },
        {
          id: "ord-2",
          operationId: "op-done",
          text: "Form up at Yela",
          issuedBy: ADA,
          issuedAt: T(-200),
          receipts: [],
        },
      ],
      missions: [
        {
          id: "mis-1",
          operationId: "",
          title: "Clear the Daymar outpost",
          kind: "bounty",
          risk: "high",
          reward: "22,500 aUEC",
          leaderId: BEA,
          createdBy: BEA,
          teamSlots: 4,
          expiresAt: T(180),
          members: [{ accountId: BEA, role: "lead", joinedAt: T(-10) }],
        },
        {
          id: "mis-2",
          operationId: "op-live",
          title: "Escort the Hull C",
          kind: "escort",
          status: "active",
          progress: 40,
          risk: "medium",
          leaderId: BEA,
          createdBy: BEA,
          teamSlots: 0,
          members: [{ accountId: BEA, role: "lead", joinedAt: T(-10) }],
        },
      ],
      requests: [],
      commsGroups: [],
      eventAssets: [],
      lifecycle: [],
      roomTemplates: [],
    },
    actions: [],
  };
}

test("a mission joined and left, an order acknowledged, a request sent through an outage and a debrief exported", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed(seed());
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await signIn(app, server.url, "ada");

  // The board: join the open mission, then leave it again.
  await goToSection(app, "missions");
  await element(app, '[data-testid="missions-board"]');
  await click(app, '[data-testid="missions-tab-available"]');
  const row = '[data-testid="mission-row"][data-mission-id="mis-1"]';
  await element(app, row, { text: "Clear the Daymar outpost" });
  await element(app, `${row} [data-testid="mission-team-count"]`, {
    text: "1/4",
  });
  await click(app, `${row} [data-testid="mission-join"]`);
  await element(app, `${row} [data-testid="mission-leave"]`);
  await element(app, `${row} [data-testid="mission-team-count"]`, {
    text: "2/4",
  });
  const joined = (await server.opsSnapshot()).missions.find(
    (m) => m.id === "mis-1",
  );
  assert.deepEqual(
    joined.members.map((m) => m.accountId),
    [BEA, ADA],
  );
  await shot(app, "board");
  await click(app, '[data-testid="missions-new"]');
  await element(app, '[data-testid="mission-form"]');
  await shot(app, "form");
  await click(app, '[data-testid="mission-form-cancel"]');
  await click(app, `${row} [data-testid="mission-details"]`);
  await element(app, '[data-testid="mission-drawer-title"]', {
    text: "Clear the Daymar outpost",
  });
  await shot(app, "drawer");
  await click(app, '[data-testid="mission-drawer-leave"]');
  await element(app, `${row} [data-testid="mission-join"]`);
  const left = (await server.opsSnapshot()).missions.find(
    (m) => m.id === "mis-1",
  );
  assert.deepEqual(
    left.members.map((m) => m.accountId),
    [BEA],
  );
  assert.deepEqual(await seriousViolations(app), []);

  // Mission Control shows the placeholder modules until the hub is live.
  await goToSection(app, "mission");
  await element(app, '[data-testid="control-module"][data-module="vault"]');
  await shot(app, "control");

  // Orders: the one waiting for Ada is acknowledged.
  await goToSection(app, "operations");
  await click(app, '[data-testid="ops-entry"][data-operation-id="op-live"]');
  await click(app, '[data-testid="ops-tab-orders"]');
  await element(app, '[data-testid="order-mine"]', { text: "Hold at WP-2" });
  await click(app, '[data-testid="order-ack"]');
  await waitFor(
    async () =>
      !(await app.driver.execute(
        'return !!document.querySelector("[data-testid=order-mine]")',
      )),
    {
      what: "the order no longer waiting",
    },
  );
  const order = (await server.opsSnapshot()).orders.find(
    (o) => o.id === "ord-1",
  );
  assert.equal(
    order.receipts.find((r) => r.accountId === ADA).state,
    "acknowledged",
  );
  await element(app, '[data-testid="order-counts"]', {
    text: "1 acknowledged",
  });
  await shot(app, "orders", '[data-testid="ops-orders"]');

  // Requests: refused for now, unconfirmed, then confirmed once.
  await click(app, '[data-testid="ops-tab-requests"]');
  await server.fault("deny", {
    method: "ops.request.create",
    code: 503,
    message: "service unavailable",
  });
  await click(app, '[data-testid="request-quick-repair"]');
  await element(app, '[data-request-unconfirmed="repair"]', {
    text: "was sent but not confirmed",
  });
  assert.equal(
    await app.driver.execute(
      'return !!document.querySelector("[data-testid=requests-error]")',
    ),
    false,
  );
  await shot(app, "unconfirmed", "[data-request-unconfirmed]");
  await server.clearFaults();
  await click(app, '[data-testid="request-retry"]');
  await element(app, '[data-testid="request-row"]', { text: "Repair" });
  await waitFor(
    async () =>
      !(await app.driver.execute(
        'return !!document.querySelector("[data-request-unconfirmed]")',
      )),
    {
      what: "the unconfirmed request gone",
    },
  );
  const raised = (await server.opsSnapshot()).requests.filter(
    (r) => r.kind === "repair" && r.requesterId === ADA,
  );
  assert.equal(raised.length, 1);
  const keys = (await server.received()).requests
    .filter((r) => r.method === "ops.request.create")
    .map((r) => r.params.idempotencyKey);
  assert.equal(keys.length, 2);
  assert.equal(keys[1], keys[0]);
  await shot(app, "requests", '[data-testid="ops-requests"]');

  // The finished operation's debrief and its Markdown.
  await click(app, '[data-testid="ops-entry"][data-operation-id="op-done"]');
  await click(app, '[data-testid="ops-tab-debrief"]');
  await element(app, '[data-testid="debrief-entry"][data-entry-kind="order"]', {
    text: "Order issued: Form up at Yela",
  });
  await click(app, '[data-testid="debrief-preview"]');
  await element(app, '[data-testid="debrief-markdown"]');
  const markdown = await app.driver.execute(
    'return document.querySelector("[data-testid=debrief-markdown]").value',
  );
  assert.match(
    markdown,
    /^# Dawn Patrol — debrief \(org\)\n\nStatus: completed · /,
  );
  assert.match(markdown, /\n## Timeline\n/);
  assert.match(markdown, /- .* · Order issued: Form up at Yela \[observed\]/);
  assert.match(
    markdown,
    /- .* · Bea Brandt joined \(Bea Brandt\) \[observed\]/,
  );
  assert.doesNotMatch(markdown, /\{name\}/);
  assert.match(markdown, /\n_content hash [0-9a-f]{12}_$/);
  assert.match(
    await textOf(app, '[data-testid="debrief-summary"]'),
    /Planned vs actual/,
  );
  await shot(app, "debrief", '[data-testid="debrief-markdown"]');
  assert.deepEqual(await seriousViolations(app), []);
});
