import { configDefaults, defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { servedFonts } from "./scripts/served-fonts.mjs";
import { jsonCatalogues } from "./scripts/json-catalogues.mjs";

const LOGIC_TESTS = "src/base/**/*.test.ts";

// The pages are served from the root of the host's own URI scheme, so asset
// addresses are absolute from "/" and never point at a development server.
export default defineConfig({
  base: "/",
  plugins: [
    react(),
    servedFonts(),
    jsonCatalogues(/\/src\/base\/i18n\/([a-zA-Z]+\.)?(en|de)\.ts$/),
  ],
  // Tests read the program's command table and the case files in
  // tests/fixtures/ that the native tests share.
  server: { fs: { allow: ["../../.."] } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2048,
    // Which chunks each page loads at start, for the memory benchmark.
    manifest: true,
  },
  test: {
    setupFiles: ["src/test/setup.ts"],
    // Worker threads instead of child processes: each test file still gets a
    // fresh module graph and environment, at less processor time per file.
    pool: "threads",
    restoreMocks: true,
    // Only a hang's limit: the tests themselves use no real waiting, and on a
    // machine busy three times over its cores a test of a few seconds alone
    // takes several times as long.
    testTimeout: 60_000,
    // A document per test file costs more than most of base's tests take, so
    // base's logic runs without one; a base test that needs the DOM says so
    // with a `// @vitest-environment jsdom` first line.
    // Base's files also share one module graph per worker instead of loading
    // it afresh for each file: they mock no module and every spy is restored
    // after its test, and loading was most of their processor time. The
    // pages' files stay isolated: some count renders through mocked modules.
    projects: [
      {
        extends: true,
        test: {
          name: "logic",
          environment: "node",
          include: [LOGIC_TESTS],
          isolate: false,
        },
      },
      {
        extends: true,
        test: {
          name: "dom",
          environment: "jsdom",
          include: ["src/**/*.test.{ts,tsx}"],
          exclude: [...configDefaults.exclude, LOGIC_TESTS],
        },
      },
    ],
  },
});
