// The main window's first frame, drawn at build time into the built page's
// HTML, so that the window shows the interface as soon as the HTML and its
// style sheet are in, instead of after the start scripts have been fetched,
// parsed and run (about a hundred milliseconds more). The page's own code
// draws it, in a simulated window, as it settles for a fresh state folder
// (the host answering as the program does for one); the live page keeps it
// until its own first load is in and then takes it over with its first
// commit, the same screen: its nodes become the live page's, so the window
// is not drawn again. Neighbouring texts are kept apart by a comment, as the
// page drew them.
//
// Each drawing is kept with what it depended on: the media queries the page
// asked, the stored values it read while drawing and whether it walked the
// stored keys (then a store holding any key it did not read gets no frame). A small script in the
// page's head (`first-frame.js`) shows a drawing only when all of those hold
// in the real window, so a window shaped otherwise, a remembered session or a
// stored server address starts from the live page as before. While a drawing
// shows, the script holds the user's input back from the window: nothing in
// it can be focused or clicked until the live page is in.
//
//   node scripts/first-frame.mjs            rewrites dist/index.html (the
//                                           page as built stays as overlay.html)
//   node scripts/first-frame.mjs --draw N   (internal) draws variant N
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const dist = path.join(web, "dist");

// The windows drawn, as answers to media queries; queries a drawing asks
// that are not listed answer false. The window opens 1100×720, which is low
// (under 820 px), and is often made taller; the system may ask for a light
// or a dark look.
const LOW = "(max-height: 819px)";
const LIGHT = "(prefers-color-scheme: light)";
const VARIANTS = [
  { [LOW]: true },
  { [LOW]: true, [LIGHT]: true },
  {},
  { [LIGHT]: true },
];

const SHOWN = "data-first-frame-shown";
const VARIANT = "data-first-frame";
// The frame the host puts in for a returning user, and its data block's id.
const RETURNING = "returning";

if (process.argv[2] === "--draw") {
  const drawing = await draw(VARIANTS[Number(process.argv[3])]);
  process.stdout.write(JSON.stringify(drawing));
  // Timers the page set (its server link, its idle work) are not waited for.
  process.exit(0);
} else {
  await build();
}

/** Draws one variant in a fresh simulated window: its markup and what it read. */
async function draw(answers) {
  process.env.NODE_ENV = "production";
  const { JSDOM } = await import("jsdom");
  const dom = new JSDOM(
    '<!doctype html><html lang="en"><head></head><body><div id="root"></div></body></html>',
    { url: "https://localhost/", pretendToBeVisual: true },
  );
  const win = dom.window;
  const media = {};
  const stored = {};
  win.matchMedia = (query) => {
    const matches = answers[query] ?? false;
    return {
      // Only a query whose answer is read counts: one only listened to
      // draws nothing until it changes.
      get matches() {
        media[query] = matches;
        return matches;
      },
      media: query,
      onchange: null,
      addEventListener() {},
      removeEventListener() {},
      addListener() {},
      removeListener() {},
      dispatchEvent: () => false,
    };
  };
  let walked = false;
  const proto = win.Storage.prototype;
  const getItem = proto.getItem;
  proto.getItem = function (key) {
    const value = getItem.call(this, key);
    stored[key] = value;
    return value;
  };
  // A walk over the stored keys reads keys the drawing cannot name.
  const key = proto.key;
  proto.key = function (index) {
    walked = true;
    return key.call(this, index);
  };
  const length = Object.getOwnPropertyDescriptor(proto, "length");
  Object.defineProperty(proto, "length", {
    ...length,
    get() {
      walked = true;
      return length.get.call(this);
    },
  });
  // The page's modules reach for the window's globals, as in a browser.
  for (const key of Object.getOwnPropertyNames(win)) {
    if (!(key in globalThis)) globalThis[key] = win[key];
  }
  for (const key of ["window", "self", "document", "navigator", "location"]) {
    Object.defineProperty(globalThis, key, {
      value: win[key],
      configurable: true,
      writable: true,
    });
  }
  const server = await pageModules();
  try {
    const { captureFirstFrame } = await server.ssrLoadModule(
      "/src/firstFrame.tsx",
    );
    const frame = await captureFirstFrame(win);
    if (!frame.markup.includes("data-testid"))
      throw new Error("the first frame came out empty");
    return { ...frame, media, stored, walked };
  } finally {
    await server.close();
  }
}

/** Draws every variant and writes them, and the script that picks one, into the page. */
async function build() {
  const drawings = VARIANTS.map((_, i) => {
    const run = spawnSync(
      process.execPath,
      [fileURLToPath(import.meta.url), "--draw", String(i)],
      {
        cwd: web,
        encoding: "utf8",
        maxBuffer: 64 << 20,
      },
    );
    if (run.status !== 0) {
      throw new Error(
        `drawing the first frame failed:\n${run.stderr || run.stdout}`,
      );
    }
    return JSON.parse(run.stdout);
  });
  // One list of stored values for all: each drawing read the same empty store.
  const stored = Object.assign({}, ...drawings.map((d) => d.stored));
  const config = {
    stored,
    walked: drawings.some((d) => d.walked),
    variants: drawings.map((d) => ({ media: d.media })),
  };
  // Windows that draw alike share one frame in the page.
  const frames = [];
  const frameOf = drawings.map((d) => {
    const key = JSON.stringify([d.markup, d.attributes, d.styles]);
    let i = frames.findIndex((f) => f.key === key);
    if (i < 0) i = frames.push({ key, ...d }) - 1;
    return i;
  });
  // What the page had set on the document when it drew each frame (its look:
  // theme, accent, text size and generated palettes), set with the frame.
  const looks = frames.map((f) => ({
    attributes: f.attributes,
    styles: f.styles,
  }));

  const gate = await gateFunctions();
  writeFileSync(
    path.join(dist, "first-frame.js"),
    `// Picks the first frame drawn into this page that the window would draw now:
// one drawn at build time, or the one the host put in for a returning user.
(function () {
  if (/[?&]surface=overlay\\b/.test(location.search)) return;
  var pick = ${gate.pickFirstFrame};
  var holds = ${gate.returningFrameHolds};
  var localDay = ${gate.localDay};
  var digest = ${gate.valueDigest};
  var hold = ${gate.holdFrameInput};
  var root = document.documentElement;
  var show = function (look, shown) {
    window.${gate.release} = hold(window);
    for (var name in look.attributes) root.setAttribute(name, look.attributes[name]);
    for (var id in look.styles) {
      var style = document.createElement("style");
      style.id = id;
      style.textContent = look.styles[id];
      document.head.appendChild(style);
    }
    root.setAttribute("${SHOWN}", shown);
  };
  try {
    var probe = {
      matches: function (q) { return window.matchMedia(q).matches; },
      stored: function (k) { return window.localStorage.getItem(k); },
      keys: function () {
        var s = window.localStorage, all = [];
        for (var i = 0; i < s.length; i++) all.push(s.key(i));
        return all;
      },
      day: function () { return localDay(new Date()); },
      zone: function () { return new Date().getTimezoneOffset(); },
      languages: function () { return Array.prototype.slice.call(navigator.languages || []); },
      width: function () { return window.innerWidth; },
      height: function () { return window.innerHeight; },
    };
    var shown = pick(${JSON.stringify(config)}, probe);
    if (shown >= 0) {
      shown = ${JSON.stringify(frameOf)}[shown];
      show(${JSON.stringify(looks)}[shown], String(shown));
      return;
    }
    var kept = document.getElementById("${RETURNING}-first-frame");
    if (!kept) return;
    var frame = JSON.parse(kept.textContent);
    if (holds(frame.gate, probe, pick, digest)) show(frame.look, "${RETURNING}");
  } catch (e) {
    /* no storage or no media queries: the page starts without a drawing */
  }
})();
`,
  );

  const manifest = JSON.parse(
    readFileSync(path.join(dist, ".vite/manifest.json"), "utf8"),
  );
  const entry = manifest["index.html"];
  const mainKey = (entry.dynamicImports ?? []).find(
    (k) => manifest[k]?.name === "mainPage",
  );
  if (!mainKey) throw new Error("the build has no main page chunk");
  // The main page's scripts are fetched while the first frame is drawn.
  const scripts = [];
  const visit = (key) => {
    const chunk = manifest[key];
    if (!chunk || key === "index.html" || scripts.includes(chunk.file)) return;
    for (const dep of chunk.imports ?? []) visit(dep);
    scripts.push(chunk.file);
  };
  visit(mainKey);
  const styles = manifest[mainKey].css ?? [];

  const file = path.join(dist, "index.html");
  let html = readFileSync(file, "utf8");
  if (html.includes(SHOWN))
    throw new Error("dist/index.html already holds a first frame");
  // The overlay's window loads the page as built: the main surface's first
  // frame and style sheet are nothing it draws.
  writeFileSync(path.join(dist, "overlay.html"), html);
  const head = [
    '<script src="/first-frame.js"></script>',
    `<style>[${VARIANT}]{display:none}${[...frames.keys(), RETURNING]
      .map((i) => `html[${SHOWN}="${i}"] [${VARIANT}="${i}"]`)
      .join(",")}{display:contents}</style>`,
    ...scripts.map(
      (s) => `<link rel="modulepreload" crossorigin href="/${s}">`,
    ),
    ...styles.map((s) => `<link rel="stylesheet" href="/${s}">`),
  ];
  // The script goes first: a script after a style sheet waits for it.
  html = html.replace(
    /<script type="module"/,
    `${head[0]}\n    <script type="module"`,
  );
  html = html.replace("</head>", `${head.slice(1).join("\n    ")}\n  </head>`);
  const markup = frames
    .map((f, i) => `<div ${VARIANT}="${i}">${f.markup}</div>`)
    .join("");
  if (!html.includes('<div id="root"></div>'))
    throw new Error("dist/index.html has no empty #root");
  html = html.replace(
    '<div id="root"></div>',
    `<div id="root">${markup}</div>`,
  );
  writeFileSync(file, html);
}

/** The picking functions' sources, as the page's own module defines them. */
async function gateFunctions() {
  const server = await pageModules();
  try {
    const gate = await server.ssrLoadModule("/src/platform/firstFrameGate.ts");
    return {
      pickFirstFrame: gate.pickFirstFrame.toString(),
      returningFrameHolds: gate.returningFrameHolds.toString(),
      localDay: gate.localDay.toString(),
      valueDigest: gate.valueDigest.toString(),
      holdFrameInput: gate.holdFrameInput.toString(),
      release: gate.FIRST_FRAME_RELEASE,
    };
  } finally {
    await server.close();
  }
}

/** Vite, set up to load the page's own modules into this process. */
async function pageModules() {
  const { createServer } = await import("vite");
  return createServer({
    root: web,
    configFile: path.join(web, "vite.config.ts"),
    logLevel: "error",
    appType: "custom",
    server: { middlewareMode: true, hmr: false, ws: false },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
}
