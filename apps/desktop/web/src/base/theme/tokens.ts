/** Colour tokens, base palettes, palette presets and accents of the Rivuzez design. */

import { THEME_TOKENS } from "../settings/record";

// The tokens are a settings record's field names first: one list for both.
export { THEME_TOKENS };
export type ThemeToken = (typeof THEME_TOKENS)[number];
export type Tokens = Partial<Record<ThemeToken, string>>;
export type Mode = "dark" | "light";

export const TOKEN_LABELS: Record<ThemeToken, string> = {
  bg: "Background",
  "bg-elevated": "Elevated surface",
  panel: "Panel",
  "panel-strong": "Panel (strong) & inputs",
  border: "Borders",
  text: "Text",
  muted: "Muted text",
  accent: "Accent (primary)",
  "accent-bright": "Accent (bright / links)",
  secondary: "Secondary (info)",
  focus: "Focus edge",
  success: "Success",
  warning: "Warning",
  danger: "Danger",
};

/** The custom properties each token sets. */
export const TOKEN_PROPERTIES: Record<ThemeToken, string[]> = {
  bg: ["--cv-bg"],
  "bg-elevated": ["--cv-bg-elevated"],
  panel: ["--cv-panel"],
  "panel-strong": ["--cv-panel-strong", "--cv-input"],
  border: ["--cv-border", "--cv-border-strong", "--cv-input-border"],
  text: ["--cv-text", "--cv-text-strong"],
  muted: ["--cv-muted", "--cv-muted-2"],
  accent: ["--cv-cyan"],
  "accent-bright": ["--cv-cyan-bright"],
  secondary: ["--cv-blue", "--cv-blue-deep"],
  focus: ["--cv-input-border-focus"],
  success: ["--cv-success"],
  warning: ["--cv-warning"],
  danger: ["--cv-danger"],
};

export const BASE_PALETTES: Record<Mode, Record<ThemeToken, string>> = {
  dark: {
    bg: "#05090c",
    "bg-elevated": "#080d11",
    panel: "#0d141a",
    "panel-strong": "#141d25",
    border: "#1a3237",
    text: "#cdd9de",
    muted: "#9fb2ba",
    accent: "#35e0e0",
    "accent-bright": "#5ef2f2",
    secondary: "#3b82f6",
    focus: "#35e0e0",
    success: "#34d399",
    warning: "#f5b544",
    danger: "#f87171",
  },
  light: {
    bg: "#f4f7f8",
    "bg-elevated": "#ffffff",
    panel: "#ffffff",
    "panel-strong": "#eef3f4",
    border: "#cfdadd",
    text: "#0d141a",
    muted: "#3d545c",
    accent: "#0e6a75",
    "accent-bright": "#0a545e",
    secondary: "#1d4ed8",
    focus: "#0e6a75",
    success: "#0f6d47",
    warning: "#8a5200",
    danger: "#b42318",
  },
};

export const PRESET_IDS = [
  "rivuzez-dark",
  "charcoal",
  "cool-slate",
  "warm-light",
  "high-contrast",
  "system",
] as const;
export type PresetId = (typeof PRESET_IDS)[number];

export interface PresetDef {
  id: PresetId;
  label: string;
  description: string;
  /** The settings' theme that goes with the preset. */
  mode: "dark" | "light" | "system";
  overrides: Tokens;
}

const WARM_LIGHT: Tokens = {
  bg: "#f6f1e8",
  "bg-elevated": "#fbf8f2",
  panel: "#fffdf9",
  "panel-strong": "#efe8dc",
  border: "#c9bca8",
  text: "#1f1a14",
  muted: "#574a3b",
};
const HIGH_CONTRAST: Tokens = {
  bg: "#000000",
  "bg-elevated": "#000000",
  panel: "#0a0a0a",
  "panel-strong": "#141414",
  border: "#ffffff",
  text: "#ffffff",
  muted: "#e6e6e6",
  focus: "#ffff00",
};

export const PRESETS: PresetDef[] = [
  {
    id: "rivuzez-dark",
    label: "Rivuzez Dark",
    description: "The original deep-space dark",
    mode: "dark",
    overrides: {},
  },
  {
    id: "charcoal",
    label: "Charcoal",
    description: "Neutral grey, no blue cast",
    mode: "dark",
    overrides: {
      bg: "#121314",
      "bg-elevated": "#17181a",
      panel: "#1c1e20",
      "panel-strong": "#25282b",
      border: "#3a3e42",
      text: "#e4e6e8",
      muted: "#a9aeb3",
    },
  },
  {
    id: "cool-slate",
    label: "Cool Slate",
    description: "Blue-grey, softer than deep space",
    mode: "dark",
    overrides: {
      bg: "#0f1620",
      "bg-elevated": "#131c27",
      panel: "#18222f",
      "panel-strong": "#1f2b3a",
      border: "#2f4052",
      text: "#dbe4ee",
      muted: "#9fb0c3",
    },
  },
  {
    id: "warm-light",
    label: "Warm Light",
    description: "Paper-warm light for bright rooms",
    mode: "light",
    overrides: WARM_LIGHT,
  },
  {
    id: "high-contrast",
    label: "High Contrast",
    description: "Black surfaces, white text and edges",
    mode: "dark",
    overrides: HIGH_CONTRAST,
  },
  {
    id: "system",
    label: "Match system",
    description:
      "Dark or Warm Light with the system; High Contrast when the system asks for more contrast",
    mode: "system",
    overrides: {},
  },
];

export const presetById = (id: string): PresetDef =>
  PRESETS.find((p) => p.id === id) ?? PRESETS[0];

/** What the system asks for, as far as the palette cares. */
export interface SystemLook {
  prefersLight: boolean;
  moreContrast: boolean;
}

/** The mode a preset shows in and its overrides, with "system" resolved. */
export function presetLook(
  id: string,
  sys: SystemLook,
): { mode: Mode; overrides: Tokens } {
  const p = presetById(id);
  if (p.id === "system") {
    if (sys.prefersLight) return { mode: "light", overrides: WARM_LIGHT };
    return {
      mode: "dark",
      overrides: sys.moreContrast ? HIGH_CONTRAST : {},
    };
  }
  return {
    mode: p.mode === "light" ? "light" : "dark",
    overrides: p.overrides,
  };
}

export const ACCENT_IDS = [
  "cyan",
  "blue",
  "purple",
  "green",
  "orange",
  "pink",
  "red",
] as const;
export type AccentId = (typeof ACCENT_IDS)[number];

/** Base and bright colour of each accent: dark pair, then light pair. */
export const ACCENTS: Record<
  AccentId,
  { dark: [string, string]; light: [string, string] }
> = {
  cyan: { dark: ["#35e0e0", "#5ef2f2"], light: ["#0e6a75", "#0a545e"] },
  blue: { dark: ["#4c9df2", "#7ab8ff"], light: ["#1257a8", "#0e4682"] },
  purple: { dark: ["#a78bfa", "#c4b0ff"], light: ["#6b46c1", "#56349e"] },
  green: { dark: ["#4ade80", "#79f2a8"], light: ["#0f6d47", "#0b573a"] },
  orange: { dark: ["#fb923c", "#ffb26b"], light: ["#9a4a06", "#7c3a04"] },
  pink: { dark: ["#f472b6", "#ff9bd2"], light: ["#a3175e", "#84104c"] },
  red: { dark: ["#f87171", "#ff9b9b"], light: ["#b42318", "#911a11"] },
};

export const accentOf = (id: string): AccentId =>
  (ACCENT_IDS as readonly string[]).includes(id) ? (id as AccentId) : "cyan";

const HEX = /^#[0-9a-f]{6}$/i;
export const isTokenValue = (v: unknown): v is string =>
  typeof v === "string" && HEX.test(v);

/** The valid known tokens of a value, lower-cased, in token order. */
export function validTokens(value: unknown): Tokens {
  const out: Tokens = {};
  if (typeof value !== "object" || value === null || Array.isArray(value))
    return out;
  const rec = value as Record<string, unknown>;
  for (const t of THEME_TOKENS) {
    const v = rec[t];
    if (isTokenValue(v)) out[t] = v.toLowerCase();
  }
  return out;
}
