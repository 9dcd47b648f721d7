// A 50 000-member organisation in the real program against the test community
// server, each figure printed beside its goal:
//   - sign-in → channel list: from the click on "Sign in" to the community's
//     channels listed;
//   - burst → all shown: 500 messages a second for 10 s from another member,
//     from the burst's last answer to its last message in the log;
//   - key-to-screen p95 during the burst: a key sent through the driver every
//     100 ms, until the frame after the composer took it (both times on this
//     machine's wall clock);
//   - event-loop lag p95 under 200 presence changes a second for 10 s: how
//     late a 20 ms timer in the page fires;
//   - the web process's memory with the members loaded, against the same
//     program signed in to a 50-member organisation and idle;
//   - arrival-to-screen p50/p95 at 10, 100 and 500 messages a second, with
//     and without a key every 100 ms meanwhile: from each message's send by
//     the other member to the frame after its row appeared, beside a plain
//     page in the same web view (its own WebSocket, a row per message) fed
//     the same messages.
//
//   node bench/scale/scale.mjs [build dir]
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { isWebProcess, processesOf } from "../common/processes.mjs";

if (process.argv[2])
  process.env.CORVALEN_BUILD_DIR = path.resolve(process.argv[2]);
const { USERS_DESKTOP, startCommunityServer, startProgram, waitFor } =
  await import("../../tests/e2e/lib/harness.mjs");
const { click, element } = await import("../../tests/e2e/lib/page.mjs");
const scale = await import("../../tests/e2e/lib/scale.mjs");

const RATE = 500;
const ARRIVAL_RATES = [
  { rate: 10, seconds: 5, goal: 100 },
  { rate: 100, seconds: 3, goal: 100 },
  { rate: 500, seconds: 2, goal: 250 },
];
const SECONDS = 10;
const PRESENCE_RATE = 200;
const LONG = { timeout: 600_000 };
const PAGE_BYTES = 1024;

let missed = 0;
function goal(label, figure, target, met) {
  console.log(
    `${label}: ${figure} (goal: ${target}) ${met ? "met" : "MISSED"}`,
  );
  if (!met) missed += 1;
}
const p95 = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (
    sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))] ?? NaN
  );
};
const ms = (n) => `${Math.round(n)} ms`;
const p50 = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;

// Watches the page for rows whose text names a message of run `run` and
// notes, for each the first time, the end of the frame that showed it. The
// log draws only the rows near the end it shows: a message that arrived in
// one drawing with enough later ones to push it out of view never gets a
// row, and counts as shown with the first later message that did (the log
// on screen is then past it); those are counted in __passed.
const WATCH_ROWS = `
  const [selector] = arguments;
  window.__shownAt = {};
  window.__last = {};
  window.__passed = 0;
  window.__watch?.disconnect();
  const note = (el) => {
    const m = /arrive-(\\d+)-(\\d+)/.exec(el.textContent);
    if (!m || window.__shownAt[m[1] + '-' + m[2]]) return;
    const keys = [m[1] + '-' + m[2]];
    const index = Number(m[2]);
    for (let i = (window.__last[m[1]] ?? -1) + 1; i < index; i++) {
      if (window.__shownAt[m[1] + '-' + i]) continue;
      keys.push(m[1] + '-' + i);
      window.__passed++;
    }
    window.__last[m[1]] = Math.max(window.__last[m[1]] ?? -1, index);
    for (const key of keys) window.__shownAt[key] = -1;
    requestAnimationFrame(() => setTimeout(() => {
      const at = performance.timeOrigin + performance.now();
      for (const key of keys) window.__shownAt[key] = at;
    }, 0));
  };
  // A row may be new, or one already drawn that now shows another message.
  window.__watch = new MutationObserver((changes) => {
    for (const change of changes) {
      const within = (change.target.nodeType === 1 ? change.target : change.target.parentElement)?.closest(selector);
      if (within) note(within);
      for (const node of change.addedNodes) {
        if (node.nodeType !== 1) continue;
        if (node.matches(selector)) note(node);
        for (const row of node.querySelectorAll(selector)) note(row);
      }
    }
  });
  window.__watch.observe(document.body, { subtree: true, childList: true, characterData: true });`;

// Sends `rate` messages a second for `seconds` from `client`, each named by
// the run and its number, with a key into `input` every 100 ms meanwhile
// when `typing`; answers each message's arrival-to-screen.
async function arrivals(app, client, { rate, seconds, run, typing, input }) {
  const total = rate * seconds;
  const sentAt = new Array(total);
  let sending = true;
  const sent = scale
    .burst(client, {
      rate,
      seconds,
      body: (i) => {
        sentAt[i] = Date.now();
        return `arrive-${run}-${i} ${"·".repeat(i % 40)}`;
      },
    })
    .finally(() => (sending = false));
  while (typing && sending) {
    await app.driver.command(
      "POST",
      `/element/${Object.values(input)[0]}/value`,
      { text: "x" },
    );
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await sent;
  const shown = await waitFor(
    async () => {
      const at = await app.driver.execute("return window.__shownAt");
      const done = Array.from(
        { length: total },
        (_, i) => at[`${run}-${i}`] ?? -1,
      );
      return done.every((t) => t > 0) ? done : false;
    },
    { ...LONG, interval: 50, what: `every message of run ${run} shown` },
  );
  return shown.map((at, i) => at - sentAt[i]);
}

// The program's page replaced by a plain one in the same web view: a
// WebSocket of its own signed in as the member, a row per message of the
// channel appended as it arrives, and an input to type into.
async function plainPage(app, server) {
  const token = await server.issueToken(scale.SIGN_IN.username);
  const url = await server.wsUrl;
  await app.driver.execute(
    `const [url, token, channelId] = arguments;
     document.open();
     document.write('<!doctype html><body><input id="plain-input"><div id="plain-log"></div></body>');
     document.close();
     const log = document.getElementById('plain-log');
     const ws = new WebSocket(url);
     window.__plainReady = false;
     ws.onopen = () => ws.send(JSON.stringify({ v: 1, kind: 'hello', id: 'hello-1', stream: null, seq: null,
       payload: { protocolVersions: [1], clientCaps: ['presence', 'typing', 'receipts', 'resume'],
         client: { name: 'plain', version: '0.0.1', platform: 'desktop' }, auth: token } }));
     ws.onmessage = (e) => {
       const f = JSON.parse(e.data);
       if (f.kind === 'welcome') window.__plainReady = true;
       const m = f.kind === 'event' && f.payload && f.payload.type === 'message' ? f.payload.message : null;
       if (!m || m.channelId !== channelId) return;
       const row = document.createElement('div');
       row.className = 'plain-row';
       row.textContent = m.body;
       log.appendChild(row);
       if (log.childElementCount > 200) log.firstElementChild.remove();
     };`,
    [url, token, scale.CHANNEL_ID],
  );
  await waitFor(() => app.driver.execute("return window.__plainReady"), {
    what: "the plain page signed in",
  });
  return element(app, "#plain-input");
}

// Every arrival run on the page shown now, each printed (with its goal
// where `goals`).
async function arrivalRuns(
  app,
  server,
  { label, selector, input, runs, goals },
) {
  const client = await scale.otherMember(server);
  try {
    for (const { rate, seconds, goal: target } of ARRIVAL_RATES)
      for (const typing of [false, true]) {
        await app.driver.execute(WATCH_ROWS, [selector]);
        const run = runs.next++;
        const times = await arrivals(app, client, {
          rate,
          seconds,
          run,
          typing,
          input,
        });
        const passed = await app.driver.execute("return window.__passed");
        const figure = `p50 ${ms(p50(times))}, p95 ${ms(p95(times))}${passed ? ` (${passed} of ${times.length} scrolled past before a row was drawn)` : ""}`;
        const name = `${label}: arrival-to-screen at ${rate} msg/s${typing ? ", typing" : ""}`;
        if (!goals) console.log(`${name}: ${figure}`);
        else goal(name, figure, `p95 ≤ ${target} ms`, p95(times) <= target);
      }
  } finally {
    client.close();
  }
}

// The program's web process: the one of its processes WebKit named so.
async function webProcessPss(stateDir) {
  let kb = 0;
  for (const { pid } of (await processesOf(stateDir)).filter(isWebProcess)) {
    const rollup = await readFile(`/proc/${pid}/smaps_rollup`, "utf8").catch(
      () => "",
    );
    kb += Number(rollup.match(/^Pss:\s+(\d+)/m)?.[1] ?? 0);
  }
  return kb / PAGE_BYTES;
}

// Signs in and times the click on "Sign in" to the channel list shown.
async function timedSignIn(app, server) {
  await scale.fillSignIn(app, server);
  const started = performance.now();
  await click(app, '[data-testid="connect-submit"]');
  await element(
    app,
    `[data-testid="channel-list"] button[data-channel-name="${scale.CHANNEL}"]`,
    LONG,
  );
  return performance.now() - started;
}

// A program signed in to an organisation of `members`, the channel open and
// every member listed.
async function signedIn(members, dir) {
  const server = await startCommunityServer();
  await scale.seedBusyOrganisation(server, members);
  const stateDir = await mkdtemp(path.join(dir, "state-"));
  const app = await startProgram({ stateDir, env: USERS_DESKTOP });
  const signInMs = await timedSignIn(app, server);
  await waitFor(async () => (await scale.membersListed(app)) === members, {
    ...LONG,
    what: "every member listed",
  });
  await scale.openChannel(app, undefined, LONG);
  await waitFor(() => scale.newestHeld(app), {
    ...LONG,
    what: "the channel's history",
  });
  return { server, app, stateDir, signInMs };
}

// Settles, then the web process's memory, the median of five readings.
async function settledPss(stateDir) {
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const readings = [];
  for (let i = 0; i < 5; i++) {
    readings.push(await webProcessPss(stateDir));
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  return readings.sort((a, b) => a - b)[2];
}

const dir = await mkdtemp(path.join(tmpdir(), "corvalen-bench-scale-"));
const open = [];
try {
  // The idle program is measured and closed before the large one starts:
  // two programs at once only load the machine and each other's figures.
  const idle = await signedIn(50, dir);
  let idleMb;
  try {
    idleMb = await settledPss(idle.stateDir);
  } finally {
    await idle.app.close().catch(() => {});
    await idle.server.close().catch(() => {});
  }

  const big = await signedIn(scale.MEMBERS, dir);
  open.push(big);
  goal(
    "sign-in → channel list, 50 000 members",
    ms(big.signInMs),
    "≤ 3000 ms",
    big.signInMs <= 3000,
  );
  const bigMb = await settledPss(big.stateDir);
  goal(
    "web process memory, 50 000 members against idle",
    `${bigMb.toFixed(0)} MiB / ${idleMb.toFixed(0)} MiB = ${(bigMb / idleMb).toFixed(2)}×`,
    "≤ 2×",
    bigMb <= 2 * idleMb,
  );

  const { app, server } = big;
  // The burst, with a key every 100 ms into the composer meanwhile.
  await app.driver.execute(
    `const input = document.querySelector('[data-testid="composer-input"]');
     window.__keyFrames = [];
     input.addEventListener('input', () =>
       requestAnimationFrame(() => window.__keyFrames.push(performance.timeOrigin + performance.now())));`,
  );
  const bea = await scale.otherMember(server);
  const before = await scale.newestHeld(app);
  let bursting = true;
  const sending = scale
    .burst(bea, { rate: RATE, seconds: SECONDS, body: (i) => `burst ${i}` })
    .finally(() => {
      bursting = false;
    });
  const input = await element(app, '[data-testid="composer-input"]');
  const sent = [];
  while (bursting) {
    sent.push(Date.now());
    await app.driver.command(
      "POST",
      `/element/${Object.values(input)[0]}/value`,
      { text: "x" },
    );
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const { total, ended } = await sending;
  await waitFor(
    async () => {
      const newest = await scale.newestHeld(app);
      return (
        newest?.text.includes(`burst ${total - 1}`) &&
        newest.held === before.held + total
      );
    },
    { ...LONG, interval: 10, what: "the burst's last message" },
  );
  const shownMs = performance.now() - ended;
  goal(
    "500 msg/s for 10 s: burst end → all shown",
    ms(shownMs),
    "≤ 1000 ms",
    shownMs <= 1000,
  );
  const frames = await app.driver.execute("return window.__keyFrames");
  const keyMs = sent.map((at, i) => (frames[i] ?? Infinity) - at);
  goal(
    `key-to-screen p95 during the burst (${sent.length} keys)`,
    ms(p95(keyMs)),
    "≤ 50 ms",
    p95(keyMs) <= 50,
  );
  bea.close();

  // Presence changes at 200 a second, the page's timer lag meanwhile.
  await app.driver.execute(
    `window.__lags = [];
     let due = performance.now() + 20;
     const tick = () => { const now = performance.now(); window.__lags.push(Math.max(0, now - due));
       due = now + 20; window.__lagTimer = setTimeout(tick, 20); };
     window.__lagTimer = setTimeout(tick, 20);`,
  );
  const STATES = ["online", "idle", "away", "offline"];
  const started = performance.now();
  const pushes = [];
  for (let sentCount = 0; sentCount < PRESENCE_RATE * SECONDS;) {
    const owed = Math.min(
      PRESENCE_RATE * SECONDS,
      Math.floor(((performance.now() - started) / 1000) * PRESENCE_RATE) + 1,
    );
    for (; sentCount < owed; sentCount++) {
      const i = (sentCount * 7919) % scale.MEMBERS;
      pushes.push(
        server.pushEvent("presence", {
          type: "presence",
          presence: {
            userId: `acc-org-${String(i).padStart(6, "0")}`,
            state: STATES[sentCount % 4],
            customStatus: null,
            activity: null,
          },
        }),
      );
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await Promise.all(pushes);
  const lags = await app.driver.execute(
    "clearTimeout(window.__lagTimer); return window.__lags",
  );
  goal(
    "event-loop lag p95, 200 presence changes/s at 50 000 members",
    ms(p95(lags)),
    "≤ 50 ms",
    p95(lags) <= 50,
  );

  // Messages one by one: the program, then a plain page in its web view.
  const runs = { next: 0 };
  await arrivalRuns(app, server, {
    label: "program",
    selector: '[data-testid="message-list"] [data-testid="message"]',
    input: await element(app, '[data-testid="composer-input"]'),
    runs,
    goals: true,
  });
  await arrivalRuns(app, server, {
    label: "plain page",
    selector: ".plain-row",
    input: await plainPage(app, server),
    runs,
    goals: false,
  });
} finally {
  for (const { app, server } of open.reverse()) {
    await app.close().catch(() => {});
    await server.close().catch(() => {});
  }
  await rm(dir, { recursive: true, force: true });
}
process.exit(missed > 0 ? 1 : 0);
