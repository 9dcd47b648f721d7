// The Tactical section of the real program against the test community
// server, driven as a user: a new board, three units, a link, a route drawn
// and reshaped, a zone and a ping. A second client on the same board sees
// each change as an event, and its own unit move shows on the canvas without
// a reload. A snapshot held past the load's patience shows its text, and
// Retry opens the board.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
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
  choose,
  click,
  element,
  openTactical,
  rectOf,
  reloadInTheme,
  seriousViolations,
  setValue,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const T = (name) => `commander.tactical.${name}`;

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-tactical-"));
  // A double-click is two presses within GTK's double-click time, 400 ms by
  // default. On a busy machine the page can take longer than that to handle
  // the first press, and the gesture falls apart into two clicks; the
  // program here is given a window wide enough that load only slows it.
  place.config = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-gtk-"));
  await mkdir(path.join(place.config, "gtk-3.0"));
  await writeFile(
    path.join(place.config, "gtk-3.0", "settings.ini"),
    "[Settings]\ngtk-double-click-time=3000\n",
  );
});
after(async () => {
  place.other?.close();
  await place.app?.close();
  await place.server?.close();
  await rm(place.dir, { recursive: true, force: true });
  await rm(place.config, { recursive: true, force: true });
});

// Pointer gestures in page coordinates, as the window's mouse makes them.
async function pointer(app, steps) {
  const actions = [];
  for (const s of steps) {
    if (s.move)
      actions.push({
        type: "pointerMove",
        duration: s.duration ?? 0,
        origin: "viewport",
        x: Math.round(s.move.x),
        y: Math.round(s.move.y),
      });
    if (s.down) actions.push({ type: "pointerDown", button: 0 });
    if (s.up) actions.push({ type: "pointerUp", button: 0 });
    if (s.pause) actions.push({ type: "pause", duration: s.pause });
  }
  await app.driver.command("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions,
      },
    ],
  });
  await app.driver.command("DELETE", "/actions");
}
const centre = (r) => ({ x: r.left + r.width / 2, y: r.top + r.height / 2 });
const clickAt = (p) => [{ move: p }, { down: true }, { up: true }];
const drag = (from, to) => [
  { move: from },
  { down: true },
  { move: { x: from.x + 6, y: from.y + 6 }, duration: 50 },
  { move: to, duration: 150 },
  { move: to, duration: 50 },
  { up: true },
];

// The board's event of that op, once the second client has it; an event
// that never comes fails the step by name instead of holding the run.
function seen(client, match, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`no ${what} within 15 s`)),
      15000,
    );
  });
  return Promise.race([client.next(match, { what }), late]).finally(() =>
    clearTimeout(timer),
  );
}
const opSeen = (client, boardId, match, what) =>
  seen(
    client,
    (f) =>
      f.payload?.type === "tacticalEvent" &&
      f.payload.event.boardId === boardId &&
      match(f.payload.event.op),
    what,
  );

// What the canvas shows must stay readable and reachable: its panels do not
// cover one another, no callsign is cut, a selected zone's × is clear of its
// resize handles, and a callsign is drawn large enough to read.
const LAYOUT = `
  const box = (el) => el.getBoundingClientRect();
  const panels = [
    ".cv-tac-alerts", ".cv-tac-zone-float", ".cv-tac-layers",
    ".cv-tac-top > *", ".react-flow__minimap", ".cv-tac-strip",
    ".cv-tac-route-card", ".cv-tac-banners > *",
  ].flatMap((css) => [...document.querySelectorAll(css)].map((el) => [css, box(el)]))
    .filter(([, r]) => r.width > 0 && r.height > 0);
  const meets = (a, b) =>
    a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1;
  const faults = [];
  panels.forEach(([a, ra], i) => panels.slice(i + 1).forEach(([b, rb]) => {
    if (meets(ra, rb)) faults.push(a + " covers " + b);
  }));
  for (const c of document.querySelectorAll(".cv-tac-callsign")) {
    if (c.scrollWidth > c.clientWidth) faults.push("cut callsign " + c.textContent);
    if (box(c).height < 14) faults.push("small callsign " + c.textContent + " " + box(c).height);
  }
  const remove = document.querySelector(".cv-zone-remove");
  for (const h of remove ? document.querySelectorAll(".react-flow__resize-control.handle") : [])
    if (meets(box(remove), box(h))) faults.push("zone × on a resize handle");
  if (remove) {
    const r = box(remove);
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (!remove.contains(hit)) faults.push("zone × under " + (hit?.className || hit?.tagName));
  }
  return faults;
`;

async function shots(app, name) {
  for (const [width, height] of [
    [1280, 800],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    // Waited for: the canvas settles its view after the window's size.
    let faults = [];
    await waitFor(
      async () => (faults = await app.driver.execute(LAYOUT, [])).length === 0,
      { what: `a readable board at ${width}×${height} (${name})` },
    ).catch((e) => {
      throw new Error(`${e.message}: ${faults.join("; ")}`);
    });
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `tactical-${name}-${width}x${height}.png`,
      ),
    );
  }
}

// The look is read when the page starts: stored, then the page reloaded,
// signed in again when it asks, and back on the Tactical section.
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

test("a board built on the canvas, seen live by a second client, and the slow load's Retry", async () => {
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
    env: { XDG_CONFIG_HOME: place.config },
  }));
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");

  await openTactical(app);
  await element(app, '[data-testid="tactical"]', {
    text: "No tactical boards yet — create one to begin.",
  });

  await click(app, '[data-testid="tac-board-actions"]');
  await click(app, '[data-testid="tac-new-board"]');
  await setValue(app, '[data-testid="tac-board-name"]', "Night Harvest");
  await click(app, '[data-testid="tac-create-board"]');
  await element(app, '[data-testid="tac-welcome"]', { text: "New operation" });

  // The second client: a plain socket on the same board.
  const other = (place.other = await TestClient.open(server.wsUrl));
  await other.hello({ auth: await server.issueToken("ada") });
  const boards = await other.request(T("listBoards"), {});
  const boardId = boards.find((b) => b.name === "Night Harvest").id;
  await other.request(T("snapshot"), { boardId });

  for (const name of ["Alpha", "Bravo", "Charlie"]) {
    await setValue(app, '[data-testid="tac-callsign"]', name);
    await click(app, '[data-testid="tac-add-unit"]');
    await opSeen(
      other,
      boardId,
      (op) => op.unit?.callsign === name,
      `${name} created`,
    );
    await element(app, `[data-testid="tac-unit"][data-callsign="${name}"]`);
  }
  await element(app, '[data-testid="tac-count"]', { text: "3 units" });
  const unitId = (name) =>
    app.driver.execute(
      "return document.querySelector(arguments[0])?.dataset.unitId",
      [`[data-testid="tac-unit"][data-callsign="${name}"]`],
    );
  const alpha = await unitId("Alpha");
  const bravo = await unitId("Bravo");

  // Alpha's lower handle to Bravo's upper one.
  const from = centre(
    await rectOf(
      app,
      `.react-flow__node[data-id="${alpha}"] .react-flow__handle-bottom`,
    ),
  );
  const to = centre(
    await rectOf(
      app,
      `.react-flow__node[data-id="${bravo}"] .react-flow__handle-top`,
    ),
  );
  await pointer(app, drag(from, to));
  await opSeen(
    other,
    boardId,
    (op) => op.connection?.fromId === alpha && op.connection?.toId === bravo,
    "the link",
  );
  await element(
    app,
    `.react-flow__edge[aria-label="Command link: Alpha to Bravo"]`,
  );

  // A mission route of three waypoints above the units, clear of the status
  // strip and the route card at the bottom left.
  const canvas = await rectOf(app, ".cv-tac-canvas");
  const at = (fx, fy) => ({
    x: canvas.left + canvas.width * fx,
    y: canvas.top + canvas.height * fy,
  });
  await click(app, '[data-testid="tac-route-mode"]');
  await element(app, '[data-testid="tac-capture"]');
  const [p1, p2, p3] = [at(0.1, 0.4), at(0.3, 0.3), at(0.5, 0.42)];
  // Each point is in the draft before the next click, and the last one is
  // doubled to finish the route.
  const drafted = (n) =>
    element(app, `[data-testid="tac-capture"][data-draft-points="${n}"]`);
  await pointer(app, clickAt(p1));
  await drafted(1);
  await pointer(app, clickAt(p2));
  await drafted(2);
  await pointer(app, [...clickAt(p3), ...clickAt(p3)]);
  const created = await opSeen(
    other,
    boardId,
    (op) => op.route?.waypoints?.length === 3,
    "the route",
  );
  const route = created.frame.payload.event.op.route;
  assert.equal(route.kind, "movement");
  await element(
    app,
    `[data-testid="tac-route"][data-route-id="${route.id}"][data-waypoints="3"]`,
  );

  // Selected by a click on its line, then its middle waypoint dragged.
  await pointer(app, clickAt({ x: (p1.x + p2.x) / 2, y: (p1.y + p2.y) / 2 }));
  await element(app, '[data-testid="tac-route-chip"]', { text: "3 waypoints" });
  const wp = centre(
    await rectOf(
      app,
      `[data-route-id="${route.id}"] [data-testid="tac-waypoint"][data-index="1"]`,
    ),
  );
  await pointer(app, drag(wp, { x: wp.x + 40, y: wp.y - 60 }));
  const moved = await opSeen(
    other,
    boardId,
    (op) => op.route?.id === route.id && op.route.revision > route.revision,
    "the reshaped route",
  );
  const [before1, after1] = [
    route.waypoints[1],
    moved.frame.payload.event.op.route.waypoints[1],
  ];
  assert.equal(after1.id, before1.id);
  assert.ok(
    after1.y < before1.y - 20,
    `the waypoint moved up: ${before1.y} → ${after1.y}`,
  );

  // A rally zone dragged out on the canvas.
  await pointer(app, clickAt(at(0.9, 0.1)));
  await click(app, '[data-testid="tac-zone-menu"]');
  await click(app, '.cv-tac-menu [role="menuitem"]:nth-child(2)');
  await pointer(app, drag(at(0.6, 0.15), at(0.85, 0.4)));
  await opSeen(
    other,
    boardId,
    (op) => op.zone?.areaType === "rally",
    "the zone",
  );
  await element(app, '[data-testid="tac-zone"]');

  // A double-click on empty board pings, once the zone's drawing is over
  // and nothing lies on that spot but the board.
  const empty = at(0.9, 0.6);
  await waitFor(
    () =>
      app.driver.execute(
        "return !!document.elementFromPoint(arguments[0], arguments[1])?.classList.contains('react-flow__pane')",
        [Math.round(empty.x), Math.round(empty.y)],
      ),
    { what: "bare board where the ping goes" },
  );
  await pointer(app, [...clickAt(empty), ...clickAt(empty)]);
  await seen(other, (f) => f.payload?.type === "tacticalPing", "the ping");
  await element(app, '[data-testid="tac-ping"]');

  // The other client moves Charlie: the canvas follows without a reload.
  const charlie = await unitId("Charlie");
  await other.request(T("moveNode"), { boardId, id: charlie, x: 1000, y: 620 });
  await waitFor(
    () =>
      app.driver.execute(
        "return document.querySelector(arguments[0])?.style.transform.includes('translate(1000px, 620px)')",
        [`.react-flow__node[data-id="${charlie}"]`],
      ),
    { what: "Charlie at its new place" },
  );

  // A sketch stroke for the pictures, then the screen as it looks.
  await click(app, '[data-testid="tac-sketch-mode"]');
  await pointer(app, drag(at(0.2, 0.3), at(0.35, 0.45)));
  await opSeen(other, boardId, (op) => op.stroke, "the stroke");
  await click(app, '[data-testid="tac-sketch-mode"]');
  await other.request(T("ping"), { boardId, x: 600, y: 200, kind: "enemy" });
  await element(app, '[data-testid="tac-ping"]');
  // An alert and a selected zone, so that the alert card, the zone editor
  // and the zone's × are all on screen.
  await other.request(T("createAlert"), {
    boardId,
    category: "warning",
    message: "Contact north",
  });
  await element(app, ".cv-tac-alert");
  await click(app, '[data-testid="tac-zone"]');
  await element(app, ".cv-zone-remove");
  assert.deepEqual(await seriousViolations(app), []);
  await shots(app, "dark");
  await useTheme(app, "light");
  await element(app, '[data-testid="tac-unit"][data-callsign="Alpha"]');
  await other.request(T("ping"), { boardId, x: 600, y: 200, kind: "enemy" });
  await element(app, '[data-testid="tac-ping"]');
  await click(app, '[data-testid="tac-zone"]');
  await element(app, ".cv-zone-remove");
  assert.deepEqual(await seriousViolations(app), []);
  await shots(app, "light");
  await setViewport(app, 1280, 800);

  // A snapshot held past ten seconds: the text, then Retry opens the board.
  await click(app, '[data-testid="tac-board-actions"]');
  await click(app, '[data-testid="tac-new-board"]');
  await setValue(app, '[data-testid="tac-board-name"]', "Spare");
  await click(app, '[data-testid="tac-create-board"]');
  await element(app, '[data-testid="tac-welcome"]');
  await server.fault("delay", { method: T("snapshot"), boardId, ms: 10500 });
  await choose(app, '[data-testid="tac-board-picker"]', boardId);
  await element(app, '[data-testid="tac-load-error"]', {
    text: "The board is taking too long to load.",
    timeout: 20000,
  });
  await server.clearFaults();
  await click(app, '[data-testid="tac-retry"]');
  await element(app, `[data-testid="tac-unit"][data-callsign="Alpha"]`);
});
