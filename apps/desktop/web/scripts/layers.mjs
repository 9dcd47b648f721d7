// Fails when a page file imports from a layer above its own. The layers, from
// the bottom: base (pure logic) → platform (the host edge) → ui (views) → app
// (the root). Test helpers (src/test/) and the page start (src/main.tsx) sit
// on top. Views take platform code only as types: they reach the host through
// the services and ports they are given.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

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

const IMPORT =
  /^\s*(import|export)\s+(type\s+)?(?:[^'";]*?\s+from\s+)?["']([^"']+)["']/gm;
// import("…") loads a module when it runs; `typeof import("…")` names its
// type only. Both cross layers like a static import.
const DYNAMIC_IMPORT =
  /(\btypeof\s+)?\bimport\s*\(\s*["'`]([^"'`]+)["'`]\s*\)/g;

/** Every relative import of a text: [index, specifier, whether only types]. */
function importsOf(text) {
  const found = [];
  for (const m of text.matchAll(IMPORT))
    found.push([m.index, m[3], Boolean(m[2])]);
  for (const m of text.matchAll(DYNAMIC_IMPORT))
    found.push([m.index, m[2], Boolean(m[1])]);
  return found;
}

/** The upward imports of one file's text: [line, what] pairs. */
export function upwardImports(file, text) {
  const own = ORDER.indexOf(layerOf(file));
  const isTest = /\.test\.tsx?$/.test(file);
  const found = [];
  for (const [index, spec, typeOnly] of importsOf(text)) {
    if (!spec.startsWith(".")) continue;
    const target = resolve(dirname(file), spec);
    if (!target.startsWith(root + sep)) continue; // case files, scripts
    const layer = layerOf(target);
    const line = text.slice(0, index).split("\n").length;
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
