// Measures the tactical board reducer of the pages, beside a baseline that
// only does the least any immutable update must (spread the snapshot and the
// touched list):
//   1. one event applied to a board of 500 units, 200 routes and 100 zones
//      (target: median at most 1 ms per event);
//   2. a replay of 5000 events into an empty copy (target: at most 500 ms).
// Prints each median beside its target and fails when one is missed.
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const web = fileURLToPath(new URL("../../apps/desktop/web/", import.meta.url));
const { build } = createRequire(web + "package.json")("esbuild");
const bundled = await build({
  entryPoints: [web + "src/base/tactical/reducer.ts"],
  bundle: true,
  format: "esm",
  platform: "node",
  write: false,
});
const { applyTacticalEvent } = await import(
  "data:text/javascript;base64," +
    Buffer.from(bundled.outputFiles[0].text).toString("base64")
);

const RUNS = 9;
const AT = "2026-12-14T10:00:00.000Z";
const LISTS = [
  "units",
  "objectives",
  "connections",
  "wings",
  "zones",
  "orders",
  "alerts",
  "strokes",
  "routes",
  "assignments",
  "readyResponses",
  "incidents",
  "countdowns",
  "graphics",
];

const unit = (i, revision) => ({
  id: `unit-${i}`,
  callsign: `U${i}`,
  x: i,
  y: i,
  role: "member",
  status: "ready",
  rosterUnitId: "",
  updatedAt: AT,
  revision,
});
const route = (i, revision) => ({
  id: `route-${i}`,
  unitId: `unit-${i}`,
  wingId: null,
  kind: "movement",
  status: "planning",
  priority: 3,
  color: "",
  style: "",
  visibility: "all",
  waypoints: Array.from({ length: 6 }, (_, w) => ({
    id: `wp-${i}-${w}`,
    x: w * 10,
    y: i,
    label: "",
    type: "regular",
    status: "pending",
    notes: "",
    etaSeconds: null,
    completedBy: null,
    completedAt: null,
  })),
  revision,
});
const zone = (i, revision) => ({
  id: `zone-${i}`,
  label: `Z${i}`,
  shape: "polygon",
  areaType: "ao",
  x: i,
  y: i,
  width: 0,
  height: 0,
  radius: 0,
  sides: 0,
  points: [0, 0, 10, 0, 10, 10, 0, 10],
  revision,
});

function emptyCopy() {
  const s = {
    boardId: "b",
    seq: 0,
    revision: 1,
    board: {
      id: "b",
      name: "Bench",
      status: "planning",
      briefing: "",
      phase: "planning",
      phaseEnteredAt: "",
      phaseEnteredBy: "",
      locked: false,
      lockedBy: "",
      lockedAt: "",
      countdown: {
        status: "none",
        label: "",
        durationMs: 0,
        startedAt: "",
        endsAt: "",
        pausedRemainingMs: 0,
        startedBy: "",
        generation: 0,
      },
      readyCheck: {
        id: "",
        status: "none",
        prompt: "",
        startedBy: "",
        startedAt: "",
        expiresAt: "",
        closedBy: "",
        closedAt: "",
        roster: [],
      },
      revision: 1,
    },
  };
  for (const l of LISTS) s[l] = [];
  return s;
}

function bigBoard() {
  const s = emptyCopy();
  s.seq = 1000;
  for (let i = 0; i < 500; i++) s.units.push(unit(i, 1));
  for (let i = 0; i < 200; i++) s.routes.push(route(i, 1));
  for (let i = 0; i < 100; i++) s.zones.push(zone(i, 1));
  for (let w = 0; w < 10; w++)
    s.wings.push({
      id: `wing-${w}`,
      name: `W${w}`,
      color: "#22d3ee",
      memberIds: Array.from({ length: 50 }, (_, k) => `unit-${w * 50 + k}`),
      revision: 1,
    });
  for (let i = 1; i < 500; i++)
    s.connections.push({
      id: `link-${i}`,
      fromId: "unit-0",
      toId: `unit-${i}`,
      kind: "command",
      revision: 1,
    });
  return s;
}

// A live board's traffic: mostly moves, with record changes mixed in.
function opFor(n, revision) {
  switch (n % 5) {
    case 0:
    case 1:
      return {
        type: "moveNode",
        id: `unit-${(n * 7) % 500}`,
        x: n,
        y: n,
        revision,
      };
    case 2:
      return { type: "upsertUnit", unit: unit((n * 13) % 500, revision) };
    case 3:
      return { type: "upsertRoute", route: route((n * 11) % 200, revision) };
    default:
      return { type: "upsertZone", zone: zone((n * 3) % 100, revision) };
  }
}

// The least an immutable update does: a new snapshot and a new list with
// the record put in by position.
const LIST_OF = {
  moveNode: ["units"],
  upsertUnit: ["units", "unit"],
  upsertRoute: ["routes", "route"],
  upsertZone: ["zones", "zone"],
};
function baseline(s, event) {
  const [list, key] = LIST_OF[event.op.type];
  const rows = [...s[list]];
  rows[event.seq % rows.length || 0] = key ? event.op[key] : rows[0];
  return { ...s, [list]: rows, seq: event.seq };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// 1. One event against the full board, many times over (each to the same board).
const board = bigBoard();
const single = Array.from({ length: 2000 }, (_, n) => ({
  boardId: "b",
  seq: board.seq + 1,
  at: AT,
  op: opFor(n, 2),
}));
function perEvent(fn) {
  const t0 = performance.now();
  for (const e of single) {
    const out = fn(board, e);
    if (out.kind !== undefined && out.kind !== "applied")
      throw new Error("not applied");
  }
  return (performance.now() - t0) / single.length;
}

// 2. A replay into an empty copy: creations first, then changes.
const replay = [];
for (let n = 0; n < 5000; n++) {
  const seq = n + 1;
  let op;
  if (n < 500) op = { type: "upsertUnit", unit: unit(n, 1) };
  else if (n < 700) op = { type: "upsertRoute", route: route(n - 500, 1) };
  else if (n < 800) op = { type: "upsertZone", zone: zone(n - 700, 1) };
  else op = opFor(n, 2 + Math.floor(n / 500));
  replay.push({ boardId: "b", seq, at: AT, op });
}
function replayAll() {
  let s = emptyCopy();
  const t0 = performance.now();
  for (const e of replay) {
    const out = applyTacticalEvent(s, e);
    if (out.kind !== "applied") throw new Error(`event ${e.seq}: ${out.kind}`);
    s = out.snapshot;
  }
  const ms = performance.now() - t0;
  if (s.units.length !== 500 || s.seq !== 5000)
    throw new Error("the replay lost records");
  return ms;
}

const ours = [];
const base = [];
const replays = [];
for (let r = 0; r < RUNS; r++) {
  base.push(perEvent(baseline));
  ours.push(perEvent((s, e) => applyTacticalEvent(s, e)));
  replays.push(replayAll());
}
const one = median(ours);
const oneBase = median(base);
const all = median(replays);
console.log(
  `tactical reducer: board of 500 units, 200 routes, 100 zones; median of ${RUNS} runs`,
);
console.log(
  `  one event     ${(one * 1000).toFixed(1)} µs   target ≤ 1000 µs   (baseline ${(oneBase * 1000).toFixed(1)} µs, ratio ${(one / oneBase).toFixed(2)})`,
);
console.log(`  5000 replay   ${all.toFixed(1)} ms   target ≤ 500 ms`);
let failed = false;
if (one > 1) {
  console.error(`one event takes ${one.toFixed(3)} ms; the bound is 1 ms`);
  failed = true;
}
if (all > 500) {
  console.error(`the replay takes ${all.toFixed(1)} ms; the bound is 500 ms`);
  failed = true;
}
if (failed) process.exit(1);
