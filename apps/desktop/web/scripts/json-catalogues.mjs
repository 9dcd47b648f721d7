// The language catalogues go into the built pages as JSON text handed to
// JSON.parse rather than as object literals of thousands of texts, which the
// script engine would have to compile and run before the first screen (the
// English texts are loaded at start). Each module whose path matches is
// bundled (with the text constants it imports) and run once at build time;
// every one of its exports must be a flat record of texts. Tests and the
// development server see the modules as written. esbuild comes with Vite.
import { build } from "esbuild";
import path from "node:path";

/** Modules whose path matches `pattern` have their exports become JSON. */
export function jsonCatalogues(pattern) {
  let root = "";
  return {
    name: "json-catalogues",
    apply: "build",
    enforce: "pre",
    configResolved(config) {
      root = config.root;
    },
    async load(id) {
      if (!pattern.test(id)) return null;
      this.addWatchFile(id);
      try {
        return await catalogueModule(id);
      } catch (error) {
        this.error(`${path.relative(root, id)}: ${error.message}`);
      }
    },
  };
}

/** The module at `id` as the build serves it: its exports as JSON text. */
export async function catalogueModule(id) {
  const bundled = await build({
    entryPoints: [id],
    bundle: true,
    format: "esm",
    platform: "neutral",
    write: false,
    logLevel: "silent",
  });
  const code = bundled.outputFiles[0].text;
  return jsonModule(
    await import(
      `data:text/javascript;base64,${Buffer.from(code).toString("base64")}`
    ),
  );
}

/** A module exporting the same records of texts, each as JSON text. */
export function jsonModule(exports) {
  const lines = [];
  for (const [key, value] of Object.entries(exports)) {
    if (!isTexts(value))
      throw new Error(`export ${key} is not a record of texts`);
    const json = JSON.stringify(value);
    lines.push(
      `export const ${key} = /* @__PURE__ */ JSON.parse(${JSON.stringify(json)});`,
    );
  }
  return lines.join("\n");
}

function isTexts(value) {
  return (
    value !== null &&
    typeof value === "object" &&
    Object.getPrototypeOf(value) === Object.prototype &&
    Object.values(value).every((v) => typeof v === "string")
  );
}
