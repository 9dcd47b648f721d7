// Measures how a channel takes live messages: each one put in order into the
// channel's list while 1 000, 10 000 and 100 000 are held. Beside it runs a
// floor doing the least any insert must: the message put in at a position
// already known. Most messages arrive
// last, one in ten a few seconds late, one in twenty is an edit of a recent
// one. Prints the median cost per message of both, their ratio, and the
// figure beside its goal (at most 1 ms per message); fails when one is missed.
import { loadBundled } from "../../apps/desktop/web/scripts/bundled.mjs";

const { insertMessage } = await loadBundled("base/chat/order.ts");

const SIZES = [1_000, 10_000, 100_000];
const MESSAGES = 100;
const RUNS = 9;
const WARM = 3;
const T0 = Date.parse("2026-12-14T10:00:00Z");
const GOAL_MS = 1;

const message = (i, at) => ({
  id: `msg-${String(i).padStart(8, "0")}`,
  channelId: "ch",
  authorId: `acc-${i % 97}`,
  body: `message ${i}`,
  sentAt: new Date(T0 + at * 1000).toISOString(),
});

function held(n) {
  // Pushed, not preallocated: a large preallocated array is sparse in V8,
  // which no list the pages hold is.
  const list = [];
  for (let i = 0; i < n; i++) list.push(message(i, i));
  return list;
}

// Every run gets new message objects, so no time is read before it is timed.
function arrivals(n) {
  const out = [];
  for (let k = 0; k < MESSAGES; k++) {
    const i = n + k;
    if (k % 20 === 19)
      out.push({
        m: { ...message(i - 5, i - 5), body: "edited" },
        known: true,
      });
    else if (k % 10 === 9) out.push({ m: message(i, i - 3), known: false });
    else out.push({ m: message(i, i), known: false });
  }
  return out;
}

// Where each arrival ends up, found once, untimed: the floor is given it.
function places(n, start) {
  const list = [...start];
  return arrivals(n).map((a) => {
    insertMessage(list, a.m, a.known);
    return list.indexOf(a.m);
  });
}

// The floor: the message inserted (or replaced) at a position given.
const floor = (list, arrival, index) => {
  if (arrival.known) list[index] = arrival.m;
  else if (index === list.length) list.push(arrival.m);
  else list.splice(index, 0, arrival.m);
};

// Each run starts from its own copy of the held messages, made before timing.
function run(n, start, apply) {
  const batch = arrivals(n);
  const list = [...start];
  const t0 = performance.now();
  for (let k = 0; k < batch.length; k++) apply(list, batch[k], k);
  const ms = performance.now() - t0;
  return { ms: ms / batch.length, list };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
let missed = false;
console.log(
  `chat order: ${MESSAGES} live messages per run, median of ${RUNS} runs`,
);
for (const n of SIZES) {
  const start = held(n);
  const at = places(n, start);
  const ours = [];
  const base = [];
  // The first runs warm the compiler and are not counted.
  for (let r = -WARM; r < RUNS; r++) {
    const b = run(n, start, (list, a, k) => floor(list, a, at[k]));
    const o = run(n, start, (list, a) => insertMessage(list, a.m, a.known));
    if (o.list.some((m, i) => m.id !== b.list[i].id))
      throw new Error("the ordered list differs from the floor's");
    if (r < 0) continue;
    base.push(b.ms);
    ours.push(o.ms);
  }
  const per = median(ours);
  const floorPer = median(base);
  const met = per <= GOAL_MS;
  if (!met) missed = true;
  console.log(
    `  ${String(n).padStart(7)} held: ${(per * 1000).toFixed(1)} µs/message, floor ${(floorPer * 1000).toFixed(1)} µs, ratio ${(per / floorPer).toFixed(2)}`,
  );
  console.log(
    `chat order at ${n} held: ${per.toFixed(3)} ms per message (goal: at most ${GOAL_MS} ms) ${met ? "met" : "MISSED"}`,
  );
}
if (missed) process.exit(1);
