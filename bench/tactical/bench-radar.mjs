// Measures one frame of the squad radar as the Radar tab makes it: the
// contacts worked out from the rows, the elevation bands, the labels placed
// and the scope drawn. Two radars side by side, both with 100 sharing
// members on a 20 km scope:
//   idle   — nobody moves; every frame draws the same picture;
//   busy   — every member reports five times a second, so a 60 Hz frame
//            takes in about eight new rows before it is drawn.
// The figure is the 95th percentile of a frame's time, busy against idle,
// each the median of repetitions (target: busy at most 2× idle).
import { mkdir, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const web = fileURLToPath(new URL("../../apps/desktop/web/", import.meta.url));
const require = createRequire(web + "package.json");
const { build } = require("esbuild");
const bundled = await build({
  stdin: {
    contents: `
      export { RadarScope } from "./src/ui/tactical/radar/RadarScope";
      export * from "./src/base/tactical/radar/geometry";
      export { createElement } from "react";
      export { renderToStaticMarkup } from "react-dom/server";
    `,
    resolveDir: web,
    loader: "ts",
  },
  bundle: true,
  format: "esm",
  platform: "node",
  jsx: "automatic",
  loader: { ".css": "empty" },
  // React stays outside so it loads as node loads it, in production mode.
  external: ["react", "react-dom", "react/jsx-runtime", "react-dom/server"],
  write: false,
});
// Written beside the pages' packages so the bundle finds React there.
const out = web + "node_modules/.cache/bench-radar.mjs";
await mkdir(web + "node_modules/.cache", { recursive: true });
await writeFile(out, bundled.outputFiles[0].text);
process.env.NODE_ENV = "production";
const m = await import(pathToFileURL(out).href);

const MEMBERS = 100;
const FRAMES = 600; // ten seconds at 60 Hz
const RUNS = 7;
const RANGE = 20000;
const FRAME_MS = 1000 / 60;
const FRAME_ID = "planetary:stanton.crusader.daymar";

const rowOf = (i, t) => ({
  accountId: `acc-${String(i).padStart(3, "0")}`,
  operationId: "op",
  unitId: `unit-${i % 5}`,
  callsign: `M${i}`,
  state: "live",
  receivedAt: t,
  observation: {
    frameId: FRAME_ID,
    x: Math.sin(i + t / 9000) * 9000,
    y: Math.cos(i * 1.7 + t / 9000) * 9000,
    z: 2000 + Math.sin(i + t / 3000) * 60,
    headingDeg: (i * 37 + t / 100) % 360,
    source: i % 3 === 0 ? "simulated" : "manual",
  },
});

function frameCost(rows, bands, now) {
  const start = performance.now();
  const own = {
    frameId: FRAME_ID,
    x: 0,
    y: 0,
    z: 2000,
    headingDeg: 90,
    source: "manual",
  };
  const list = m.contacts(own, [...rows.values()], {
    rangeM: RANGE,
    nowMs: now,
    serverOffsetMs: 0,
  });
  const band = bands.update(`me|${FRAME_ID}`, list);
  const scope = list.map((c) => ({
    id: c.position.accountId,
    name: c.position.callsign,
    relation: c.relation,
    state: c.state,
    source: c.position.observation.source,
    headingDeg: c.headingDeg,
    band: band.get(c.position.accountId) ?? "unknown",
    assignment: "",
    description: c.position.callsign,
  }));
  const html = m.renderToStaticMarkup(
    m.createElement(m.RadarScope, {
      contacts: scope,
      rangeM: RANGE,
      headingUpDeg: null,
      own: { state: "live", source: "manual", headingDeg: 90 },
      size: 280,
      label: "Squad radar",
    }),
  );
  if (html.length < 100) throw new Error("the scope drew nothing");
  return performance.now() - start;
}

function run(moving) {
  const rows = new Map();
  for (let i = 0; i < MEMBERS; i++)
    rows.set(`acc-${String(i).padStart(3, "0")}`, rowOf(i, 0));
  const bands = new m.BandMemory();
  const costs = [];
  let next = 0; // the next report, in member-reports since the start
  for (let f = 0; f < FRAMES; f++) {
    const now = f * FRAME_MS;
    if (moving) {
      // Every member reports every 200 ms, spread evenly over the period.
      const due = Math.floor((now / 200) * MEMBERS);
      for (; next < due; next++) {
        const r = rowOf(next % MEMBERS, now);
        rows.set(r.accountId, r);
      }
    }
    costs.push(frameCost(rows, bands, now));
  }
  return costs;
}

const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

run(true); // warm both paths before measuring
run(false);
const idle = [];
const busy = [];
for (let r = 0; r < RUNS; r++) {
  idle.push(p95(run(false)));
  busy.push(p95(run(true)));
}
const i = median(idle);
const b = median(busy);
const ratio = b / i;
console.log(
  `squad radar: ${MEMBERS} members, ${FRAMES} frames at 60 Hz; p95 frame time, median of ${RUNS} runs`,
);
console.log(`  idle   ${i.toFixed(3)} ms`);
console.log(`  busy   ${b.toFixed(3)} ms   (100 members at 5 Hz)`);
console.log(`  ratio  ${ratio.toFixed(2)}×   target ≤ 2.00×`);
if (ratio > 2) process.exit(1);
