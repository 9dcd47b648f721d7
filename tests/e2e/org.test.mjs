// The organisation screens of the real program against the test community
// server, through the page: knowledge documents with acknowledgement,
// training with an endorsement, an operation pack installed from pasted
// JSON, and an automation rule with its dry run and an approval.
import assert from "node:assert/strict";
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
  seriousViolations,
  setValue,
  textOf,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const OUT = path.join(buildDir, "screenshots");
const place = {};

before(async () => {
  place.server = await startCommunityServer();
  await place.server.seed({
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
    training: {
      tracks: [
        {
          id: "trk-pilot",
          name: "Pilot basics",
          description: "From first take-off to a clean landing.",
          steps: [
            {
              id: "st-solo",
              title: "Solo flight",
              kind: "event",
              description: "Ten minutes alone.",
              evidenceRequired: true,
            },
            {
              id: "st-land",
              title: "Landing",
              kind: "evaluation",
              description: "",
              evidenceRequired: false,
            },
          ],
        },
      ],
    },
  });
  place.app = await startProgram({
    windowManager: true,
    screen: "1940x1120x24",
  });
  const app = place.app;
  await element(app, '[data-testid="connect-form"]');
  await signIn(app, place.server.url, "ada");
});

after(async () => {
  await place.app?.close();
  await place.bea?.close();
  await place.server?.close();
});

// A second member, speaking to the server from their own client.
async function bea() {
  if (!place.bea) {
    place.bea = await TestClient.open(place.server.wsUrl);
    await place.bea.hello({ auth: await place.server.issueToken("bea") });
  }
  return place.bea;
}

// Opens a section from the sidebar, under "Explore" when it is not listed first.
async function openSection(app, section) {
  const listed = await app.driver.execute(
    `return !!document.querySelector('[data-testid="nav-${section}"]')`,
  );
  if (!listed) await click(app, '[data-testid="nav-explore"]');
  await click(app, `[data-testid="nav-${section}"]`);
}

async function shots(app, name) {
  for (const [width, height] of [
    [800, 600],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    await screenshot(app, path.join(OUT, `org-${name}-${width}x${height}.png`));
  }
  await setViewport(app, 1280, 900);
}

test("a briefing is written, published with acknowledgement, acknowledged and reported", async () => {
  const app = place.app;
  await setViewport(app, 1280, 900);
  await openSection(app, "knowledge");
  await element(app, '[data-testid="kb-page"]');

  await click(app, '[data-testid="kb-new"]');
  await setValue(app, '[data-testid="kb-form-title"]', "Night ops briefing");
  await choose(app, '[data-testid="kb-form-kind"]', "briefing");
  await setValue(
    app,
    '[data-testid="kb-form-summary"]',
    "What every pilot needs before tonight.",
  );
  await setValue(
    app,
    '[data-testid="kb-form-body"]',
    "# Plan\nForm up at **Port Olisar**, then jump.\n\n- Fuel full\n- Comms on `Net 2`\n\n```\nroute: A -> B\n```",
  );
  await setValue(app, '[data-testid="kb-form-tags"]', "ops, , night");
  await click(app, '[data-testid="kb-form-ack"]');
  await shots(app, "knowledge-form");
  await click(app, '[data-testid="kb-form-save"]');
  await element(app, '[data-testid="kb-title"]', {
    text: "Night ops briefing",
  });
  await element(app, '[data-testid="kb-status"]', { text: "Draft" });

  await click(app, '[data-testid="kb-move-published"]');
  await element(app, '[data-testid="kb-status"]', { text: "Published" });
  await element(app, '[data-testid="kb-owed"]', {
    text: "1 briefing needs your acknowledgement",
  });
  const [doc] = (await (await bea()).request("knowledge.list")).docs;
  assert.deepEqual(doc.tags, ["ops", "night"]);

  // The second member acknowledges; the report counts them and names who is left.
  await (await bea()).request("knowledge.ack", { id: doc.id });
  await click(app, '[data-testid="kb-ack-report"]');
  await element(app, '[data-testid="kb-report-line"]', {
    text: `1 acknowledged · 1 pending · revision ${doc.publishedRevision}`,
  });
  await click(app, '[data-testid="kb-ack-confirm"]');
  await element(app, '[data-testid="kb-ack-done"]');
  await waitFor(
    async () =>
      !(await app.driver.execute(
        `return !!document.querySelector('[data-testid="kb-owed"]')`,
      )),
    {
      what: "the owed line gone",
    },
  );
  await click(app, '[data-testid="kb-ack-report"]');
  await element(app, '[data-testid="kb-report-line"]', {
    text: "2 acknowledged · 0 pending",
  });
  assert.match(
    await textOf(app, '[data-testid="kb-body"] strong'),
    /Port Olisar/,
  );
  await shots(app, "knowledge");
  assert.deepEqual(await seriousViolations(app), []);
});

test("a member enrols in a track, marks a step with evidence and has it endorsed", async () => {
  const app = place.app;
  await openSection(app, "training");
  await element(app, '[data-testid="trn-page"]');
  await click(app, '[data-testid="trn-entry"]');
  await click(app, '[data-testid="trn-enroll"]');
  await element(app, '[data-testid="trn-enrollment"]', { text: "Enrolled" });
  await setValue(
    app,
    '[data-testid="trn-step"]:first-child [data-testid="trn-evidence"]',
    "Flight log 42",
  );
  await click(
    app,
    '[data-testid="trn-step"]:first-child [data-testid="trn-mark"]',
  );
  await element(app, '[data-testid="trn-progress"]', {
    text: "0 endorsed · 1 awaiting · 2 steps",
  });
  await element(app, '[data-testid="trn-queue-entry"]', {
    text: "Solo flight",
  });
  await click(app, '[data-testid="trn-review"]');
  await click(app, '[data-testid="trn-endorse"]');
  await element(app, '[data-testid="trn-progress"]', {
    text: "1 endorsed · 0 awaiting · 2 steps",
  });
  await element(
    app,
    '[data-testid="trn-step"]:first-child [data-testid="trn-step-status"]',
    { text: "Endorsed" },
  );
  await click(app, '[data-testid="trn-matrix-load"]');
  await shots(app, "training");
  assert.deepEqual(await seriousViolations(app), []);
});

test("analytics: the period report, a policy change and a stored snapshot in the trend", async () => {
  const app = place.app;
  await openSection(app, "analytics");
  await element(app, '[data-testid="anl-report"] [data-testid="anl-metric"]');
  await element(app, '[data-testid="anl-policy-meta"]', {
    text: "Default policy",
  });
  await setValue(app, '[data-testid="anl-min-cohort"]', "0");
  await click(app, '[data-testid="anl-retention"]');
  await element(app, '[data-testid="anl-policy-meta"]', { text: "revision 1" });
  assert.equal(
    await app.driver.execute(
      `return document.querySelector('[data-testid="anl-min-cohort"]').value`,
    ),
    "1",
  );
  await click(app, '[data-testid="anl-snapshot"]');
  await element(app, '[data-testid="anl-trend"] table');
  await shots(app, "analytics");
  assert.deepEqual(await seriousViolations(app), []);
});

test("a pack is installed from pasted JSON after its conflict is accepted", async () => {
  const app = place.app;
  await openSection(app, "packs");
  await element(app, '[data-testid="pack-page"]');
  const manifest = {
    schema: "corvalen.pack/1",
    id: "fleet-night",
    name: "Night fleet",
    version: "1.0.0",
    publisher: "Test Wing",
    contents: {
      qualifications: [{ name: "Medic", category: "support" }],
      operations: [
        {
          name: "Night run",
          units: [{ name: "Alpha" }, { name: "Bravo" }, { name: "Charlie" }],
        },
      ],
      knowledge: [{ title: "Night SOP", kind: "sop", body: "Fly low." }],
    },
  };
  await setValue(
    app,
    '[data-testid="pack-manifest"]',
    JSON.stringify(manifest, null, 2),
  );
  await element(app, '[data-testid="pack-counts"]', {
    text: "1 qualification · 1 operation · 3 unit · 1 document",
  });
  await click(app, '[data-testid="pack-preview"]');
  await element(app, '[data-testid="pack-conflict"]', {
    text: "A qualification named “Medic” already exists.",
  });
  assert.equal(
    await app.driver.execute(
      `return document.querySelector('[data-testid="pack-install-now"]').disabled`,
    ),
    true,
  );
  await click(app, '[data-testid="pack-accept"]');
  await shots(app, "packs-preview");
  await click(app, '[data-testid="pack-install-now"]');
  await element(app, '[data-testid="pack-install"]', { text: "Night fleet" });
  await element(app, '[data-testid="pack-status"]', { text: "Installed" });
  await element(app, '[data-testid="pack-install"]', { text: "6 created" });
  assert.equal(
    await app.driver.execute(
      `return document.querySelector('[data-testid="pack-manifest"]').value`,
    ),
    "",
  );
  await shots(app, "packs");
  assert.deepEqual(await seriousViolations(app), []);
});

test("an automation rule is written, dry-run, and its gated action approved", async () => {
  const app = place.app;
  await openSection(app, "automation");
  await element(app, '[data-testid="aut-page"]');
  await click(app, '[data-testid="aut-new"]');
  await setValue(app, '[data-testid="aut-name"]', "Review new documents");
  await choose(app, '[data-testid="aut-trigger"]', "knowledgePublished");
  await choose(app, '[data-testid="aut-action-kind"]', "requestApproval");
  await setValue(
    app,
    '[data-testid="aut-action-text"]',
    "Check the new document",
  );
  await element(app, '[data-testid="aut-gated"]');
  await click(app, '[data-testid="aut-dry-run"]');
  await element(app, '[data-testid="aut-dry-line"]', {
    text: "triggers scanned",
  });
  await shots(app, "automation-editor");
  await click(app, '[data-testid="aut-save"]');
  await element(app, '[data-testid="aut-rule-name"]', {
    text: "Review new documents",
  });
  await element(app, '[data-testid="aut-status"]', { text: "Enabled" });

  // A leader publishes a document from another client: the rule holds its action.
  const lead = await TestClient.open(place.server.wsUrl);
  try {
    await lead.hello({ auth: await place.server.issueToken("ada") });
    const doc = await lead.request("knowledge.set", {
      id: "",
      title: "Jump routes",
      kind: "reference",
      body: "",
    });
    await lead.request("knowledge.setStatus", {
      id: doc.id,
      status: "published",
    });
  } finally {
    lead.close();
  }
  await element(app, '[data-testid="aut-approval"]', {
    text: "Approval requested: Check the new document",
  });
  await element(app, '[data-testid="aut-pending"]', {
    text: "1 action waits for approval",
  });
  await shots(app, "automation");
  await click(app, '[data-testid="aut-approve"]');
  await waitFor(
    async () =>
      !(await app.driver.execute(
        `return !!document.querySelector('[data-testid="aut-approval"]')`,
      )),
    {
      what: "the approval gone",
    },
  );
  await click(app, '[data-testid="aut-log"]');
  await element(app, '[data-testid="aut-execution"]', { text: "Approved" });
  assert.deepEqual(await seriousViolations(app), []);
});
