import { describe, expect, it } from "vitest";
import {
  featureImports,
  hostReach,
  nativePickers,
  nativeSelects,
  root,
  upwardImports,
} from "../../scripts/layers.mjs";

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
    ["base/x.ts", `const m = await import("../app/AppRoot");`, 1],
    ["platform/x.ts", `type V = typeof import("../ui/kit");`, 1],
    ["base/x.ts", `lazy(() =>\n  import(\n    "../ui/chat/ChatView"))`, 1],
    ["ui/x.tsx", `const m = await import("../platform/host/native");`, 1],
    ["ui/x.tsx", `type N = typeof import("../platform/host/native");`, 0],
    ["app/x.ts", `const v = () => import("../ui/chat/ChatView");`, 0],
    ["base/x.ts", `await api.import(bundle, promote);`, 0],
    // Comments, globs and computed modules hide nothing.
    ["base/x.ts", `await import(/* lazy */ "../app/AppRoot");`, 1],
    ["base/x.ts", `import {\n  a, // b\n} from /* c */ "../ui/kit";`, 1],
    ["base/x.ts", `// import { a } from "../app/AppRoot";`, 0],
    ["base/x.ts", `const s = 'import("../app/AppRoot")';`, 0],
    ["base/chat/x.ts", `import.meta.glob("../../ui/**/*.tsx");`, 1],
    ["base/chat/x.ts", `import.meta.glob(["./*.ts", "../../*/x.ts"]);`, 1],
    ["base/x.ts", `import.meta.glob(["./i18n/*.ts", "!../app/x.ts"]);`, 0],
    ["base/x.ts", `const p = "../app/AppRoot";\nawait import(p);`, 1],
    ["base/x.ts", "await import(`../app/${name}`);", 1],
    ["ui/x.tsx", `export type { Host } from "../platform/host/bridge";`, 0],
    ["ui/x.tsx", `export { native } from "../platform/host/native";`, 1],
  ])("%s: %s has %i upward import(s)", (file, text, count) =>
    expect(upwardImports(src + file, text)).toHaveLength(count),
  );
});

describe("links between feature folders of one layer", () => {
  it.each([
    ["base/chat/x.ts", `import { a } from "../tactical/model";`, 1],
    ["ui/chat/x.tsx", `const V = lazy(() => import(/**/ "../ops/View"));`, 1],
    ["base/chat/x.ts", `import { a } from "../server/session";`, 0],
    ["base/chat/x.ts", `import { a } from "../env";`, 0],
    ["base/chat/a/x.ts", `import { a } from "../b/y";`, 0],
    ["base/tactical/x.ts", `import type { O } from "../ops/model";`, 0],
    ["base/ops/x.ts", `import type { T } from "../tactical/model";`, 1],
    ["base/chat/x.test.ts", `import { a } from "../tactical/model";`, 0],
    ["base/env.ts", `import { a } from "./tactical/model";`, 0],
  ])("%s: %s crosses %i unlisted link(s)", (file, text, count) =>
    expect(featureImports(src + file, text)).toHaveLength(count),
  );
});

describe("views and the host", () => {
  it.each([
    ["ui/x.tsx", `const host = useHost();`, 1],
    ["ui/x.tsx", `const { env, host } = useServices();`, 1],
    ["ui/x.tsx", `useServices().host.invoke("get_profile");`, 1],
    ["ui/x.tsx", `window.__CORVALEN_IPC__?.post(m);`, 1],
    ["ui/x.tsx", `function V(p: { host: HostBridge }) {}`, 1],
    ["ui/x.tsx", `const { env } = useServices();\nport.saveProfile(p);`, 0],
    ["app/x.tsx", `const { host, env } = useServices();`, 0],
    ["ui/x.test.tsx", `const host = useHost();`, 0],
  ])("%s: %s reaches the host %i time(s)", (file, text, count) =>
    expect(hostReach(src + file, text)).toHaveLength(count),
  );
});

describe("native selects", () => {
  it.each([
    ["ui/x.tsx", `<select value={v} onChange={f}>`, 1],
    ["app/x.tsx", `return <select\n  value={v}>`, 1],
    ["ui/x.tsx", `<Select value={v} onChange={f}>`, 0],
    ["ui/x.tsx", `const selected = 1; // <selection>`, 0],
    ["ui/x.test.tsx", `<select value="a" />`, 0],
  ])("%s: %s draws %i native select(s)", (file, text, count) =>
    expect(nativeSelects(src + file, text)).toHaveLength(count),
  );
});

describe("native date, time and suggestion popups", () => {
  it.each([
    ["ui/x.tsx", `<input type="date" value={d} />`, 1],
    ["ui/x.tsx", `<Input label={l} type="time" value={t} />`, 1],
    ["ui/x.tsx", `<input\n  type={"datetime-local"}\n/>`, 1],
    ["ui/x.tsx", `<input list="z" />\n<datalist id="z">`, 1],
    ["ui/x.tsx", `<input type="text" /> <DateInput value={d} />`, 0],
    ["ui/x.tsx", `const type = "date"; // type="date" in a comment`, 1],
    ["ui/x.test.tsx", `<input type="date" />`, 0],
    ["base/x.ts", `input.setAttribute("type", "date")`, 0],
  ])("%s: %s opens %i native popup(s)", (file, text, count) =>
    expect(nativePickers(src + file, text)).toHaveLength(count),
  );
});
