// Loads one of the pages' TypeScript modules into Node for a benchmark: the
// module and what it imports, bundled by esbuild in memory.
import { build } from "esbuild";
import { fileURLToPath } from "node:url";

export async function loadBundled(pathInSrc) {
  const entry = fileURLToPath(new URL(`../src/${pathInSrc}`, import.meta.url));
  const bundled = await build({
    entryPoints: [entry],
    bundle: true,
    format: "esm",
    platform: "node",
    write: false,
  });
  return import(
    "data:text/javascript;base64," +
      Buffer.from(bundled.outputFiles[0].text).toString("base64")
  );
}
