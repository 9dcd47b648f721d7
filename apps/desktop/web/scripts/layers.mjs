// Fails when a page file imports from a layer above its own. The layers, from
// the bottom: base (pure logic) → platform (the host edge) → ui (views) → app
// (the root). Test helpers (src/test/) and the page start (src/main.tsx) sit
// on top. Views take platform code only as types: they reach the host through
// the services and ports they are given.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";

const ORDER = ["base", "platform", "ui", "app", "test"];
export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../src");

function layerOf(file) {
  const top = relative(root, file).split(sep)[0];
  if (ORDER.includes(top)) return top;
  return "test"; // main.tsx and anything else at the top
}

function* sources(dir) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* sources(path);
    else if (/\.(ts|tsx)$/.test(name)) yield path;
  }
}

/**
 * Every import of a text, read by the TypeScript parser so that comments,
 * line breaks and strings never hide one: {index, spec, typeOnly} for a
 * written-out module (static imports and exports, import(), `typeof
 * import()`, the folders an import.meta.glob pattern reaches), and
 * {index, spec: null} for an import() whose module is computed, which no
 * check can follow.
 */
function importsOf(file, text) {
  if (read.file === file && read.text === text) return read.found;
  const source = ts.createSourceFile(
    file,
    text,
    ts.ScriptTarget.Latest,
    true,
    file.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS,
  );
  const found = [];
  const add = (node, spec, typeOnly) =>
    found.push({ index: node.getStart(source), spec, typeOnly });
  const literal = (node) =>
    node && ts.isStringLiteralLike(node) ? node.text : null;
  const visit = (node) => {
    if (ts.isImportDeclaration(node)) {
      add(
        node,
        literal(node.moduleSpecifier),
        Boolean(node.importClause?.isTypeOnly),
      );
    } else if (ts.isExportDeclaration(node) && node.moduleSpecifier) {
      add(node, literal(node.moduleSpecifier), node.isTypeOnly);
    } else if (
      ts.isImportEqualsDeclaration(node) &&
      ts.isExternalModuleReference(node.moduleReference)
    ) {
      add(node, literal(node.moduleReference.expression), node.isTypeOnly);
    } else if (ts.isImportTypeNode(node)) {
      add(
        node,
        ts.isLiteralTypeNode(node.argument)
          ? literal(node.argument.literal)
          : null,
        true,
      );
    } else if (
      ts.isCallExpression(node) &&
      node.expression.kind === ts.SyntaxKind.ImportKeyword
    ) {
      add(node, literal(node.arguments[0]), false);
    } else if (ts.isCallExpression(node) && isMetaGlob(node.expression)) {
      const [first] = node.arguments;
      const patterns =
        first && ts.isArrayLiteralExpression(first) ? first.elements : [first];
      for (const pattern of patterns) {
        const text = literal(pattern);
        // A pattern reaches every folder below its fixed part; "!" only
        // leaves files out.
        if (text === null) add(node, null, false);
        else if (!text.startsWith("!")) add(node, fixedPart(text), false);
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  read = { file, text, found };
  return found;
}
// The last file read: each check of a file asks for its imports.
let read = {};

/** `import.meta.glob` (or its eager or typed forms). */
function isMetaGlob(callee) {
  return (
    ts.isPropertyAccessExpression(callee) &&
    callee.name.text.startsWith("glob") &&
    ts.isMetaProperty(callee.expression) &&
    callee.expression.keywordToken === ts.SyntaxKind.ImportKeyword
  );
}

/** A glob pattern up to its last folder without wildcards. */
function fixedPart(pattern) {
  const wild = pattern.search(/[*?{}[\]!]/);
  if (wild < 0) return pattern;
  const slash = pattern.lastIndexOf("/", wild);
  return slash < 0 ? "." : pattern.slice(0, slash) || "/";
}

// Tests that load case files or a module by a computed name; each was read
// for what it loads.
const COMPUTED_IMPORTS = new Set([
  "base/tactical/methods.test.ts",
  "base/theme/nameInk.test.ts",
]);

const lineOf = (text, index) => text.slice(0, index).split("\n").length;

/** The upward imports of one file's text: [line, what] pairs. */
export function upwardImports(file, text) {
  const own = ORDER.indexOf(layerOf(file));
  const isTest = /\.test\.tsx?$/.test(file);
  const found = [];
  for (const { index, spec, typeOnly } of importsOf(file, text)) {
    const line = lineOf(text, index);
    if (spec === null) {
      if (!COMPUTED_IMPORTS.has(relative(root, file).split(sep).join("/")))
        found.push([
          line,
          "an import of a computed module, which no check can follow: write the path out",
        ]);
      continue;
    }
    if (!spec.startsWith(".")) continue;
    const target = resolve(dirname(file), spec);
    if (target !== root && !target.startsWith(root + sep)) continue; // case files, scripts
    const layer = target === root ? "test" : layerOf(target);
    // A test may use the test helpers of any layer.
    if (isTest && layer === "test") continue;
    if (ORDER.indexOf(layer) > own)
      found.push([line, `${layerOf(file)} imports ${layer}: ${spec}`]);
    else if (
      layerOf(file) === "ui" &&
      layer === "platform" &&
      !typeOnly &&
      !isTest
    )
      found.push([
        line,
        `a view imports host code, not only its types: ${spec}`,
      ]);
  }
  return found;
}

// Within a layer, a feature folder uses the layer's shared folders and the
// files at the layer's top, and of the other features only those it is
// listed with below: what the pages do today, kept from growing unnoticed. A
// new link between two features is a choice made here, in review. Tests are
// free to reach any feature of their layer.
const SHARED_FOLDERS = {
  base: ["kit", "i18n", "server", "parse"],
  platform: ["host"],
  ui: ["kit", "i18n", "org", "catalog"],
  app: ["kit", "i18n", "server"],
};
const FEATURE_LINKS = {
  app: {
    calendar: ["dock"],
    community: ["root"],
    logistics: ["catalog"],
    onboarding: ["dock"],
    ops: ["dock"],
    overlay: ["ops"],
    palette: ["dock", "root"],
    root: ["chat"],
    server: ["chat", "ops", "voice"],
    serverProfile: ["catalog"],
    // The main surface's own parts, composed by the root from the features.
    shell: [
      "account",
      "community",
      "devices",
      "dock",
      "notify",
      "ops",
      "overlay",
      "root",
      "voice",
    ],
    tactical: ["catalog", "ops"],
    voice: ["notify"],
  },
  base: {
    analytics: ["training"],
    appearance: ["settings", "theme"],
    automation: ["training"],
    community: ["ops", "root", "settings", "voice"],
    connection: [
      "debrief",
      "devices",
      "dock",
      "onboarding",
      "ops",
      "preflight",
      "schedule",
    ],
    dock: ["ops"],
    games: ["settings"],
    i18n: ["settings", "theme"],
    logistics: ["ops"],
    notify: ["chat", "dock"],
    overlay: ["devices", "tactical"],
    parse: ["ops", "schedule"],
    schedule: ["ops"],
    server: ["chat"],
    serverProfile: ["catalog"],
    settings: ["games"],
    tactical: ["connection", "ops", "orders", "palette", "telemetry"],
    telemetry: ["ops"],
    theme: ["settings"],
    voice: ["settings"],
  },
  ui: {
    chat: ["keybinds"],
    community: ["identity", "theme"],
    knowledge: ["chat"],
    nav: ["community"],
    ops: ["community", "debrief", "orders", "preflight"],
    orders: ["ops"],
    overlay: ["tactical"],
    settings: ["keybinds", "theme"],
    tactical: ["keybinds", "ops"],
  },
};

/** Imports between two feature folders of one layer not listed: [line, what] pairs. */
export function featureImports(file, text) {
  const [layer, feature, rest] = relative(root, file).split(sep);
  if (!SHARED_FOLDERS[layer] || rest === undefined) return [];
  if (/\.test\.tsx?$/.test(file)) return [];
  const found = [];
  for (const { index, spec } of importsOf(file, text)) {
    if (spec === null || !spec.startsWith(".")) continue;
    const [toLayer, to, below] = relative(
      root,
      resolve(dirname(file), spec),
    ).split(sep);
    if (toLayer !== layer || below === undefined || to === feature) continue;
    if (SHARED_FOLDERS[layer].includes(to)) continue;
    if (FEATURE_LINKS[layer]?.[feature]?.includes(to)) continue;
    found.push([
      lineOf(text, index),
      `${layer}/${feature} imports the feature ${layer}/${to}: ${spec} (not among the links between features)`,
    ]);
  }
  return found;
}

// A view reaches the host only through the port it is given: it takes no
// bridge from the page services and never touches the window's channel.
const HOST_REACH = [
  /\buseHost\s*\(/g,
  /\buseServices\(\)\s*\.\s*host\b/g,
  /\{[^}]*\bhost\b[^}]*\}\s*=\s*useServices\(\)/g,
  /__CORVALEN_IPC__/g,
  // The page services hold the bridge for the root; no view names its type.
  /\bHostBridge\b/g,
];
const SERVICES = join("ui", "context.tsx");

/** The places where a view reaches the host past its port: [line, what] pairs. */
export function hostReach(file, text) {
  if (layerOf(file) !== "ui" || /\.test\.tsx?$/.test(file)) return [];
  if (relative(root, file) === SERVICES) return [];
  const found = [];
  for (const pattern of HOST_REACH)
    for (const m of text.matchAll(pattern))
      found.push([
        text.slice(0, m.index).split("\n").length,
        `a view reaches the host past its port: ${m[0].replace(/\s+/g, " ")}`,
      ]);
  return found;
}

// The engine draws a native select's open list in the desktop's own light
// look, whatever the theme; views use the kit's Select instead.
const NATIVE_SELECT = /<select\b/g;

/** The native selects a view draws: [line, what] pairs. */
export function nativeSelects(file, text) {
  if (!/\.tsx$/.test(file) || /\.test\.tsx$/.test(file)) return [];
  return [...text.matchAll(NATIVE_SELECT)].map((m) => [
    text.slice(0, m.index).split("\n").length,
    "a native <select> (its list ignores the theme): use Select from ui/kit/Select",
  ]);
}

// The same holds for the engine's date and time pickers and a datalist's
// suggestions: views use the kit's DateInput, TimeInput, DateTimeInput and
// Combobox, which draw theirs in the page.
const NATIVE_PICKERS = [
  [
    /\btype=\{?\s*["'](date|time|datetime-local|month|week)["']/g,
    (m) =>
      `a native ${m[1]} field (its picker ignores the theme): use the kit's fields from ui/kit/DateField`,
  ],
  [
    /<datalist\b/g,
    () =>
      "a native <datalist> (its list ignores the theme): use Combobox from ui/kit/Combobox",
  ],
];

/** The native date, time and suggestion popups a view opens: [line, what] pairs. */
export function nativePickers(file, text) {
  if (!/\.tsx$/.test(file) || /\.test\.tsx$/.test(file)) return [];
  const found = [];
  for (const [pattern, what] of NATIVE_PICKERS)
    for (const m of text.matchAll(pattern))
      found.push([text.slice(0, m.index).split("\n").length, what(m)]);
  return found;
}

function main() {
  let failures = 0;
  for (const file of sources(root)) {
    const text = readFileSync(file, "utf8");
    for (const [line, what] of [
      ...upwardImports(file, text),
      ...featureImports(file, text),
      ...hostReach(file, text),
      ...nativeSelects(file, text),
      ...nativePickers(file, text),
    ]) {
      console.error(`${relative(process.cwd(), file)}:${line}: ${what}`);
      failures++;
    }
  }
  if (failures) {
    console.error(`layers: ${failures} finding(s) against the layer order`);
    process.exit(1);
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
