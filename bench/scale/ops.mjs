// What one operations event costs the real page: the program signed in to an
// organisation of 10 × 50, 200 × 2 000 and 2 000 × 5 000 operations ×
// participations (one unit per operation, the member commanding every
// operation, so the dock holds a risk per operation), while another member's
// participations change at a steady rate. The figure is the web process's
// main-thread processor time over the stream, less the same window with no
// events, per event; measured with the chat open, with the Operations
// section open (its first operation shown) and with another operation chosen
// in its list. Each window is run three times and the median printed beside
// the goal (at most 2 ms per event; held at the largest size).
//
//   node bench/scale/ops.mjs [build dir]
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { isWebProcess, processesOf } from "../common/processes.mjs";

if (process.argv[2])
  process.env.CORVALEN_BUILD_DIR = path.resolve(process.argv[2]);
const { USERS_DESKTOP, startCommunityServer, startProgram, waitFor } =
  await import("../../tests/e2e/lib/harness.mjs");
const { goToSection, click, element } =
  await import("../../tests/e2e/lib/page.mjs");
const scale = await import("../../tests/e2e/lib/scale.mjs");

const SIZES = [
  { operations: 10, participations: 50 },
  { operations: 200, participations: 2_000 },
  { operations: 2_000, participations: 5_000 },
];
const RATE = 5;
const SECONDS = 8;
const RUNS = 3;
const GOAL_MS = 2;
const LONG = { timeout: 600_000 };
const TICKS_PER_SECOND = 100;

let missed = 0;
const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const memberId = (i) => `acc-org-${String(i).padStart(6, "0")}`;
const opId = (i) => `op-bench-${i}`;

// The program's web process: the one of its processes WebKit named so.
async function webProcessPid(stateDir) {
  const web = (await processesOf(stateDir)).find(isWebProcess);
  if (!web) throw new Error("no web process");
  return web.pid;
}

// The main thread's user and system time so far, in milliseconds.
async function mainThreadMs(pid) {
  const stat = await readFile(`/proc/${pid}/task/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND;
}

function opsOf({ operations, participations }) {
  const ops = { seq: 1, operations: [], units: [], participations: [] };
  for (let o = 0; o < operations; o++) {
    ops.operations.push({
      id: opId(o),
      name: `Operation ${o}`,
      status: o === 0 ? "live" : "published",
      startedAt: o === 0 ? new Date().toISOString() : null,
      scheduledAt: new Date(Date.now() + (o + 1) * 3_600_000).toISOString(),
      commanderId: memberId(0),
      createdBy: memberId(0),
      tacticalBoardId: "",
    });
    ops.units.push({ id: `u-${o}`, operationId: opId(o), name: "Alpha" });
  }
  for (let p = 0; p < participations; p++)
    ops.participations.push({
      operationId: opId(p % operations),
      accountId: memberId(p),
      unitId: `u-${p % operations}`,
      rsvp: "yes",
    });
  return ops;
}

// `count` events at RATE a second, each changing one participation (never
// the member's own); answers when the last has been pushed.
async function stream(server, size, count, from) {
  const started = performance.now();
  for (let k = 0; k < count; k++) {
    const due = started + (k * 1000) / RATE;
    const wait = due - performance.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    const p = 1 + (((from + k) * 7919) % (size.participations - 1));
    await server.pushOps({
      type: "upsertParticipation",
      participation: {
        operationId: opId(p % size.operations),
        accountId: memberId(p),
        unitId: `u-${p % size.operations}`,
        rsvp: (from + k) % 2 ? "maybe" : "yes",
        revision: 2 + from + k,
      },
    });
  }
}

// Main-thread time over a window of SECONDS, with or without the stream.
async function windowMs(pid, work) {
  const before = await mainThreadMs(pid);
  const ends = performance.now() + SECONDS * 1000;
  await work();
  const rest = ends - performance.now();
  if (rest > 0) await new Promise((resolve) => setTimeout(resolve, rest));
  // What the last events started is counted too.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return (await mainThreadMs(pid)) - before;
}

async function measure(server, pid, size) {
  const count = RATE * SECONDS;
  const perEvent = [];
  for (let run = 0; run < RUNS; run++) {
    const idle = await windowMs(pid, async () => {});
    const busy = await windowMs(pid, () =>
      stream(server, size, count, run * count),
    );
    perEvent.push((busy - idle) / count);
  }
  return median(perEvent);
}

const dir = await mkdtemp(path.join(tmpdir(), "corvalen-bench-ops-"));
try {
  for (const size of SIZES) {
    const server = await startCommunityServer();
    let app;
    try {
      await server.seedOrganisation({
        members: Math.max(50, size.participations),
        channels: 1,
        messagesPerChannel: 50,
        operations: 0,
        participationsPerOperation: 0,
      });
      await server.seed({ ops: opsOf(size) });
      const stateDir = await mkdtemp(path.join(dir, "state-"));
      app = await startProgram({ stateDir, env: USERS_DESKTOP });
      await scale.fillSignIn(app, server);
      await click(app, '[data-testid="connect-submit"]');
      await scale.openChannel(app, undefined, LONG);
      await waitFor(() => scale.newestHeld(app), {
        ...LONG,
        what: "the channel's history",
      });
      const pid = await webProcessPid(stateDir);
      const label = `${size.operations} × ${size.participations}`;
      const chat = await measure(server, pid, size);
      await goToSection(app, "operations");
      await element(app, '[data-testid="ops-entry"]', LONG);
      const operations = await measure(server, pid, size);
      await click(app, `[data-operation-id="${opId(1)}"]`);
      const chosen = await measure(server, pid, size);
      const largest = size === SIZES[SIZES.length - 1];
      for (const [where, figure] of [
        ["chat open", chat],
        ["Operations open", operations],
        ["one operation chosen", chosen],
      ]) {
        const met = figure <= GOAL_MS;
        console.log(
          `operations event, ${label} operations × participations, ${where}: ` +
            `${figure.toFixed(2)} ms main thread per event ` +
            `(goal: ≤ ${GOAL_MS} ms) ${met ? "met" : largest ? "MISSED" : "over"}`,
        );
        if (largest && !met) missed += 1;
      }
    } finally {
      await app?.close().catch(() => {});
      await server.close().catch(() => {});
    }
  }
} finally {
  await rm(dir, { recursive: true, force: true });
}
process.exit(missed > 0 ? 1 : 0);
