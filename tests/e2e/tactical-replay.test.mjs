// A replay of the board's past in the real program against the test
// community server: while "Replay · event N — live board unchanged" shows,
// the context menu, the action hotkeys, the route execution card and the
// Routes tab's ✓ send nothing to the server, and the zone strip says why it
// is read-only. Back to live, the same ✓ is the first write the server sees.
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
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const T = (name) => `commander.tactical.${name}`;
// What the board screen may ask while only reading: the board, its log and
// the member's own view of it.
const READS = new Set([
  "snapshot",
  "listBoards",
  "auditLog",
  "getViewport",
  "setViewport",
  "listSnapshots",
  "authority",
]);

const place = {};
before(async () => {
  place.dir = await mkdtemp(
    path.join(tmpdir(), "corvalen-e2e-tactical-replay-"),
  );
});
after(async () => {
  place.client?.close();
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
});

// One press of a mouse button at a page point, as a user's click.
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

// The board writes the server received since it was last cleared.
async function writes(server) {
  const { requests } = await server.received();
  return requests
    .map((r) => r.method)
    .filter((m) => m.startsWith(T("")) && !READS.has(m.slice(T("").length)));
}

test("a replay sends nothing from its menus, hotkeys, cards or tabs", async () => {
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
  const client = (place.client = await TestClient.open(server.wsUrl));
  await client.hello({ auth: await server.issueToken("ada") });
  const made = await client.request(T("createBoard"), { name: "Replayed" });
  const boardId = made.boardId ?? made.id ?? made.board?.id;
  const op = (name, params = {}) =>
    client.request(T(name), { boardId, ...params });
  const alpha = (await op("createUnit", { callsign: "Alpha", x: 120, y: 120 }))
    .op.unit.id;
  await op("createRoute", {
    unitId: alpha,
    kind: "movement",
    waypoints: [
      {
        id: "wp-1",
        x: 360,
        y: 140,
        status: "current",
        type: "regular",
        label: "Gate",
      },
      { id: "wp-2", x: 520, y: 300, status: "pending", type: "regular" },
    ],
  });
  const route = (await op("snapshot")).routes[0].id;
  await op("setRouteStatus", { id: route, status: "moving" });
  await op("createZone", {
    label: "Rally",
    shape: "rect",
    areaType: "rally",
    x: 160,
    y: 360,
    width: 200,
    height: 120,
    radius: 0,
    sides: 0,
    points: [],
  });
  await op("moveNode", { id: alpha, x: 140, y: 160 });
  const { events } = await op("auditLog");
  const seq = events.at(-2).seq;

  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  await openTactical(app);
  await element(app, '[data-testid="tac-unit"][data-callsign="Alpha"]');

  await click(app, "#tac-tab-history");
  await click(app, `[data-testid="tac-activity"] li[data-seq="${seq}"]`);
  await element(app, ".cv-tac-banner", {
    text: `Replay · event ${seq} — live board unchanged`,
  });
  // The replayed past has Alpha where it stood then: wait for the canvas to
  // draw it there before aiming at it.
  await waitFor(
    () =>
      app.driver.execute(
        "return document.querySelector(arguments[0])?.style.transform.includes('translate(120px, 120px)')",
        [`.react-flow__node[data-id="${alpha}"]`],
      ),
    { what: "Alpha drawn where the replay has it" },
  );
  await server.clearReceived();
  const unit = async () =>
    centre(
      await rectOf(app, '[data-testid="tac-unit"][data-callsign="Alpha"]'),
    );

  // The context menu on the unit: its edits are offered disabled, with the reason.
  const item = (id) => `.cv-tactical-menu [data-action="${id}"]`;
  const reason = (css) =>
    app.driver.execute(
      "const b = document.querySelector(arguments[0]); return b && [b.getAttribute('aria-disabled') ?? String(b.disabled), b.title];",
      [css],
    );
  await pressAt(app, await unit(), 2);
  await element(app, '.cv-tactical-menu[role="menu"]', { text: "Delete unit" });
  for (const id of ["unit.status.down", "unit.remove"]) {
    assert.deepEqual(
      await reason(item(id)),
      ["true", "Read-only during replay"],
      id,
    );
    await click(app, item(id));
  }
  await click(app, item("unit.remove"));
  await press(app, KEY.escape);

  // The context menu on the empty board: "New unit here" and "Undo".
  const empty = await app.driver.execute(`
    const pane = document.querySelector(".react-flow__pane").getBoundingClientRect();
    for (let y = pane.top + 40; y < pane.bottom - 40; y += 24)
      for (let x = pane.left + 40; x < pane.right - 40; x += 24)
        if (document.elementFromPoint(x, y)?.classList.contains("react-flow__pane")) return { x, y };
    return null;`);
  assert.ok(empty, "an empty place on the board");
  await pressAt(app, empty, 2);
  await element(app, item("canvas.createUnit"));
  for (const id of ["canvas.createUnit", "canvas.undo"]) {
    assert.deepEqual(
      await reason(item(id)),
      ["true", "Read-only during replay"],
      id,
    );
    await click(app, item(id));
  }
  await press(app, KEY.escape);

  // The route selected from the Routes tab: no execution card, a ✓ that is
  // read-only, and hold (h) and undo (Ctrl+Z) do nothing.
  await click(app, "#tac-tab-routes");
  const tick = '[data-testid="tac-routes"] li button[aria-label]:last-of-type';
  await click(app, '[data-testid="tac-routes"] li button[aria-pressed]');
  await element(
    app,
    '[data-testid="tac-routes"] li button[aria-pressed="true"]',
  );
  assert.equal(
    await app.driver.execute(
      'return !!document.querySelector("[data-testid=tac-route-card]")',
    ),
    false,
  );
  assert.deepEqual(await reason(tick), ["true", "Read-only during replay"]);
  await pressAt(app, centre(await rectOf(app, tick)));
  await press(app, "h");
  await press(app, KEY.control, "z");

  // The zone strip names the replay as the reason it is read-only.
  await pressAt(app, centre(await rectOf(app, '[data-testid="tac-zone"]')));
  await element(app, '[data-testid="zone-editor-strip"]', {
    text: "Read only during replay.",
  });
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "tactical-replay-dark-1280x800.png"),
  );
  await press(app, KEY.escape);

  // Back to live, the same ✓ is the first write the server receives.
  await click(app, "#tac-tab-history");
  await click(app, '[data-testid="tac-activity"] button[data-action="live"]');
  await waitFor(
    () =>
      app.driver.execute(
        'return !document.querySelector(".cv-tac-banner.cv-tac-lock")',
      ),
    {
      what: "the live board back",
    },
  );
  await click(app, "#tac-tab-routes");
  await waitFor(() => reason(tick).then((r) => r?.[0] === "false"), {
    what: "the ✓ enabled on the live board",
  });
  await click(app, tick);
  await waitFor(async () => (await writes(server)).length > 0, {
    what: "the live ✓ at the server",
  });
  assert.deepEqual(await writes(server), [T("advanceRoute")]);

  await setViewport(app, 1920, 1080);
  await element(app, '[data-testid="tac-unit"][data-callsign="Alpha"]');
  await screenshot(
    app,
    path.join(
      buildDir,
      "screenshots",
      "tactical-replay-live-dark-1920x1080.png",
    ),
  );
});
