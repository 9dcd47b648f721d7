// Mission templates on the board screen against the test community server:
// a built-in template filled in, previewed and made into a board, its
// requests reaching the server one after another in the plan's order; and a
// run the server refuses part way, which stops there and says where.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { buildDir, startCommunityServer, startProgram, waitFor } from "./lib/harness.mjs";
import { click, element, openTactical, reloadInTheme, seriousViolations, setValue, signIn, textsOf } from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const PREFIX = "commander.tactical.";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-templates-"));
});
after(async () => {
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

async function useTheme(app, theme) {
  const settings = await app.invoke("get_settings");
  await app.invoke("update_settings", {
    settings: { ...settings, theme, themePreset: theme === "light" ? "warm-light" : "rivuzez-dark" },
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
    if (typeof value === "string") await setValue(app, `[data-testid="tpl-text"][data-key="${key}"]`, value);
    else
      for (const axis of ["x", "y"])
        await setValue(app, `[data-testid="tpl-point"][data-key="${key}"][data-axis="${axis}"]`, String(value[axis]));
  }
  await click(app, '[data-testid="tpl-preview"]');
}

// The board writes the server received since the journal was last cleared,
// in order; where the canvas looks (setViewport) changes no board.
async function writes(server) {
  const { requests } = await server.received();
  return requests
    .map((r) => r.method.slice(PREFIX.length))
    .filter((m, i) => requests[i].method.startsWith(PREFIX) && /^(create|set|assign)/.test(m) && m !== "setViewport");
}

test("a built-in template becomes a board in plan order, and a refused step stops the run", async () => {
  const server = (place.server = await startCommunityServer());
  await server.seed({
    accounts: [{ username: "ada", password: "correct horse", id: "acc-ada", displayName: "Ada", roleIds: ["role-admin"] }],
  });
  const app = (place.app = await startProgram({ stateDir: place.dir }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  await openTactical(app);

  await fillIn(app, "convoy-escort.json", { convoy: "Blue Ox", origin: { x: 40, y: 50 } });
  await element(app, ".cv-tpl-plan", { text: "13 steps:" });
  const preview = await textsOf(app, ".cv-tpl-plan li");
  assert.equal(preview[0], "Create board “Convoy Escort — Blue Ox”");
  assert.equal(preview[3], "Create unit “ESC-1” at (40, 50) in wing escortWing");
  assert.deepEqual(await seriousViolations(app), []);
  await screenshot(app, path.join(buildDir, "screenshots", "tactical-templates-dark-1280x800.png"));

  await server.clearReceived();
  await click(app, '[data-testid="tpl-create"]');
  await waitFor(
    () => app.driver.execute(`return !document.querySelector('[data-testid="templates-dialog"]')`),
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
  const created = requests.find((r) => r.method === `${PREFIX}setBriefing`).params.boardId;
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
  await screenshot(app, path.join(buildDir, "screenshots", "tactical-templates-light-1280x800.png"));

  // The server refuses the first unit: the run stops there, the board stays.
  await server.fault("deny", { method: `${PREFIX}createUnit`, code: 500, message: "denied by test" });
  await server.clearReceived();
  await click(app, '[data-testid="tpl-create"]');
  await element(app, '[data-testid="templates-dialog"] [role="alert"]', {
    text: "template instantiation failed at createUnit DISPATCH",
  });
  await element(app, '[data-testid="templates-dialog"]', {
    text: "The partially-created board is left visible — delete it or retry.",
  });
  assert.deepEqual(await writes(server), ["createBoard", "setBriefing", "createUnit"]);
  await server.clearFaults();
});
