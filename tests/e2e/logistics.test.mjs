// The logistics section of the real program against the test community
// server, through the page: add an item and count it, request it, approve
// part of it, reserve it for the request, and carry it by transfer through
// every stage to a verified delivery.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { startCommunityServer, startProgram, waitFor } from "./lib/harness.mjs";
import {
  choose,
  click,
  element,
  seriousViolations,
  setValue,
  signIn,
  textOf,
} from "./lib/page.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-log-"));
});
after(async () => {
  await place.app?.close();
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

async function openSection(app, section) {
  const has = await app.driver.execute(
    `return !!document.querySelector('[data-testid="nav-${section}"]');`,
  );
  if (!has) await click(app, '[data-testid="nav-explore"]');
  await click(app, `[data-testid="nav-${section}"]`);
}

test("an item is counted, requested, approved in part, reserved and delivered by transfer", async (t) => {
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
    ],
    ops: {
      seq: 1,
      operations: [{ id: "op-1", name: "Night Harvest" }],
      locations: [
        { id: "loc-a", name: "Depot" },
        { id: "loc-b", name: "Outpost" },
      ],
    },
  });
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await element(app, '[data-testid="connect-form"]');
  await signIn(app, server.url, "ada");
  await openSection(app, "logistics");
  await element(app, '[data-testid="log-overview"]');
  await shot(app, "logistics-overview-empty");

  // An item, then its first count.
  await click(app, '[data-testid="log-tab-inventory"]');
  await click(app, '[data-testid="log-add-item"]');
  await setValue(app, '[data-testid="log-item-name"]', "Med pen");
  await setValue(app, '[data-testid="log-item-category"]', "medical");
  await shot(app, "logistics-item-form");
  await click(app, '[data-testid="log-item-save"]');
  await element(app, '[data-testid="log-stockless"][data-item="Med pen"]');
  await click(app, '[data-testid="log-stockless"] [data-testid="log-count"]');
  await setValue(app, '[data-testid="log-count-quantity"]', "10");
  await click(app, '[data-testid="log-count-submit"]');
  await element(
    app,
    '[data-testid="log-stock-row"] [data-testid="log-stock-available"]',
    { text: "10" },
  );
  await shot(app, "logistics-inventory");

  // A request for six, approved for four.
  await click(app, '[data-testid="log-tab-requests"]');
  await click(app, '[data-testid="log-request-new"]');
  const item = (await server.opsSnapshot()).items.find(
    (i) => i.name === "Med pen",
  );
  await choose(app, '[data-testid="log-request-item"]', item.id);
  await setValue(app, '[data-testid="log-request-quantity"]', "6");
  await click(app, '[data-testid="log-request-submit"]');
  await element(
    app,
    '[data-testid="log-request-group"][data-status="submitted"]',
  );
  await click(app, '[data-testid="log-tab-approvals"]');
  await element(app, '[data-testid="log-approval-available"]', { text: "10" });
  await shot(app, "logistics-approvals");
  await click(app, '[data-testid="log-decide"]');
  await setValue(app, '[data-testid="log-decision-quantity"]', "4");
  await click(app, '[data-testid="log-decision-submit"]');
  await element(app, '[data-testid="log-approvals"]');
  const decided = (await server.opsSnapshot()).logRequests.find(
    (r) => r.itemId === item.id,
  );
  assert.deepEqual(
    [decided.status, decided.approvedQuantity],
    ["partially_approved", 4],
  );

  // Reserved for the request, at the depot, bound for the outpost.
  await click(app, '[data-testid="log-tab-inventory"]');
  await click(app, '[data-testid="log-stock-row"] [data-testid="log-reserve"]');
  await choose(app, '[data-testid="log-reserve-request"]', decided.id);
  await setValue(app, '[data-testid="log-reserve-quantity"]', "4");
  await click(app, '[data-testid="log-reserve-submit"]');
  await element(
    app,
    '[data-testid="log-stock-row"] [data-testid="log-stock-available"]',
    { text: "6" },
  );

  // Carried to the outpost through every stage, then verified.
  await click(app, '[data-testid="log-tab-transfers"]');
  await click(app, '[data-testid="log-transfer-new"]');
  await choose(app, '[data-testid="log-transfer-destination"]', "loc-b");
  await click(app, '[data-testid="log-transfer-pick"]');
  await shot(app, "logistics-transfer-form");
  await click(app, '[data-testid="log-transfer-create"]');
  await element(app, '[data-testid="log-transfer"][data-status="draft"]');
  for (const next of [
    "assigned",
    "ready",
    "loading",
    "loaded",
    "in_transit",
    "arrived",
    "unloading",
    "verification",
  ]) {
    await click(app, '[data-testid="log-transfer-advance"]');
    await element(app, `[data-testid="log-transfer"][data-status="${next}"]`);
  }
  await shot(app, "logistics-transfers");
  await click(app, '[data-testid="log-transfer-verify"]');
  assert.equal(
    await app.driver.execute(
      `return document.querySelector('[data-testid="log-verify-quantity"]').value;`,
    ),
    "4",
  );
  await click(app, '[data-testid="log-verify-submit"]');
  await element(app, '[data-testid="log-transfers"]', {
    text: "No transfers under way.",
  });
  const arrived = (await server.opsSnapshot()).positions.find(
    (p) => p.itemId === item.id && p.locationId === "loc-b",
  );
  assert.equal(arrived.quantity, 4);

  await click(app, '[data-testid="log-tab-history"]');
  await element(app, '[data-testid="log-history-transfers"]', {
    text: "completed",
  });
  await click(app, '[data-testid="log-tab-overview"]');
  await waitFor(
    async () =>
      (await textOf(app, '[data-testid="log-activity"]')).includes(
        "Transferred in",
      ),
    {
      what: "the delivery in the stock activity",
    },
  );
  await shot(app, "logistics-overview");
  assert.deepEqual(await seriousViolations(app), []);
});
