// The board's history in the real program against the test community server:
// a board with a few events behind it, its after-action report saved through
// the desktop's save chooser as Markdown and as JSON into the download
// folder, a cancelled save that writes nothing, and a replay of the first
// event that shows the board as it was then, not as it is now.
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
import { answerSave } from "./lib/dialog.mjs";
import {
  buildDir,
  startCommunityServer,
  startProgram,
} from "./lib/harness.mjs";
import {
  click,
  element,
  KEY,
  openTactical,
  press,
  reloadInTheme,
  seriousViolations,
  signIn,
  textOf,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const T = (name) => `commander.tactical.${name}`;
const BOARD = "Op: Night/Raid";
const SAVED =
  /^AAR-Op- Night-Raid-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.(md|json)$/;

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-tactical-log-"));
});
after(async () => {
  place.client?.close();
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

const openTab = (app, id) => click(app, `#tac-tab-${id}`);

// The status line of the Log tab once it reads `text` (a save's outcome).
const status = (app) =>
  textOf(app, '[data-testid="tac-mission-log"] [role="status"]');

// Exports the report in `format`, answers the save chooser with `key`, and
// returns the status the page then shows.
async function exportReport(app, format, key, before) {
  await click(
    app,
    `[data-testid="tac-mission-log"] button[data-format="${format}"]`,
  );
  await answerSave(app, key, async () => {
    const now = await status(app);
    return now !== null && now !== before;
  });
  return status(app);
}

async function shots(app, theme) {
  for (const [tab, name] of [
    ["missionLog", "log"],
    ["history", "activity"],
  ]) {
    await openTab(app, tab);
    await element(app, `#tac-tab-${tab}[aria-selected="true"]`);
    await element(
      app,
      tab === "history"
        ? '[data-testid="tac-activity"] li'
        : '[data-testid="tac-mission-log"] h3',
    );
    assert.deepEqual(
      await seriousViolations(app),
      [],
      `axe on the ${name} tab, ${theme}`,
    );
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `tactical-log-${name}-${theme}-1280x800.png`,
      ),
    );
  }
}

test("the after-action report is saved through the save chooser, and a replay shows the board as it was", async () => {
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

  // The save chooser opens in the download folder the desktop names.
  const downloads = path.join(place.dir, "Downloads");
  const config = path.join(place.dir, "config");
  await mkdir(downloads, { recursive: true });
  await mkdir(config, { recursive: true });
  await writeFile(
    path.join(config, "user-dirs.dirs"),
    `XDG_DOWNLOAD_DIR="${downloads}"\n`,
  );

  // A board with its story: an objective, two phase changes and a ready check.
  const client = (place.client = await TestClient.open(server.wsUrl));
  await client.hello({ auth: await server.issueToken("ada") });
  const boardId = (await client.request(T("createBoard"), { name: BOARD })).id;
  const op = (name, params = {}) =>
    client.request(T(name), { boardId, ...params });
  await op("createObjective", {
    label: "Hold the ridge",
    status: "pending",
    priority: 1,
  });
  await op("setPhase", { phase: "briefing" });
  const check = (await op("startReadyCheck", { prompt: "Ready?" })).op.check;
  await op("respondReadyCheck", { checkId: check.id, response: "ready" });
  await op("closeReadyCheck");
  await op("setPhase", { phase: "enRoute" });
  const { events } = await client.request(T("auditLog"), { boardId });
  const last = events.at(-1).seq;

  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
    env: { XDG_CONFIG_HOME: config },
  }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  await openTactical(app);
  await element(app, '.cv-tac-canvas[data-phase="enRoute"]');

  await openTab(app, "missionLog");
  await element(app, '[data-testid="tac-mission-log"]', {
    text: "Objective created: Hold the ridge",
  });
  await app.driver.setTimeouts({ script: 120000 });

  const saved = await exportReport(app, "md", "Return", null);
  assert.match(saved, /^Saved AAR-/);
  const markdownName = saved.slice("Saved ".length);
  const json = await exportReport(app, "json", "Return", saved);
  assert.match(json, /^Saved AAR-/);
  const jsonName = json.slice("Saved ".length);
  assert.deepEqual(
    (await readdir(downloads)).sort(),
    [jsonName, markdownName].sort(),
  );
  assert.match(markdownName, SAVED);
  assert.match(jsonName, SAVED);

  const markdown = await readFile(path.join(downloads, markdownName), "utf8");
  assert.equal(markdown.split("\n")[0], `# After-Action Report -- ${BOARD}`);
  assert.match(markdown, /Hold the ridge/);

  const report = JSON.parse(
    await readFile(path.join(downloads, jsonName), "utf8"),
  );
  assert.equal(report.kind, "corvalen.aar");
  assert.equal(report.version, 1);
  assert.deepEqual(report.meta.eventWindow, {
    fromSeq: 1,
    toSeq: last,
    count: events.length,
  });
  assert.equal(report.meta.boardName, BOARD);
  assert.equal(report.meta.finalPhase, "enRoute");
  assert.equal(
    jsonName,
    `AAR-Op- Night-Raid-${report.meta.generatedAt.replace(/[:.]/g, "-")}.json`,
  );
  assert.deepEqual(
    report.segments.map((s) => [s.phase, s.entries.map((e) => e.kind)]),
    [
      ["planning", ["objectiveCreated"]],
      ["briefing", ["readyCheckStarted", "readyCheckClosed"]],
      ["enRoute", []],
    ],
  );
  assert.deepEqual(
    {
      readyCheck: report.outcome.readyCheck,
      objectives: report.outcome.objectives.total,
    },
    {
      readyCheck: { status: "completed", total: 1, responded: 1, ready: 1 },
      objectives: 1,
    },
  );

  // A cancelled save writes nothing, and the page says so.
  const cancelled = await exportReport(app, "md", "Escape", json);
  assert.equal(cancelled, "Export cancelled — nothing was saved.");
  assert.equal((await readdir(downloads)).length, 2);

  // The first event replayed: the objective exists, and the board was still
  // being planned then.
  await openTab(app, "history");
  await click(app, `[data-testid="tac-activity"] li[data-seq="1"]`);
  await element(app, '[data-testid="tac-activity"] h3', {
    text: `Replay · event 1/${last}`,
  });
  await element(app, ".cv-tac-banner", {
    text: "Replay · event 1 — live board unchanged",
  });
  await element(app, '.cv-tac-canvas[data-phase="planning"]');
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-log-replay-dark-1280x800.png"),
  );
  await click(app, '[data-testid="tac-activity"] button[data-action="live"]');
  await element(app, '.cv-tac-canvas[data-phase="enRoute"]');

  await shots(app, "dark");
  const settings = await app.invoke("get_settings");
  await app.invoke("update_settings", {
    settings: { ...settings, theme: "light", themePreset: "warm-light" },
  });
  if ((await reloadInTheme(app, "light")) === "signed-out")
    await signIn(app, server.url, "ada");
  await openTactical(app);
  await shots(app, "light");
  await click(app, `[data-testid="tac-activity"] li[data-seq="1"]`);
  await element(app, '.cv-tac-canvas[data-phase="planning"]');
  await screenshot(
    app,
    path.join(
      buildDir,
      "screenshots",
      "tactical-log-replay-light-1280x800.png",
    ),
  );
  // Escape leaves the replay for the live board.
  await press(app, KEY.escape);
  await element(app, '.cv-tac-canvas[data-phase="enRoute"]');
  await element(app, '[data-testid="tac-activity"] h3', {
    text: `Activity · ${events.length} events`,
  });

  // A German reader, dark again: the Log tab and the saved report in German,
  // the report's times in the German way of writing them.
  await app.invoke("update_settings", {
    settings: { ...settings, locale: "de" },
  });
  if ((await reloadInTheme(app, "dark")) === "signed-out")
    await signIn(app, server.url, "ada");
  await openTactical(app);
  await openTab(app, "missionLog");
  await element(app, '[data-testid="tac-mission-log"]', {
    text: "Ziel angelegt: Hold the ridge",
  });
  const german = await exportReport(app, "md", "Return", null);
  assert.match(german, /^AAR-.* gespeichert$/);
  const germanLines = (
    await readFile(
      path.join(downloads, german.replace(/ gespeichert$/, "")),
      "utf8",
    )
  ).split("\n");
  assert.equal(germanLines[0], `# Einsatznachbericht – ${BOARD}`);
  for (const line of [
    "## Ergebnis",
    "- **Letzte Phase:** Unterwegs",
    "## Briefing – begonnen",
  ])
    assert.ok(
      germanLines.some((l) => l.startsWith(line)),
      `the German report has ${JSON.stringify(line)}`,
    );
  assert.ok(
    germanLines.some((l) =>
      /^- \*\*Erstellt:\*\* \d\d\.\d\d\.\d{4}, \d\d:\d\d$/.test(l),
    ),
    "the generation time written the German way",
  );
  assert.ok(
    germanLines.some((l) =>
      l.includes("Bereitschaftsabfrage gestartet – „Ready?“, Teilnehmer 1 ("),
    ),
    `the ready check's entry in German, in:\n${germanLines.join("\n")}`,
  );
  assert.deepEqual(
    await seriousViolations(app),
    [],
    "axe on the Log tab in German",
  );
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
        `tactical-log-log-dark-de-${width}x${height}.png`,
      ),
    );
  }
});
