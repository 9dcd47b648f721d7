import {
  BASE_PALETTES,
  type Mode,
  THEME_TOKENS,
  TOKEN_PROPERTIES,
  type ThemeToken,
  type Tokens,
  validTokens,
} from "./tokens";

function channels(hex: string): [number, number, number] {
  const n = parseInt(hex.slice(1, 7), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

const linear = (c: number): number => {
  const s = c / 255;
  return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
};

export function luminance(hex: string): number {
  const [r, g, b] = channels(hex).map(linear);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** WCAG contrast ratio of two "#rrggbb" colours, rounded to two decimals. */
export function contrastRatio(a: string, b: string): number {
  const la = luminance(a);
  const lb = luminance(b);
  const ratio = (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
  return Math.round(ratio * 100) / 100;
}

/** Text on the accent: the dark ink when it reads at least as well as white. */
export const onAccent = (accent: string): string =>
  contrastRatio("#05090c", accent) >= contrastRatio("#ffffff", accent)
    ? "#05090c"
    : "#ffffff";

/** What a contrast problem is about; the pages say it in the user's language. */
export type ContrastProblem =
  "text" | "muted" | "links" | "accent" | "focus" | "state";

export interface ThemeIssue {
  token: ThemeToken;
  against: ThemeToken;
  ratio: number;
  /** The ratio the pair needs. */
  required: number;
  severity: "reject" | "warn";
  problem: ContrastProblem;
}

interface Check {
  token: ThemeToken;
  against: ThemeToken;
  required: number;
  reject?: number;
  problem: ContrastProblem;
}

const SURFACES: ThemeToken[] = ["bg", "bg-elevated", "panel", "panel-strong"];
const CHECKS: Check[] = [
  ...SURFACES.map((s) => ({
    token: "text" as ThemeToken,
    against: s,
    required: 4.5,
    reject: 3,
    problem: "text" as const,
  })),
  ...SURFACES.map((s) => ({
    token: "muted" as ThemeToken,
    against: s,
    required: 3,
    reject: 2,
    problem: "muted" as const,
  })),
  {
    token: "accent-bright",
    against: "bg",
    required: 3,
    reject: 2,
    problem: "links",
  },
  { token: "accent", against: "bg", required: 3, problem: "accent" },
  {
    token: "focus",
    against: "panel-strong",
    required: 3,
    problem: "focus",
  },
  ...(["success", "warning", "danger"] as ThemeToken[]).map((t) => ({
    token: t,
    against: "bg" as ThemeToken,
    required: 3,
    problem: "state" as const,
  })),
];

/** The base palette of a mode with the theme's valid tokens laid over it. */
export function effectivePalette(
  tokens: Tokens,
  mode: Mode,
): Record<ThemeToken, string> {
  return { ...BASE_PALETTES[mode], ...validTokens(tokens) };
}

/** The readability problems of a theme; any "reject" blocks applying it. */
export function checkThemeContrast(tokens: Tokens, mode: Mode): ThemeIssue[] {
  const pal = effectivePalette(tokens, mode);
  const issues: ThemeIssue[] = [];
  for (const c of CHECKS) {
    const ratio = contrastRatio(pal[c.token], pal[c.against]);
    if (ratio >= c.required) continue;
    const severity =
      c.reject !== undefined && ratio < c.reject ? "reject" : "warn";
    issues.push({
      token: c.token,
      against: c.against,
      ratio,
      required: c.required,
      severity,
      problem: c.problem,
    });
  }
  return issues;
}

export const THEME_FILE_VERSION = 1;

/** The theme file: two-space JSON with the valid tokens in token order; a blank name becomes `unnamed`. */
export function exportTheme(
  name: string,
  tokens: Tokens,
  unnamed = "My theme",
): string {
  return JSON.stringify(
    {
      corvalenTheme: THEME_FILE_VERSION,
      name: name.trim() === "" ? unnamed : name,
      tokens: validTokens(tokens),
    },
    null,
    2,
  );
}

/** Why a pasted theme was refused; the pages say it in the user's language. */
export type ImportError = "notJson" | "notTheme" | "version" | "noTokens";

export type ImportResult =
  | { ok: true; name: string; tokens: Tokens }
  | { ok: false; error: ImportError };

/** Reads a theme file; a nameless one is called `unnamed`. */
export function importTheme(
  text: string,
  unnamed = "Imported theme",
): ImportResult {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, error: "notJson" };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value))
    return { ok: false, error: "notTheme" };
  const rec = value as Record<string, unknown>;
  if (rec.corvalenTheme !== THEME_FILE_VERSION)
    return { ok: false, error: "version" };
  const tokens = validTokens(rec.tokens);
  if (Object.keys(tokens).length === 0) return { ok: false, error: "noTokens" };
  const name = typeof rec.name === "string" ? rec.name.trim().slice(0, 40) : "";
  return { ok: true, name: name || unnamed, tokens };
}

/** Moves a colour 60 % of the way to its own grey, for the reduced-colour mode. */
export function soften(hex: string, strength = 0.4): string {
  const lin = channels(hex).map(linear);
  const l = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
  return (
    "#" +
    lin
      .map((c) => {
        const x = strength * c + (1 - strength) * l;
        const enc = x <= 0.0031308 ? 12.92 * x : 1.055 * x ** (1 / 2.4) - 0.055;
        const v = Math.round(Math.min(1, Math.max(0, enc)) * 255);
        return v.toString(16).padStart(2, "0");
      })
      .join("")
  );
}

/** Declarations for every custom property of the given tokens, in token order. */
export function tokenDeclarations(tokens: Tokens): string {
  const lines: string[] = [];
  for (const t of THEME_TOKENS) {
    const v = tokens[t];
    if (v === undefined) continue;
    for (const prop of tokenProps(t)) lines.push(`${prop}: ${v};`);
    if (t === "accent") lines.push(`--cv-on-accent: ${onAccent(v)};`);
  }
  return lines.join(" ");
}
const tokenProps = (t: ThemeToken) => TOKEN_PROPERTIES[t];

/** The darkest surfaces of the light looks, where light text fares worst. */
const LIGHT_GROUNDS = ["#efe8dc", "#eef3f4"];

/**
 * A colour chosen for a dark ground (a role's colour), darkened in its own
 * hue until it reads at 4.5:1 on the light surfaces.
 */
export function inkOnLight(hex: string): string {
  const base = channels(hex);
  for (let k = 1; k > 0; k -= 0.02) {
    const ink = `#${base
      .map((c) =>
        Math.round(c * k)
          .toString(16)
          .padStart(2, "0"),
      )
      .join("")}`;
    if (LIGHT_GROUNDS.every((g) => contrastRatio(ink, g) >= 4.5)) return ink;
  }
  return "#000000";
}
