// Mission templates on the board screen against the test community server:
// a built-in template filled in, previewed and made into a board, its
// requests reaching the server one after another in the plan's order; and a
// run the server refuses part way, which stops there and says where; and the
// open board saved as a template file through the save chooser, loaded back
// through the file chooser and made into a board of its own.
import assert from "node:assert/strict";
import {
  mkdir,
  mkdtemp,
  readdir,
  readFile,
  rm,
  writeFile,
} from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { TestClient } from "../community-server/contract/client.mjs";
import { answerSave, chooseFile } from "./lib/dialog.mjs";
import {
  buildDir,
  startCommunityServer,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import {
  click,
  element,
  openTactical,
  reloadInTheme,
  seriousViolations,
  setValue,
  signIn,
  textOf,
  textsOf,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const PREFIX = "commander.tactical.";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-templates-"));
});
after(async () => {
  place.client?.close();
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

async function useTheme(app, theme) {
  const settings = await app.invoke("get_settings");
  await app.invoke("update_settings", {
    settings: {
      ...settings,
      theme,
      themePreset: theme === "light" ? "warm-light" : "rivuzez-dark",
    },
  });
  const state = await reloadInTheme(app, theme);
  if (state === "signed-out") await signIn(app, place.server.url, "ada");
  await openTactical(app);
}

// The dialog opened on a built-in template with its placeholders filled in.
async function fillIn(app, file, fields) {
  await click(app, '[data-testid="tac-templates"]');
  await element(app, '[data-testid="templates-dialog"]');
  await click(app, `.cv-tpl-entry[data-file="${file}"]`);
  for (const [key, value] of Object.entries(fields)) {
    if (typeof value === "string")
      await setValue(app, `[data-testid="tpl-text"][data-key="${key}"]`, value);
    else
      for (const axis of ["x", "y"])
        await setValue(
          app,
          `[data-testid="tpl-point"][data-key="${key}"][data-axis="${axis}"]`,
          String(value[axis]),
        );
  }
  await click(app, '[data-testid="tpl-preview"]');
}

// The board writes the server received since the journal was last cleared,
// in order; where the canvas looks (setViewport) changes no board.
async function writes(server) {
  const { requests } = await server.received();
  return requests
    .map((r) => r.method.slice(PREFIX.length))
    .filter(
      (m, i) =>
        requests[i].method.startsWith(PREFIX) &&
        /^(create|set|assign)/.test(m) &&
        m !== "setViewport",
    );
}

test("a built-in template becomes a board in plan order, and a refused step stops the run", async () => {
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
  const app = (place.app = await startProgram({ stateDir: place.dir }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  await openTactical(app);

  await fillIn(app, "convoy-escort.json", {
    convoy: "Blue Ox",
    origin: { x: 40, y: 50 },
  });
  await element(app, ".cv-tpl-plan", { text: "13 steps:" });
  const preview = await textsOf(app, ".cv-tpl-plan li");
  assert.equal(preview[0], "Create board “Convoy Escort — Blue Ox”");
  assert.equal(
    preview[3],
    "Create unit “ESC-1” at (40, 50) in wing escortWing",
  );
  assert.deepEqual(await seriousViolations(app), []);
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-templates-dark-1280x800.png"),
  );

  await server.clearReceived();
  await click(app, '[data-testid="tpl-create"]');
  await waitFor(
    () =>
      app.driver.execute(
        `return !document.querySelector('[data-testid="templates-dialog"]')`,
      ),
    { what: "the dialog closing after the board was made" },
  );
  assert.deepEqual(await writes(server), [
    "createBoard",
    "setBriefing",
    "createWing",
    "createUnit",
    "assignUnitWing",
    "createUnit",
    "assignUnitWing",
    "createUnit",
    "createZone",
    "createObjective",
    "assignObjective",
    "createObjective",
    "assignObjective",
    "createOrder",
    "createRoute",
    "createRoute",
    "setPhase",
  ]);
  // The new board is the one shown (there was no other), as the template laid it out.
  await element(app, '[data-testid="tac-unit"][data-callsign="LEAD-1"]');
  const { requests } = await server.received();
  const created = requests.find((r) => r.method === `${PREFIX}setBriefing`)
    .params.boardId;
  const board = await server.tacticalSnapshot(created);
  assert.equal(board.board.name, "Convoy Escort — Blue Ox");
  assert.equal(board.board.phase, "briefing");
  assert.deepEqual(board.units.map((u) => [u.callsign, u.x, u.y]).sort(), [
    ["ESC-1", 40, 50],
    ["ESC-2", 260, 80],
    ["LEAD-1", 80, 180],
  ]);
  assert.equal(board.wings[0].memberIds.length, 2);

  // Light, with the dialog open over the new board.
  await useTheme(app, "light");
  await fillIn(app, "structure-fire.json", { address: "12 Mill Lane" });
  await element(app, ".cv-tpl-plan", { text: "12 steps:" });
  assert.deepEqual(await seriousViolations(app), []);
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-templates-light-1280x800.png"),
  );

  // The server refuses the first unit: the run stops there, the board stays.
  await server.fault("deny", {
    method: `${PREFIX}createUnit`,
    code: 500,
    message: "denied by test",
  });
  await server.clearReceived();
  await click(app, '[data-testid="tpl-create"]');
  await element(app, '[data-testid="templates-dialog"] [role="alert"]', {
    text: "template instantiation failed at createUnit DISPATCH",
  });
  await element(app, '[data-testid="templates-dialog"]', {
    text: "The partially-created board is left visible — delete it or retry.",
  });
  assert.deepEqual(await writes(server), [
    "createBoard",
    "setBriefing",
    "createUnit",
  ]);
  await server.clearFaults();
});

test("a board saved as a template file loads back through the file chooser and makes its twin", async () => {
  await place.app?.close();
  await place.server?.close();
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
  const home = path.join(place.dir, "round-trip");
  const state = path.join(home, "state");
  const downloads = path.join(home, "Downloads");
  const config = path.join(home, "config");
  for (const dir of [state, downloads, config])
    await mkdir(dir, { recursive: true });
  await writeFile(
    path.join(config, "user-dirs.dirs"),
    `XDG_DOWNLOAD_DIR="${downloads}"\n`,
  );

  // The board to save: a wing with a unit, a unit outside it, a zone and an objective.
  const client = (place.client = await TestClient.open(server.wsUrl));
  await client.hello({ auth: await server.issueToken("ada") });
  const boardId = (
    await client.request(`${PREFIX}createBoard`, { name: "Night Raid" })
  ).id;
  const op = (name, params = {}) =>
    client.request(`${PREFIX}${name}`, { boardId, ...params });
  const wing = (await op("createWing", { name: "Blue", color: "#22d3ee" })).op
    .wing;
  const lead = (await op("createUnit", { callsign: "LEAD", x: 80, y: 120 })).op
    .unit;
  await op("createUnit", { callsign: "SCOUT", x: 320, y: 40 });
  await op("assignUnitWing", { unitId: lead.id, wingId: wing.id });
  await op("createZone", {
    shape: "rect",
    label: "Rally",
    areaType: "rally",
    x: 40,
    y: 200,
    width: 260,
    height: 180,
  });

  const app = (place.app = await startProgram({
    stateDir: state,
    windowManager: true,
    env: { XDG_CONFIG_HOME: config },
  }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  await openTactical(app);
  await element(app, '[data-testid="tac-unit"][data-callsign="SCOUT"]');

  // Saved through the save chooser, as offered, into the download folder.
  await click(app, '[data-testid="tac-templates"]');
  await element(app, '[data-testid="templates-dialog"]');
  await click(app, '[data-testid="tpl-export"]');
  const said = () => textOf(app, '.cv-tpl-export [role="status"] p');
  await answerSave(app, "Return", async () => (await said()) !== null);
  assert.equal(await said(), "Downloaded night-raid.json.");
  assert.deepEqual(await readdir(downloads), ["night-raid.json"]);
  const file = path.join(downloads, "night-raid.json");
  const saved = JSON.parse(await readFile(file, "utf8"));
  assert.equal(saved.id, "tpl.night-raid");

  // Loaded back through the file chooser: read where it lies, not copied.
  await click(app, '[data-testid="tpl-load"]');
  await chooseFile(
    app,
    "Open File",
    file,
    async () =>
      (await textOf(app, ".cv-tpl-chosen .cv-muted")) === "night-raid.json",
  );
  assert.equal(await textOf(app, ".cv-tpl-chosen h3"), "Night Raid");
  await setValue(app, ".cv-tpl-chosen input.gu-input", "Night Raid II");
  await click(app, '[data-testid="tpl-preview"]');
  await element(app, ".cv-tpl-plan", { text: "steps:" });
  assert.deepEqual(await seriousViolations(app), []);
  await screenshot(
    app,
    path.join(
      buildDir,
      "screenshots",
      "tactical-templates-file-dark-1280x800.png",
    ),
  );
  await setViewport(app, 1920, 1080);
  await screenshot(
    app,
    path.join(
      buildDir,
      "screenshots",
      "tactical-templates-file-dark-1920x1080.png",
    ),
  );
  await setViewport(app, 1280, 800);

  await server.clearReceived();
  await click(app, '[data-testid="tpl-create"]');
  await waitFor(
    () =>
      app.driver.execute(
        `return !document.querySelector('[data-testid="templates-dialog"]')`,
      ),
    { what: "the dialog closing after the board was made" },
  );
  const { requests } = await server.received();
  const twinId = requests.find((r) => r.method === `${PREFIX}createUnit`).params
    .boardId;
  assert.notEqual(twinId, boardId);
  const [original, twin] = [
    await server.tacticalSnapshot(boardId),
    await server.tacticalSnapshot(twinId),
  ];
  assert.equal(twin.board.name, "Night Raid II");
  const layout = (board) => ({
    units: board.units
      .map((u) => [
        u.callsign,
        u.x,
        u.y,
        board.wings.find((w) => w.memberIds.includes(u.id))?.name ?? null,
      ])
      .sort(),
    zones: board.zones.map((z) => [
      z.label,
      z.areaType,
      z.x,
      z.y,
      z.width,
      z.height,
    ]),
  });
  assert.deepEqual(layout(twin), layout(original));

  // Nothing was taken into the chat attachments.
  const workspaces = await readdir(path.join(state, "workspaces")).catch(
    () => [],
  );
  for (const id of workspaces)
    assert.deepEqual(
      await readdir(path.join(state, "workspaces", id, "attachments")).catch(
        () => [],
      ),
      [],
    );
});
