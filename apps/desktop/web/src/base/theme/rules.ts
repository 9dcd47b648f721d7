import { soften, tokenDeclarations } from "./contrast";
import {
  ACCENTS,
  type AccentId,
  type Mode,
  PRESETS,
  type Tokens,
} from "./tokens";

const WARM = PRESETS.find((p) => p.id === "warm-light")!.overrides;
const CONTRAST = PRESETS.find((p) => p.id === "high-contrast")!.overrides;

/** The rules of the presets with overrides, keyed on the preset and its mode. */
export function paletteRules(): string {
  const rules: string[] = [];
  for (const p of PRESETS) {
    if (Object.keys(p.overrides).length === 0 || p.mode === "system") continue;
    rules.push(
      `:root[data-cv-preset="${p.id}"][data-theme="${p.mode}"] { ${tokenDeclarations(p.overrides)} }`,
    );
  }
  rules.push(
    `:root[data-cv-preset="system"][data-theme="light"] { ${tokenDeclarations(WARM)} }`,
  );
  rules.push(
    `@media (prefers-contrast: more) { :root[data-cv-preset="system"][data-theme="dark"] { ${tokenDeclarations(CONTRAST)} } }`,
  );
  return rules.join("\n");
}

/** The accent in both modes, softened, for the reduced-colour class. */
export function reducedColorRules(accent: AccentId): string {
  const a = ACCENTS[accent];
  return [
    `:root.cv-reduced-color[data-theme="dark"] { --cv-cyan: ${soften(a.dark[0])}; --cv-cyan-bright: ${soften(a.dark[1])}; --cv-blue: #3b82f6; }`,
    `:root.cv-reduced-color[data-theme="light"] { --cv-cyan: ${soften(a.light[0])}; --cv-cyan-bright: ${soften(a.light[1])}; --cv-blue: #1d4ed8; }`,
  ].join("\n");
}

/** The personal theme: one rule that only shows in its own mode; null when there is nothing to set. */
export function personalThemeRule(tokens: Tokens, mode: Mode): string | null {
  const decl = tokenDeclarations(tokens);
  if (decl === "") return null;
  return `:root[data-theme="${mode}"].cv-personal-theme { ${decl} }`;
}
