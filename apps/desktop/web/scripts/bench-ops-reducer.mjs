// Measures the operations reducer: 10 000 events applied one after another to
// a snapshot of 200 operations with 5 000 participations, beside a baseline
// that only does the least any immutable update must (spread the snapshot and
// the touched list). Prints the median time per event of both and their
// ratio; fails when the reducer needs 1 ms or more per event.
import { loadBundled } from "./bundled.mjs";

const { reduceOps } = await loadBundled("base/ops/reducer.ts");

const LISTS = [
  "operations",
  "units",
  "participations",
  "missions",
  "assetDefinitions",
  "orders",
  "requests",
  "commsGroups",
  "qualifications",
  "memberQualifications",
  "eventAssets",
  "locations",
  "items",
  "positions",
  "logRequests",
  "reservations",
  "transfers",
  "requirements",
  "roomTemplates",
  "lifecycle",
];
const OPERATIONS = 200;
const PARTICIPATIONS = 5000;
const EVENTS = 10000;
const RUNS = 9;

function snapshot() {
  const s = { seq: 0 };
  for (const l of LISTS) s[l] = [];
  for (let i = 0; i < OPERATIONS; i++) {
    s.operations.push({
      id: `op-${i}`,
      name: `Operation ${i}`,
      status: "live",
      revision: 1,
    });
    for (let u = 0; u < 4; u++)
      s.units.push({
        id: `u-${i}-${u}`,
        operationId: `op-${i}`,
        name: `Unit ${u}`,
        revision: 1,
      });
  }
  for (let p = 0; p < PARTICIPATIONS; p++)
    s.participations.push({
      operationId: `op-${p % OPERATIONS}`,
      accountId: `acc-${p}`,
      unitId: `u-${p % OPERATIONS}-${p % 4}`,
      rsvp: "yes",
      operationalState: "active",
      fuelPct: 50,
      revision: 1,
    });
  return s;
}

// Mostly participation changes, as during a live operation, with unit,
// operation and lifecycle changes mixed in.
function events() {
  const out = [];
  for (let n = 0; n < EVENTS; n++) {
    const seq = n + 1;
    const k = n % 10;
    const rev = 2 + Math.floor(n / 10);
    if (k < 7) {
      const p = (n * 7919) % PARTICIPATIONS;
      out.push({
        seq,
        op: {
          type: "upsertParticipation",
          participation: {
            operationId: `op-${p % OPERATIONS}`,
            accountId: `acc-${p}`,
            unitId: `u-${p % OPERATIONS}-0`,
            rsvp: "yes",
            operationalState: "servicing",
            fuelPct: n % 100,
            revision: rev,
          },
        },
      });
    } else if (k === 7) {
      const i = n % OPERATIONS;
      out.push({
        seq,
        op: {
          type: "upsertUnit",
          unit: {
            id: `u-${i}-1`,
            operationId: `op-${i}`,
            name: `Unit ${n}`,
            revision: rev,
          },
        },
      });
    } else if (k === 8) {
      const i = n % OPERATIONS;
      out.push({
        seq,
        op: {
          type: "upsertOperation",
          operation: {
            id: `op-${i}`,
            name: `Operation ${n}`,
            status: "live",
            revision: rev,
          },
        },
      });
    } else {
      out.push({
        seq,
        op: {
          type: "lifecycle",
          entry: { seq, operationId: `op-${n % OPERATIONS}`, kind: "status" },
        },
      });
    }
  }
  return out;
}

const LIST_OF = {
  upsertParticipation: ["participations", "participation"],
  upsertUnit: ["units", "unit"],
  upsertOperation: ["operations", "operation"],
  lifecycle: ["lifecycle", "entry"],
};

// The least an immutable update does: a new snapshot object and a new list
// with the record in it, found by position rather than by key.
function baseline(s, event) {
  const [list, key] = LIST_OF[event.op.type];
  const rows = [...s[list]];
  rows[event.seq % (rows.length || 1)] = event.op[key];
  return { ...s, [list]: rows, seq: event.seq };
}

function time(fn, start, list) {
  let s = start;
  const t0 = performance.now();
  for (const e of list) s = fn(s, e);
  const ms = performance.now() - t0;
  if (s.seq !== EVENTS) throw new Error("the run did not apply every event");
  return ms / list.length;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const start = snapshot();
const list = events();
const ours = [];
const base = [];
for (let r = 0; r < RUNS; r++) {
  base.push(time(baseline, start, list));
  ours.push(time(reduceOps, start, list));
}
const perEvent = median(ours);
const basePerEvent = median(base);
console.log(
  `ops reducer: ${EVENTS} events, ${OPERATIONS} operations, ${PARTICIPATIONS} participations, median of ${RUNS} runs`,
);
console.log(`  reducer   ${(perEvent * 1000).toFixed(1)} µs/event`);
console.log(
  `  baseline  ${(basePerEvent * 1000).toFixed(1)} µs/event (object spread)`,
);
console.log(`  ratio     ${(perEvent / basePerEvent).toFixed(2)}`);
// The figure beside its goal, in the form every benchmark prints.
const met = perEvent < 1;
console.log(
  `ops reducer: ${perEvent.toFixed(3)} ms per event (goal: under 1 ms) ${met ? "met" : "MISSED"}`,
);
if (!met) process.exit(1);
