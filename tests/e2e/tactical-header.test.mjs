// The board header in the real program: its two rows stay two rows at
// 1280×800 with the sidebar shown and at 1920×1080, in both themes and both
// languages, with the header as full as an admin sees it (a long board name,
// the phase note, a running countdown, the ready-check fields, snapshots to
// restore and clone, a unit selected for a callout), while sketching, and
// while a ready check runs with its answers, tally, Close, Cancel and Roster.
// Nothing in it is cut off.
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
} from "./lib/harness.mjs";
import {
  click,
  element,
  openTactical,
  reloadInTheme,
  seriousViolations,
  setValue,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const T = (name) => `commander.tactical.${name}`;
const BOARD = "Night Harvest over Yela's outer belt";
// What the header reads in each language, where the test looks for words.
const WORDS = {
  en: {
    units: "2 units",
    answers: [
      "Ready",
      "Not Ready",
      "AFK",
      "Need Assignment",
      "Technical Issue",
      "Need Supplies",
    ],
  },
  de: {
    units: "2 Einheiten",
    answers: [
      "Bereit",
      "Nicht bereit",
      "AFK",
      "Brauche Auftrag",
      "Technisches Problem",
      "Brauche Nachschub",
    ],
  },
};

const place = {};
before(async () => {
  place.dir = await mkdtemp(
    path.join(tmpdir(), "corvalen-e2e-tactical-header-"),
  );
});
after(async () => {
  place.other?.close();
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

// Each row's height, the tallest control's, and every control whose box
// leaves the page or its row: a row that wraps is at least two controls tall.
const MEASURE = `
  const head = document.querySelector(".cv-tac-head");
  const rows = [...head.children].filter((r) => r.classList.contains("cv-tac-row"));
  const controls = [...head.querySelectorAll("button, input, select, [role=combobox]")]
    .filter((c) => c.getClientRects().length > 0 && !c.closest("[role=menu], [role=dialog]"));
  const tallest = Math.max(...controls.map((c) => c.getBoundingClientRect().height));
  const cut = controls
    .filter((c) => {
      const r = c.getBoundingClientRect();
      return r.left < 0 || r.right > innerWidth + 0.5 || r.width < 8;
    })
    .map((c) => c.getAttribute("aria-label") || c.dataset.testid || c.textContent.trim());
  return { rows: rows.map((r) => r.getBoundingClientRect().height), tallest, cut };`;

async function checkHeader(app, tag) {
  const { rows, tallest, cut } = await app.driver.execute(MEASURE);
  assert.equal(rows.length, 2, `${tag}: two header rows`);
  for (const [i, h] of rows.entries())
    assert.ok(
      h < tallest * 1.6,
      `${tag}: header row ${i + 1} is one line (${h}px, a control is ${tallest}px)`,
    );
  assert.deepEqual(cut, [], `${tag}: controls cut off`);
}

test("the board header keeps two rows at 1280×800 and 1920×1080 in every look", async () => {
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
  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  await openTactical(app);

  await click(app, '[data-testid="tac-board-actions"]');
  await click(app, '[data-testid="tac-new-board"]');
  await setValue(app, '[data-testid="tac-board-name"]', BOARD);
  await click(app, '[data-testid="tac-create-board"]');
  await element(app, '[data-testid="tac-welcome"]');

  const other = (place.other = await TestClient.open(server.wsUrl));
  await other.hello({ auth: await server.issueToken("ada") });
  const boardId = (await other.request(T("listBoards"), {})).find(
    (b) => b.name === BOARD,
  ).id;
  const alpha = (
    await other.request(T("createUnit"), {
      boardId,
      callsign: "Alpha",
      x: 80,
      y: 80,
    })
  ).op.unit.id;
  await other.request(T("createUnit"), {
    boardId,
    callsign: "Bravo",
    x: 270,
    y: 80,
  });
  await other.request(T("setPhase"), { boardId, phase: "formingUp" });
  await other.request(T("startCountdown"), { boardId, durationMs: 45 * 60000 });
  await other.request(T("saveSnapshot"), { boardId, name: "snap 9:41" });

  // The snapshot list is read when the board opens: opened afresh.
  const looks = [
    ["dark", "en"],
    ["light", "en"],
    ["dark", "de"],
    ["light", "de"],
  ];
  const look = async (theme, locale) => {
    const settings = await app.invoke("get_settings");
    await app.invoke("update_settings", {
      settings: {
        ...settings,
        theme,
        locale,
        themePreset: theme === "light" ? "warm-light" : "rivuzez-dark",
      },
    });
    await setViewport(app, 1280, 800);
    const state = await reloadInTheme(app, theme);
    if (state === "signed-out") await signIn(app, server.url, "ada");
    await openTactical(app);
    await element(app, `.react-flow__node[data-id="${alpha}"]`);
  };
  for (const [theme, locale] of looks) {
    await look(theme, locale);
    await element(app, '[data-testid="tac-count"]', {
      text: WORDS[locale].units,
    });
    await element(app, '[data-testid="tac-countdown"] .cv-tac-clock');
    await click(
      app,
      `.react-flow__node[data-id="${alpha}"] [data-testid="tac-unit"]`,
    );
    await element(app, '.cv-tac-head [data-testid="tac-callout"]');
    await element(app, '.cv-tac-head [data-testid="tac-restore"]');

    for (const [width, height] of [
      [1280, 800],
      [1920, 1080],
    ]) {
      const tag = `${theme}-${locale}-${width}x${height}`;
      await setViewport(app, width, height);
      await screenshot(
        app,
        path.join(buildDir, "screenshots", `tactical-header-${tag}.png`),
      );
      await checkHeader(app, tag);
    }
    assert.deepEqual(await seriousViolations(app), [], `${theme}-${locale}`);
  }

  // A mode's own controls find room in the tools row: the sketch colours and
  // "clear" beside the selected unit's callout field.
  await setViewport(app, 1280, 800);
  await click(app, '[data-testid="tac-sketch-mode"]');
  await element(app, '[data-testid="tac-sketch-colours"]');
  await screenshot(
    app,
    path.join(
      buildDir,
      "screenshots",
      "tactical-header-sketching-1280x800.png",
    ),
  );
  await checkHeader(app, "sketching at 1280x800");
  await click(app, '[data-testid="tac-sketch-mode"]');

  // A running ready check, with Ada on its roster: its answers take signs,
  // so the first row stays one line.
  await other.request(T("setAssignment"), {
    boardId,
    accountId: "acc-ada",
    assignment: "Lead",
  });
  await other.request(T("startReadyCheck"), { boardId, prompt: "Ready?" });
  for (const locale of ["de", "en"]) {
    if (locale === "en") await look("dark", "en");
    await element(app, '[data-testid="tac-ready-need_supplies"]');
    const tag = `ready-check-${locale}-1280x800`;
    await screenshot(
      app,
      path.join(buildDir, "screenshots", `tactical-header-${tag}.png`),
    );
    await checkHeader(app, tag);
    const names = await app.driver.execute(
      `return [...document.querySelectorAll('[data-testid^="tac-ready-"]')].filter((b) => b.tagName === "BUTTON")
        .map((b) => [b.textContent.trim(), b.title])`,
    );
    assert.deepEqual(
      names.map(([name]) => name),
      WORDS[locale].answers,
      `${tag}: each answer keeps its words in its name`,
    );
    assert.deepEqual(
      names.map(([, title]) => title),
      names.map(([name]) => name),
      `${tag}: and in its title`,
    );
  }
});
