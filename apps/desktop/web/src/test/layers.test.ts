import { describe, expect, it } from "vitest";
import { root, upwardImports } from "../../scripts/layers.mjs";

const src = root + "/";

describe("the layer rule", () => {
  it.each([
    ["base/x.ts", `import { a } from "../platform/host/bridge";`, 1],
    ["platform/x.ts", `import type { A } from "../ui/kit";`, 1],
    ["ui/x.tsx", `export { b } from "../app/AppRoot";`, 1],
    ["ui/x.tsx", `import { invoke } from "../platform/host/native";`, 1],
    ["ui/x.tsx", `import type { Host } from "../platform/host/bridge";`, 0],
    ["app/x.ts", `import { a } from "../ui/kit";\nimport b from "react";`, 0],
    ["base/x.test.ts", `import { renderApp } from "../test/app";`, 0],
  ])("%s: %s has %i upward import(s)", (file, text, count) =>
    expect(upwardImports(src + file, text)).toHaveLength(count),
  );
});
