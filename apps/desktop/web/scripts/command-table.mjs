// Reads the program's command table (apps/desktop/src/commands/command_table.cpp)
// and writes the pages' list of commands from it, so the two never drift:
//   node scripts/command-table.mjs          writes src/platform/host/commandTable.gen.{ts,json}
//   node scripts/command-table.mjs --check  fails when the written files are stale
import { readFileSync, readdirSync, writeFileSync, existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const TABLE_PATH = join(here, "../../src/commands/command_table.cpp");
// The bodies' declarations, whose parameters and results give the types.
export const BODIES_DIR = join(here, "../../src/commands");
export const OUT_TS = join(here, "../src/platform/host/commandTable.gen.ts");
export const OUT_JSON = join(
  here,
  "../src/platform/host/commandTable.gen.json",
);

const ENTRY =
  /\b(async_|disk_)?command<\s*"([^"]+)"\s*,\s*&([\w:]+)\s*((?:,\s*"[^"]*"\s*)*)>\s*\(\s*\)/g;

const withoutComments = (source) =>
  source.replace(/\/\/[^\n]*/g, "").replace(/\/\*[\s\S]*?\*\//g, "");

/** The table's entries in order: name, whether it runs asynchronously, argument keys. */
export function parseCommandTable(source) {
  return readTable(source).map((e) => ({
    name: e.name,
    async: e.async,
    args: e.args,
  }));
}

function readTable(source) {
  const code = withoutComments(source);
  const entries = [];
  for (const m of code.matchAll(ENTRY)) {
    const args = [...(m[4] ?? "").matchAll(/"([^"]*)"/g)].map((a) => a[1]);
    // disk_command runs on the command thread; to the pages it answers like
    // any command that is not async.
    entries.push({
      name: m[2],
      async: m[1] === "async_",
      args,
      body: m[3].split("::").pop(),
    });
  }
  // Every entry the table declares must have been understood; a form this
  // reader does not know would otherwise drop a command silently.
  const declared = (code.match(/\b(?:async_|disk_)?command</g) ?? []).length;
  if (declared !== entries.length)
    throw new Error(
      `command table: ${declared} entries declared, ${entries.length} understood`,
    );
  const names = new Set();
  for (const e of entries) {
    if (names.has(e.name)) throw new Error(`command table: ${e.name} twice`);
    names.add(e.name);
  }
  return entries;
}

// ---- the types, from the bodies' declarations -----------------------------

/** Splits at the commas that are not inside <>, () or {}. */
function topLevelSplit(text) {
  const parts = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if ("<({".includes(c)) depth++;
    else if (">)}".includes(c)) depth--;
    else if (c === "," && depth === 0) {
      parts.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  const last = text.slice(start).trim();
  if (last) parts.push(last);
  return parts;
}

/** `name<A, B>` → ["name", ["A", "B"]]; a plain name has no arguments. */
function templateOf(type) {
  const m = /^([\w:]+)\s*<([\s\S]*)>$/.exec(type);
  return m ? [m[1], topLevelSplit(m[2])] : [type, []];
}

// Parameters the host fills by value instead of a JSON argument (the others it
// fills are references).
const HOST_SUPPLIED_BY_VALUE = new Set(["CallingWindow", "Responder"]);

/**
 * The bodies' declarations in the command headers: name → { result, params,
 * answers }, where `answers` is what a body that answers through its
 * Responder sends (its "// Answers: T" line), and the one-member structs the
 * headers declare as argument wrappers: name → member type.
 */
export function readBodies(headers) {
  const bodies = new Map();
  const wrappers = new Map();
  for (const text of headers) {
    const answers = new Map();
    for (const m of text.matchAll(
      /\/\/\s*Answers:\s*([^\n]+)\n[\s\S]*?\b(\w+)\s*\(/g,
    ))
      answers.set(m[2], m[1].trim().replace(/\.$/, ""));
    const code = withoutComments(text).replace(/#[^\n]*/g, "");
    for (const m of code.matchAll(/\bstruct\s+(\w+)\s*\{([^{}]*)\};/g)) {
      const members = m[2]
        .split(";")
        .map((x) => x.trim())
        .filter(Boolean);
      if (members.length === 1)
        wrappers.set(m[1], members[0].replace(/\s+\w+$/, "").trim());
    }
    for (const m of code.matchAll(
      /([\w:<>,\s&*]+?)\b(\w+)\s*\(([^()]*)\)\s*;/g,
    )) {
      const result = m[1].replace(/^\s*(inline|static)\s+/, "").trim();
      if (!result || /\b(return|using|template)\b/.test(result)) continue;
      const params = topLevelSplit(m[3]).map((p) =>
        p.replace(/\s+\w+$/, "").trim(),
      );
      bodies.set(m[2], { result, params, answers: answers.get(m[2]) });
    }
  }
  return { bodies, wrappers };
}

const NUMBER =
  /^(double|float|int|unsigned|long|std::size_t|(std::)?u?int(8|16|32|64)_t)$/;

/** The page's type of a value the JSON layer writes for a C++ type. */
function tsType(cpp, wrappers) {
  const type = cpp
    .replace(/^const\s+/, "")
    .replace(/\s*&$/, "")
    .trim();
  const [name, args] = templateOf(type);
  const inner = () => tsType(args[0], wrappers);
  const list = (t) => (/[ |]/.test(t) ? `(${t})[]` : `${t}[]`);
  if (/^(std::)?optional$/.test(name)) return `${inner()} | null`;
  if (/^(std::)?vector$/.test(name)) return list(inner());
  if (/^(Result|Reply|std::expected)$/.test(name)) return inner();
  if (args.length) throw new Error(`command types: no page type for ${type}`);
  if (type === "void") return "null";
  if (/^std::string(_view)?$/.test(type)) return "string";
  if (type === "bool") return "boolean";
  if (NUMBER.test(type)) return "number";
  if (type === "json::Value") return "unknown";
  const plain = type.split("::").pop();
  if (wrappers.has(plain)) return tsType(wrappers.get(plain), wrappers);
  return `R.${plain}`;
}

/** Each entry with `argTypes` (key → type, `optional`) and `result` filled in. */
export function typeEntries(entries, { bodies, wrappers }) {
  return entries.map((e) => {
    const body = bodies.get(e.body);
    if (!body) throw new Error(`command types: no declaration of ${e.body}`);
    const json = body.params.filter(
      (p) =>
        !p.endsWith("&") && !HOST_SUPPLIED_BY_VALUE.has(p.split("::").pop()),
    );
    if (json.length !== e.args.length)
      throw new Error(
        `command types: ${e.name} has ${e.args.length} keys for ${json.length} parameters`,
      );
    const argTypes = json.map((p, i) => ({
      key: e.args[i],
      type: tsType(p, wrappers),
      optional: /^(std::)?optional</.test(p.replace(/^const\s+/, "")),
    }));
    let result = body.result;
    if (body.params.some((p) => p.split("::").pop() === "Responder")) {
      if (!body.answers)
        throw new Error(
          `command types: ${e.body} answers itself; say what ("// Answers: T")`,
        );
      result = body.answers;
    }
    // A wrapper struct only stands for its member where it is read as an argument.
    return { ...e, argTypes, result: tsType(result, new Map()) };
  });
}

function renderArgs(argTypes) {
  if (!argTypes.length) return "NoArgs";
  const fields = argTypes.map(
    (a) => `${a.key}${a.optional ? "?" : ""}: ${a.type}`,
  );
  return `{ ${fields.join("; ")} }`;
}

export function renderTs(entries) {
  const lines = entries.map(
    (e) =>
      `  ${e.name}: { async: ${e.async}, args: [${e.args.map((a) => JSON.stringify(a)).join(", ")}] },`,
  );
  const types = entries.map(
    (e) =>
      `  ${e.name}: { args: ${renderArgs(e.argTypes)}; result: ${e.result} };`,
  );
  return `// Generated by scripts/command-table.mjs from the program's command table; do not edit.
import type * as R from "./commandRecords";

export const PROGRAM_COMMANDS = {
${lines.join("\n")}
} as const;

type NoArgs = Record<string, never>;

/** Each command's arguments and answer, read from its body's declaration. */
export interface ProgramCommandTypes {
${types.join("\n")}
}

/** A command the program answers. */
export type ProgramCommand = keyof typeof PROGRAM_COMMANDS;
/** The argument keys the program reads for a command. */
export type ProgramArg<C extends ProgramCommand> =
  (typeof PROGRAM_COMMANDS)[C]["args"][number];
`;
}

export function renderJson(entries) {
  const commands = entries.map((e) => ({
    name: e.name,
    async: e.async,
    args: e.args,
  }));
  return JSON.stringify({ commands }, null, 2) + "\n";
}

/** The typed entries of the program's table, read from its source files. */
export function programEntries(table, headers) {
  return typeEntries(readTable(table), readBodies(headers));
}

function main() {
  const headers = readdirSync(BODIES_DIR)
    .filter((f) => f.endsWith(".hpp"))
    .sort()
    .map((f) => readFileSync(join(BODIES_DIR, f), "utf8"));
  const entries = programEntries(readFileSync(TABLE_PATH, "utf8"), headers);
  const outputs = [
    [OUT_TS, renderTs(entries)],
    [OUT_JSON, renderJson(entries)],
  ];
  if (process.argv.includes("--check")) {
    for (const [path, text] of outputs)
      if (!existsSync(path) || readFileSync(path, "utf8") !== text) {
        console.error(`${path} is stale: run node scripts/command-table.mjs`);
        process.exit(1);
      }
    return;
  }
  for (const [path, text] of outputs)
    if (!existsSync(path) || readFileSync(path, "utf8") !== text)
      writeFileSync(path, text);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
