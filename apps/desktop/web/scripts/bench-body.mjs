// Measures the message body reader on a 20 MB body full of unclosed stars,
// backticks, addresses and mentions, beside a baseline that only looks at
// each character once (a loop over its char codes). Prints the median time of
// both and their ratio, and the reader's time at a quarter of the size, so a
// cost that grows faster than the length shows as a quotient far above 4;
// that quotient is the figure held against its goal.
import { loadBundled } from "./bundled.mjs";

const { parseBody } = await loadBundled("base/chat/body.ts");

const RUNS = 5;
const UNIT = "**a *b `c http://x.io/" + ".".repeat(40) + " @bea ";
const bodyOf = (bytes) => UNIT.repeat(Math.ceil(bytes / UNIT.length));

function baseline(body) {
  let sum = 0;
  for (let i = 0; i < body.length; i++) sum += body.charCodeAt(i);
  return sum;
}

function time(fn, body) {
  const t0 = performance.now();
  fn(body);
  return performance.now() - t0;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const read = (body) => parseBody(body, { markdown: true, selfName: "bea" });

const full = bodyOf(20_000_000);
const quarter = bodyOf(5_000_000);
const ours = [];
const small = [];
const base = [];
for (let r = 0; r < RUNS; r++) {
  base.push(time(baseline, full));
  ours.push(time(read, full));
  small.push(time(read, quarter));
}
console.log(`body reader: ${full.length} characters, median of ${RUNS} runs`);
console.log(`  reader    ${median(ours).toFixed(0)} ms`);
console.log(
  `  baseline  ${median(base).toFixed(0)} ms (one look at each character)`,
);
console.log(`  ratio     ${(median(ours) / median(base)).toFixed(1)}`);

// The figure beside its goal, in the form every benchmark prints: a reader
// linear in the length costs about four times as much for four times the
// text; one that is not shows sixteen times or more.
const growth = median(ours) / median(small);
const met = growth <= 6;
console.log(
  `body reader growth: ${growth.toFixed(2)} for four times the length (goal: at most 6) ${met ? "met" : "MISSED"}`,
);
if (!met) process.exit(1);
