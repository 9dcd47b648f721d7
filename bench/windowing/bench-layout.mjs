// What laying out a long list costs when it changes: the member pane after
// one presence change (a member moved between its groups), at 50, 5 000 and
// 50 000 members, with a few screens of rows measured at other than their
// estimate, the change itself left out of the time. Ours lays the rows out as the windowed list does (the estimates'
// sum and the measured rows' differences, each found by key) and works out
// the drawn window and its spacers; beside it, the same answers from every
// row's height summed into one array of tops. Prints the median per change
// of both and their ratio; the goal is that ours does not grow with the list:
// at 50 000 members at most twice its cost at 5 000 (ten times the rows, the
// same rows measured).
import { loadBundled } from "../../apps/desktop/web/scripts/bundled.mjs";

const { RowLayout, rowOffsets, visibleRows, piecesOf, drawnRows } =
  await loadBundled("base/kit/windowing.ts");
const { memberGroups, moveMember, keyIndex } = await loadBundled(
  "base/community/memberGroups.ts",
);

const SIZES = [50, 5_000, 50_000];
const CHANGES = 200;
const RUNS = 9;
const WARM = 3;
const ESTIMATE = 44;
const MEASURED = 120;
const VIEW = { top: 44 * 40, height: 900 };
const STATES = ["online", "idle", "away", "offline"];

function setup(n) {
  const members = Array.from({ length: n }, (_, i) => ({
    id: `acc-${String(i).padStart(6, "0")}`,
    presence: STATES[i % 4],
  }));
  const groups = memberGroups(members);
  // Rows drawn so far, some taller than their estimate (a status line).
  const heights = new Map();
  for (let i = 0; i < Math.min(n, MEASURED); i++)
    heights.set(groups.keys[i], i % 3 === 0 ? 62 : ESTIMATE);
  const changes = Array.from({ length: CHANGES }, (_, k) => {
    const m = members[(k * 7919) % n];
    return { id: m.id, presence: STATES[(k + 1) % 4] };
  });
  return {
    groups,
    heights,
    changes,
    current: new Map(members.map((m) => [m.id, m])),
  };
}

// The change itself is the groups' work, timed elsewhere: here only the layout.
function move(s, change) {
  const was = s.current.get(change.id);
  const now = { ...was, presence: change.presence };
  if (!moveMember(s.groups, was, now))
    throw new Error("the groups lost their order");
  s.current.set(change.id, now);
}

function window(tops, count) {
  const range = visibleRows(tops, VIEW.top, VIEW.height, 8);
  const drawn = drawnRows(range, [0], count);
  return piecesOf(tops, drawn, 0, count).length;
}

function ours(n) {
  const s = setup(n);
  return () => {
    let seen = 0;
    let ms = 0;
    for (const change of s.changes) {
      move(s, change);
      const t0 = performance.now();
      const measured = [];
      for (const [key, h] of s.heights) {
        if (h === ESTIMATE) continue;
        const i = keyIndex(s.groups, key);
        if (i !== undefined) measured.push([i, h]);
      }
      const layout = new RowLayout(s.groups.keys.length, ESTIMATE, measured);
      seen += window(layout, layout.count);
      ms += performance.now() - t0;
    }
    return { ms: ms / s.changes.length, seen };
  };
}

function summed(n) {
  const s = setup(n);
  return () => {
    let seen = 0;
    let ms = 0;
    for (const change of s.changes) {
      move(s, change);
      const t0 = performance.now();
      const keys = s.groups.keys;
      const heights = new Float64Array(keys.length);
      for (let i = 0; i < keys.length; i++)
        heights[i] = s.heights.get(keys[i]) ?? ESTIMATE;
      seen += window(rowOffsets(heights), keys.length);
      ms += performance.now() - t0;
    }
    return { ms: ms / s.changes.length, seen };
  };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function measure(n) {
  const a = [];
  const b = [];
  const o = ours(n);
  const f = summed(n);
  for (let r = -WARM; r < RUNS; r++) {
    const x = f();
    const y = o();
    if (x.seen !== y.seen)
      throw new Error(`${n} members: the two layouts drew different windows`);
    if (r >= 0) {
      b.push(x.ms);
      a.push(y.ms);
    }
  }
  return { ours: median(a), summed: median(b) };
}

console.log(
  `member pane layout: ${CHANGES} presence changes per run, median of ${RUNS} runs`,
);
const figures = SIZES.map((n) => ({ n, ...measure(n) }));
for (const f of figures)
  console.log(
    `  ${String(f.n).padStart(6)} members: ${f.ours.toFixed(4)} ms per change (every row summed: ${f.summed.toFixed(4)} ms, ×${(f.summed / f.ours).toFixed(1)})`,
  );
const growth = figures[2].ours / figures[1].ours;
const met = growth <= 2;
console.log(
  `  50 000 against 5 000 members: ×${growth.toFixed(2)} (goal ≤ 2×) ${met ? "met" : "MISSED"}`,
);
process.exit(met ? 0 : 1);
