// The board's actions in the real program against the test community
// server: a right click on a unit opens the action menu and its choice is
// recorded by the server, Q opens the radial menu on the selected unit, and
// a zone's shape is changed through the zone editor strip. Each is pictured
// dark and light and checked with axe.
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
import {
  click,
  element,
  KEY,
  openTactical,
  press,
  rectOf,
  reloadInTheme,
  seriousViolations,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const T = (name) => `commander.tactical.${name}`;

const place = {};
before(async () => {
  place.dir = await mkdtemp(
    path.join(tmpdir(), "corvalen-e2e-tactical-menus-"),
  );
});
after(async () => {
  place.other?.close();
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

// One press of a mouse button at a page point.
async function pressAt(app, p, button = 0) {
  await app.driver.command("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          {
            type: "pointerMove",
            duration: 0,
            origin: "viewport",
            x: Math.round(p.x),
            y: Math.round(p.y),
          },
          { type: "pointerDown", button },
          { type: "pointerUp", button },
        ],
      },
    ],
  });
  await app.driver.command("DELETE", "/actions");
}
const centre = (r) => ({ x: r.left + r.width / 2, y: r.top + r.height / 2 });

// The next matching event after the frames already received: the client keeps
// every frame, and an earlier event of the same entity must not answer.
function seen(client, boardId, match, what) {
  const from = client.frames.length;
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`no ${what} within 15 s`)),
      15000,
    );
  });
  return Promise.race([
    client.next(
      (f) =>
        f.payload?.type === "tacticalEvent" &&
        f.payload.event.boardId === boardId &&
        match(f.payload.event.op),
      { from, what },
    ),
    late,
  ]).finally(() => clearTimeout(timer));
}

const shot = (app, name) =>
  screenshot(
    app,
    path.join(buildDir, "screenshots", `tactical-${name}-1280x800.png`),
  );

test("the action menu, the radial menu and the zone editor on a live board", async () => {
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
  const other = (place.other = await TestClient.open(server.wsUrl));
  await other.hello({ auth: await server.issueToken("ada") });
  const made = await other.request(T("createBoard"), { name: "Menus" });
  const boardId = made.boardId ?? made.id ?? made.board?.id;
  await other.request(T("snapshot"), { boardId });
  await other.request(T("createUnit"), {
    boardId,
    callsign: "Alpha",
    x: 80,
    y: 80,
  });
  await other.request(T("createZone"), {
    boardId,
    label: "Rally",
    shape: "rect",
    areaType: "rally",
    x: 300,
    y: 260,
    width: 240,
    height: 160,
    radius: 0,
    sides: 0,
    points: [],
  });

  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");

  const unitAt = async () =>
    centre(
      await rectOf(app, '[data-testid="tac-unit"][data-callsign="Alpha"]'),
    );
  const rounds = async (theme) => {
    await element(app, '[data-testid="tac-unit"][data-callsign="Alpha"]');

    // A right click on the unit: the registry's menu; "Standby" is recorded by the server.
    await pressAt(app, await unitAt(), 2);
    await element(app, '.cv-tactical-menu[role="menu"]', {
      text: "Delete unit",
    });
    assert.deepEqual(await seriousViolations(app), []);
    await shot(app, `context-menu-${theme}`);
    const status = theme === "dark" ? "standby" : "down";
    const statusSeen = seen(
      other,
      boardId,
      (op) => op.unit?.status === status,
      `the unit set to ${status}`,
    );
    await click(app, `.cv-tactical-menu [data-action="unit.status.${status}"]`);
    await statusSeen;

    // Selected, then Q: the radial menu on it; Escape closes it.
    await pressAt(app, await unitAt());
    await press(app, "q");
    await element(app, '.cv-radial-ring[role="menu"]');
    assert.deepEqual(await seriousViolations(app), []);
    await shot(app, `radial-${theme}`);
    await press(app, KEY.escape);
    await waitFor(
      () =>
        app.driver.execute(`return !document.querySelector(".cv-radial-ring")`),
      {
        what: "the radial menu closed",
      },
    );

    // The zone selected: its strip's next shape is sent once the keys rest.
    await pressAt(app, centre(await rectOf(app, '[data-testid="tac-zone"]')));
    await element(app, '[data-testid="zone-editor-strip"]');
    assert.deepEqual(await seriousViolations(app), []);
    await shot(app, `zone-editor-${theme}`);
    const before = await other.request(T("snapshot"), { boardId });
    const zone = before.zones[0];
    const shapeSeen = seen(
      other,
      boardId,
      (op) => op.zone?.id === zone.id && op.zone.shape !== zone.shape,
      "the zone's new shape",
    );
    await click(
      app,
      '[data-testid="zone-editor-strip"] button[aria-label="Next shape"]',
    );
    const changed = await shapeSeen;
    assert.ok(changed.frame.payload.event.op.zone.revision > zone.revision);
    await press(app, KEY.escape);
  };

  await openTactical(app);
  await rounds("dark");

  const settings = await app.invoke("get_settings");
  await app.invoke("update_settings", {
    settings: { ...settings, theme: "light", themePreset: "warm-light" },
  });
  if ((await reloadInTheme(app, "light")) === "signed-out")
    await signIn(app, server.url, "ada");
  await openTactical(app);
  await rounds("light");
});
