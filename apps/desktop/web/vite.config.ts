import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { servedFonts } from "./scripts/served-fonts.mjs";

// The pages are served from the root of the host's own URI scheme, so asset
// addresses are absolute from "/" and never point at a development server.
export default defineConfig({
  base: "/",
  plugins: [react(), servedFonts()],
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
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    // Room for a loaded two-core machine; the tests themselves use no real waiting.
    testTimeout: 15_000,
  },
});
