// The board's squad radar in the real program against the test community
// server: the viewer shares a position by hand, a second member reports from
// a plain socket five times a second, and both the radar and a follow token
// on the board move with that member. Access withdrawn by the server stops
// the feed with the server's text, and nothing of the viewer's calibration
// ever reaches the server.
import assert from "node:assert/strict";
import { rm } from "node:fs/promises";
import path from "node:path";
import { after, test } from "node:test";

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
  reloadInTheme,
  seriousViolations,
  setValue,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const OP = "op-1";
const BOARD = "board-1";
const FRAME = "planetary:stanton.crusader.daymar";
const place = {};
after(async () => {
  clearInterval(place.reporting);
  place.member?.close();
  place.lead?.close();
  const dir = place.app?.stateDir;
  await place.app?.close();
  await place.server?.close();
  if (dir) await rm(dir, { recursive: true, force: true });
});

const attr = (app, css, name) =>
  app.driver.execute(
    "return document.querySelector(arguments[0])?.getAttribute(arguments[1]) ?? null",
    [css, name],
  );
const text = (app, css) =>
  app.driver.execute(
    "return document.querySelector(arguments[0])?.textContent ?? null",
    [css],
  );

// A value read from the page that must change while the member moves.
async function moves(app, read, what) {
  const first = await read();
  await waitFor(
    async () => {
      const now = await read();
      return now !== null && now !== first;
    },
    { what },
  );
}

async function openRadar(app) {
  const listed = await app.driver.execute(
    `return !!document.querySelector('[data-testid="nav-tactical"]')`,
  );
  if (!listed) await click(app, '[data-testid="nav-explore"]');
  await click(app, '[data-testid="nav-tactical"]');
  await element(app, '[data-testid="tac-unit"][data-callsign="Alpha"]');
  await click(app, "#tac-tab-radar");
  await element(app, '[data-testid="radar-tab"]');
}

test("a member's reports move the radar and a follow token; withdrawn access stops the feed", async () => {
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
        username: "bo",
        password: "battery staple",
        id: "acc-bo",
        displayName: "Bo",
      },
    ],
    ops: {
      operations: [
        {
          id: OP,
          name: "Night Harvest",
          status: "live",
          startedAt: new Date(Date.now() - 600_000).toISOString(),
          tacticalBoardId: BOARD,
        },
      ],
      units: [{ id: "unit-1", operationId: OP, name: "Wolves" }],
      participations: [
        { operationId: OP, accountId: "acc-ada", callsign: "Lead" },
        {
          operationId: OP,
          accountId: "acc-bo",
          callsign: "Rook",
          unitId: "unit-1",
        },
      ],
    },
  });
  await server.seedBoard({
    id: BOARD,
    name: "Harvest",
    units: [{ id: "u-alpha", callsign: "Alpha", x: 200, y: 200 }],
  });

  const app = (place.app = await startProgram({ windowManager: true }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  await openRadar(app);

  // Consent: the texts are on show before anything is shared.
  await element(app, '[data-testid="radar-consent"]', {
    text: "Nothing is read from the game.",
  });
  await element(app, '[data-testid="radar-status"]', { text: "Not sharing" });
  await click(app, '[data-testid="radar-share-start"]');
  await element(app, '[data-testid="radar-status"]', { text: "Sharing" });

  // The viewer's own position, by hand, on Daymar.
  await choose(app, '[data-testid="radar-frame"]', FRAME);
  await setValue(app, 'input[aria-label="x m"]', "1000");
  await setValue(app, 'input[aria-label="y m"]', "2000");
  await click(app, '[data-testid="radar-manual-report"]:not([disabled])');
  await waitFor(
    async () =>
      (await server.received()).requests.some(
        (r) =>
          r.method === "position.report" && r.params?.observation?.x === 1000,
      ),
    { what: "the viewer's own report at the server" },
  );

  // The member shares and reports five times a second, walking north-east.
  const member = (place.member = await TestClient.open(server.wsUrl));
  await member.hello({ auth: await server.issueToken("bo") });
  await member.request("position.share.set", {
    operationId: OP,
    enabled: true,
  });
  let step = 0;
  const report = () => {
    step += 1;
    member
      .request("position.report", {
        operationId: OP,
        observation: {
          frameId: FRAME,
          x: 1200 + step * 4,
          y: 2100 + step * 3,
          z: 30,
          headingDeg: 45,
          source: "manual",
        },
      })
      .catch(() => {});
  };
  report();
  place.reporting = setInterval(report, 200);

  await element(app, '[data-testid="radar-row-acc-bo"]', { text: "Rook" });
  await moves(
    app,
    () => text(app, '[data-testid="radar-distance-acc-bo"]'),
    "the member's distance on the radar list",
  );

  // The scope draws the member and moves the marker with them.
  await click(app, '[data-testid="radar-view-scope"]');
  await element(app, '[data-testid="radar-contact-acc-bo"]');
  await moves(
    app,
    () => attr(app, '[data-testid="radar-contact-acc-bo"]', "transform"),
    "the member's marker on the scope",
  );

  // Calibrate on the viewer (100 m per unit at the board's origin), then
  // Alpha follows the member.
  await choose(app, '[data-testid="follow-origin"]', "acc-ada");
  await click(app, '[data-testid="follow-cal-apply"]');
  await element(app, '[data-testid="follow-calibration"]', {
    text: "local calibration · 100 m/u · north-up",
  });
  await choose(app, '[data-testid="follow-squad"]', "u-alpha");
  await choose(app, '[data-testid="follow-member"]', "acc-bo");
  await click(app, '[data-testid="follow-start"]');
  const token = '[data-testid="follow-token"][data-follow-unit="u-alpha"]';
  await element(app, token);
  assert.equal(await attr(app, token, "data-follow-member"), "Rook");
  await element(app, '[data-follow-arc="u-alpha"]');
  await moves(
    app,
    () => attr(app, token, "data-x"),
    "the follow token on the board",
  );

  // Alpha stands for the Wolves from now on: the board records the link and
  // the member, one of the Wolves, still represents it.
  await choose(app, '[data-testid="follow-roster-unit"]', "unit-1");
  await element(app, '[data-testid="follow-roster"]', {
    text: "Linked to Wolves",
  });
  await waitFor(
    async () =>
      (await server.received()).requests.some(
        (r) =>
          r.method === "commander.tactical.setUnitRoster" &&
          r.params?.rosterUnitId === "unit-1",
      ),
    { what: "the roster link at the server" },
  );
  await element(app, token);

  assert.deepEqual(await seriousViolations(app), []);
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-radar-dark-1280x800.png"),
  );

  // A replay of the board's past shows no live token; back to live, it
  // returns. The lead nudges Alpha from elsewhere so there is a past to replay.
  const lead = (place.lead = await TestClient.open(server.wsUrl));
  await lead.hello({ auth: await server.issueToken("ada") });
  await lead.request("commander.tactical.moveNode", {
    boardId: BOARD,
    id: "u-alpha",
    x: 220,
    y: 200,
  });
  await click(app, "#tac-tab-history");
  await element(app, '[data-testid="tac-activity"] li[data-seq="2"]');
  await click(app, '[data-testid="tac-activity"] li[data-seq="1"]');
  await element(app, ".cv-tac-banner", { text: "live board unchanged" });
  await waitFor(
    () =>
      app.driver.execute("return !document.querySelector(arguments[0])", [
        token,
      ]),
    {
      what: "the follow token gone during the replay",
    },
  );
  await click(app, '[data-testid="tac-activity"] button[data-action="live"]');
  await element(app, token);
  await click(app, "#tac-tab-radar");
  await element(app, '[data-testid="radar-tab"]');

  // The server withdraws access: the next listing is refused, the feed stops
  // with the server's text and the token goes.
  await server.fault("deny", {
    method: "position.list",
    code: 403,
    message: "not a participant of this operation",
  });
  await server.pushEvent("position", {
    type: "positionUpdate",
    update: { operationId: OP, kind: "resync" },
  });
  await element(app, '[data-testid="radar-error"]', {
    text: "not a participant of this operation",
  });
  await waitFor(
    () =>
      app.driver.execute(
        "return !document.querySelector(arguments[0]) && !document.querySelector(arguments[1])",
        ['[data-testid="radar-contact-acc-bo"]', token],
      ),
    { what: "the member gone from the radar and the board" },
  );

  // The calibration stayed on this computer.
  const sent = JSON.stringify(
    (await server.received()).requests.filter((r) => r.method !== "hello"),
  );
  for (const word of [
    "metresPerUnit",
    "anchorX",
    "originX",
    "calibration",
    "north_up",
  ])
    assert.ok(!sent.includes(word), `no request carries ${word}`);

  // The light look, for the picture.
  clearInterval(place.reporting);
  await server.clearFaults();
  const settings = await app.invoke("get_settings");
  await app.invoke("update_settings", {
    settings: { ...settings, theme: "light", themePreset: "warm-light" },
  });
  if ((await reloadInTheme(app, "light")) === "signed-out")
    await signIn(app, server.url, "ada");
  await openRadar(app);
  await element(app, '[data-testid="radar-tab"]', { text: "Night Harvest" });
  assert.deepEqual(await seriousViolations(app), []);
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-radar-light-1280x800.png"),
  );
});
