// Measures the Tactical board in the real program against the test
// community server: a board of 500 units, 200 routes and 100 zones beside an
// empty board, side by side in the same program, each round on both.
//   1. the p95 frame interval during a scripted pan of the canvas
//      (goal: at most 2× the empty board's);
//   2. the p95 frame interval while another client sends 20 unit moves a
//      second (goal: at most 2× the empty board's);
//   3. opening the large board, from the click choosing it to the frame
//      after the units in view are on the canvas, timed in the page (goal: at
//      most 1 s).
// Prints each of the rounds in a row, then the medians of the rounds with
// each ratio beside its goal, a line ending in "MISSED" for a goal missed,
// and fails then.
//
//   CORVALEN_BUILD_DIR=build node bench/tactical/bench-tactical-board.mjs
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { TestClient } from "../../tests/community-server/contract/client.mjs";
import {
  startCommunityServer,
  USERS_DESKTOP,
  startProgram,
  waitFor,
} from "../../tests/e2e/lib/harness.mjs";
import { choose, click, signIn } from "../../tests/e2e/lib/page.mjs";
import { setViewport } from "../../tests/e2e/lib/shots.mjs";

const ROUNDS = 5;
const RECORD_MS = 3000;
const T = (name) => `commander.tactical.${name}`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Frame intervals from requestAnimationFrame for the given time, as p95.
const FRAMES = `
  const [ms, done] = arguments;
  const stamps = [];
  const start = performance.now();
  const tick = (t) => {
    stamps.push(t);
    if (t - start < ms) requestAnimationFrame(tick);
    else {
      const gaps = stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b);
      done(gaps.length ? gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * 0.95))] : 0);
    }
  };
  requestAnimationFrame(tick);`;

// Opening a board, timed in the page: from the click that chooses it to the
// frame after the first one that holds every unit in view, so the time covers
// their layout and paint but not the driver's own round trips (opening the
// list, finding the option, polling for the units), which under load would
// be most of the figure. A busy board draws only the units in view: a unit
// counts as in view when its top-left corner lies within the canvas as the
// canvas's transform places it, and a later change of view (the board's fit)
// starts the wait again. The time is left in window.__opened.
const OPENING = `
  const [units] = arguments;
  window.__opened = null;
  let chosen = null;
  let since = null;
  let view = null;
  const choosing = (e) => {
    if (!e.target.closest?.('.cv-select-menu [role="option"]')) return;
    chosen = performance.now();
    document.removeEventListener("click", choosing, true);
  };
  document.addEventListener("click", choosing, true);
  const inView = () => {
    const flow = document.querySelector(".cv-tac-canvas .react-flow");
    const port = flow?.querySelector(".react-flow__viewport");
    if (!port) return null;
    const m = /translate\\(([-\\d.e]+)px, *([-\\d.e]+)px\\) scale\\(([-\\d.e]+)\\)/.exec(port.style.transform);
    if (!m) return null;
    const [tx, ty, k] = m.slice(1).map(Number);
    const { width, height } = flow.getBoundingClientRect();
    return {
      key: port.style.transform + " " + width + "x" + height,
      ids: units
        .filter((u) => {
          const x = u.x * k + tx;
          const y = u.y * k + ty;
          return x >= 0 && y >= 0 && x < width && y < height;
        })
        .map((u) => u.id),
    };
  };
  const shown = () => {
    if (units.length === 0) return { key: "" };
    const v = inView();
    if (!v || v.ids.length === 0) return null;
    for (const id of v.ids)
      if (!document.querySelector('[data-testid="tac-unit"][data-unit-id="' + id + '"]')) return null;
    return v;
  };
  const check = () => {
    if (chosen === null) return;
    const v = shown();
    if (!v) {
      since = null;
      view = null;
      window.__opened = null;
      return;
    }
    if (since !== null && view === v.key) return;
    const at = (since = performance.now());
    view = v.key;
    window.__opened = null;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      if (since === at) window.__opened = performance.now() - chosen;
    }));
  };
  const watch = new MutationObserver(check);
  watch.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["style"] });
  window.__openingDone = () => watch.disconnect();`;

async function seedLarge(client, boardId) {
  const calls = [];
  for (let i = 0; i < 500; i++)
    calls.push(
      client.request(T("createUnit"), {
        boardId,
        callsign: `U${i}`,
        x: (i % 25) * 190,
        y: Math.floor(i / 25) * 100,
      }),
    );
  await Promise.all(calls.splice(0));
  for (let i = 0; i < 200; i++)
    calls.push(
      client.request(T("createRoute"), {
        boardId,
        unitId: "",
        kind: "movement",
        color: "",
        waypoints: Array.from({ length: 4 }, (_, w) => ({
          id: `wp-${i}-${w}`,
          x: (i % 20) * 240 + w * 50,
          y: Math.floor(i / 20) * 200 + w * 20,
          status: "pending",
          type: "regular",
        })),
      }),
    );
  for (let i = 0; i < 100; i++)
    calls.push(
      client.request(T("createZone"), {
        boardId,
        label: `Z${i}`,
        shape: "rect",
        areaType: "ao",
        x: (i % 10) * 480,
        y: Math.floor(i / 10) * 200,
        width: 200,
        height: 120,
        radius: 0,
        sides: 0,
        points: [],
      }),
    );
  await Promise.all(calls);
}

// Where a pan can start: the point nearest the pane's left middle where the
// pointer meets the bare pane. Pressed on a unit, a zone or a button, the
// drag would move or remove it (a press that leaves and comes back is a
// click) instead of panning, and the board under test would change.
const BARE_SPOT = `
  const pane = document.querySelector(".cv-tac-canvas .react-flow__pane");
  const r = pane.getBoundingClientRect();
  const x0 = r.left + r.width * 0.3;
  const y0 = r.top + r.height * 0.5;
  let best = null;
  for (let dy = -r.height * 0.25; dy <= r.height * 0.25; dy += 4)
    for (let dx = -r.width * 0.2; dx <= r.width * 0.2; dx += 4) {
      const d = dx * dx + dy * dy;
      if (best && best.d <= d) continue;
      const x = Math.round(x0 + dx);
      const y = Math.round(y0 + dy);
      if (document.elementFromPoint(x, y) === pane) best = { x, y, d };
    }
  return best && { x: best.x, y: best.y };`;

// A pan of the canvas by the mouse, back and forth, while frames are counted.
async function panFrames(app) {
  const from = await app.driver.execute(BARE_SPOT);
  if (!from) throw new Error("no bare spot on the canvas to start a pan at");
  const counting = app.driver.executeAsync(FRAMES, [RECORD_MS]);
  const actions = [
    { type: "pointerMove", duration: 0, origin: "viewport", ...from },
    { type: "pointerDown", button: 0 },
  ];
  for (let k = 0; k < 4; k++)
    actions.push({
      type: "pointerMove",
      duration: 600,
      origin: "viewport",
      x: from.x + (k % 2 === 0 ? 400 : 0),
      y: from.y + (k % 2 === 0 ? 120 : 0),
    });
  actions.push({ type: "pointerUp", button: 0 });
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
  return counting;
}

// Frames while the other client moves a unit 20 times a second.
async function eventFrames(app, client, boardId, unitIds) {
  const counting = app.driver.executeAsync(FRAMES, [RECORD_MS]);
  let n = 0;
  const timer = setInterval(() => {
    // The empty board has nothing to move: its canvas is the idle baseline.
    if (unitIds.length === 0) return;
    const id = unitIds[n % unitIds.length];
    void client
      .request(T("moveNode"), {
        boardId,
        id,
        x: 40 + (n % 30) * 7,
        y: 40 + (n % 17) * 5,
      })
      .catch(() => {});
    n++;
  }, 50);
  try {
    return await counting;
  } finally {
    clearInterval(timer);
  }
}

const unitsShown = (app) =>
  app.driver.execute(
    `return document.querySelectorAll('[data-testid="tac-unit"]').length`,
  );

const server = await startCommunityServer();
const stateDir = await mkdtemp(path.join(tmpdir(), "corvalen-bench-tactical-"));
let app;
let client;
let failed = false;
try {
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
  client = await TestClient.open(server.wsUrl);
  await client.hello({ auth: await server.issueToken("ada") });
  const boardOf = (made) => made.boardId ?? made.id ?? made.board?.id;
  const empty = boardOf(
    await client.request(T("createBoard"), { name: "Empty" }),
  );
  const large = boardOf(
    await client.request(T("createBoard"), { name: "Large" }),
  );
  await seedLarge(client, large);
  const largeBoard = (await client.request(T("snapshot"), { boardId: large }))
    .units;
  const largeUnits = largeBoard.map((u) => u.id);

  app = await startProgram({
    stateDir,
    windowManager: true,
    env: USERS_DESKTOP,
  });
  await setViewport(app, 1280, 800);
  await signIn(app, server.url, "ada");
  const listed = await app.driver.execute(
    `return !!document.querySelector('[data-testid="nav-tactical"]')`,
  );
  if (!listed) await click(app, '[data-testid="nav-explore"]');
  await click(app, '[data-testid="nav-tactical"]');

  const open = async (boardId, units) => {
    await app.driver.execute(OPENING, [units]);
    const started = performance.now();
    await choose(app, '[data-testid="tac-board-picker"]', boardId);
    const timed = await waitFor(
      () =>
        app.driver.execute(
          "return window.__opened === null ? null : { ms: window.__opened }",
        ),
      {
        what: `the units in view shown, of ${units.length}`,
        // A loaded machine has taken over 15 s to open the large board.
        timeout: 60000,
      },
    );
    const polled = performance.now() - started;
    await app.driver.execute("window.__openingDone()");
    return { page: timed.ms, driver: polled, drawn: await unitsShown(app) };
  };

  const figures = { pan: [[], []], events: [[], []], open: [] };
  for (let round = 0; round < ROUNDS; round++) {
    await open(empty, []);
    await waitFor(
      async () =>
        !!(await app.driver.execute(
          `return document.querySelector('.cv-tac-canvas .react-flow__pane')`,
        )),
      {
        what: "the empty canvas",
      },
    );
    figures.pan[0].push(await panFrames(app));
    figures.events[0].push(await eventFrames(app, client, empty, []));
    figures.open.push(
      await open(
        large,
        largeBoard.map(({ id, x, y }) => ({ id, x, y })),
      ),
    );
    const before = (await client.request(T("snapshot"), { boardId: large }))
      .seq;
    figures.pan[1].push(await panFrames(app));
    const after = (await client.request(T("snapshot"), { boardId: large })).seq;
    if (after !== before)
      throw new Error(
        `the pan changed the large board (seq ${before} → ${after})`,
      );
    figures.events[1].push(await eventFrames(app, client, large, largeUnits));
  }

  // Each round on its own line, so a goal met once and missed the next
  // shows as such rather than hiding in the median.
  const ms = (v) => `${v.toFixed(1)} ms`;
  for (let i = 0; i < ROUNDS; i++) {
    const [panSmall, panBig] = figures.pan.map((f) => f[i]);
    const [evSmall, evBig] = figures.events.map((f) => f[i]);
    console.log(
      `round ${i + 1}: opening ${figures.open[i].page.toFixed(0)} ms (goal ≤ 1000 ms, ` +
        `${figures.open[i].drawn} units drawn); ` +
        `20 remote events/s p95 ${ms(evBig)} large, ${ms(evSmall)} empty, ` +
        `${(evBig / Math.max(evSmall, 1)).toFixed(2)}× (goal ≤ 2×); ` +
        `panning p95 ${ms(panBig)} large, ${ms(panSmall)} empty, ` +
        `${(panBig / Math.max(panSmall, 1)).toFixed(2)}× (goal ≤ 2×)`,
    );
  }
  const line = (what, value, goal, met) => {
    console.log(`${what}: ${value} (goal ${goal})${met ? "" : " MISSED"}`);
    if (!met) failed = true;
  };
  for (const [key, what] of [
    ["pan", "p95 frame interval while panning"],
    ["events", "p95 frame interval with 20 remote events/s"],
  ]) {
    const [small, big] = figures[key].map(median);
    const ratio = big / Math.max(small, 1);
    console.log(
      `${what}: large board ${big.toFixed(1)} ms, empty board ${small.toFixed(1)} ms (median of ${ROUNDS})`,
    );
    line(`${what}, ratio`, `${ratio.toFixed(2)}×`, "≤ 2×", ratio <= 2);
  }
  const opened = median(figures.open.map((o) => o.page));
  const driven = median(figures.open.map((o) => o.driver));
  console.log(
    `opening the large board as the driver sees it, its round trips included: ${driven.toFixed(0)} ms`,
  );
  line(
    `opening the large board (median of ${ROUNDS})`,
    `${opened.toFixed(0)} ms`,
    "≤ 1000 ms",
    opened <= 1000,
  );
} finally {
  client?.close();
  await app?.close();
  await server.close();
  await rm(stateDir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
