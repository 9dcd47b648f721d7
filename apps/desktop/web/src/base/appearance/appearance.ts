import type { Settings } from "../settings/record";
import { fontOption } from "../theme/fonts";
import {
  paletteRules,
  personalThemeRule,
  reducedColorRules,
} from "../theme/rules";
import { type Mode, accentOf } from "../theme/tokens";

export interface Appearance {
  /** Data attributes of the document element; null removes one. */
  attributes: Record<string, string | null>;
  /** Classes of the document element: true adds, false removes. */
  classes: Record<string, boolean>;
  /** Root font size in px; null leaves it alone. */
  fontSizePx: number | null;
  /**
   * Generated style elements by id, in the order they go into the head (later
   * ones win ties); null removes one.
   */
  styles: [string, string | null][];
  /** Inline custom properties to remove from the document element. */
  clearProperties: string[];
}

const BASE_FONT: Record<string, number> = { sm: 14, lg: 17 };

function oneOf(
  prefix: string,
  options: string[],
  value: string,
  fallback: string,
): Record<string, boolean> {
  const chosen = options.includes(value) ? value : fallback;
  return Object.fromEntries(
    options.map((o) => [`${prefix}${o}`, o === chosen]),
  );
}

const resolveTheme = (
  theme: string,
  prefersLight: boolean,
): "dark" | "light" =>
  theme === "light" || (theme === "system" && prefersLight) ? "light" : "dark";

/** Chosen font stacks as custom properties; null when both are the default. */
function typography(s: Settings): string | null {
  const decl: string[] = [];
  const sans = fontOption("sans", s.fontSans);
  const mono = fontOption("mono", s.fontMono);
  if (sans.stack) decl.push(`--cv-font-sans: ${sans.stack};`);
  if (mono.stack) decl.push(`--cv-font-mono: ${mono.stack};`);
  return decl.length ? `:root:root { ${decl.join(" ")} }` : null;
}

/** The document's look as a pure function of the settings and the system's colour preference. */
export function appearanceFor(
  s: Settings,
  systemPrefersLight: boolean,
): Appearance {
  const size = (BASE_FONT[s.fontSize] ?? 15.5) * (s.textScale / 100);
  const accent = accentOf(s.accent);
  const personal =
    s.customTheme.enabled && !s.highContrast
      ? personalThemeRule(s.customTheme.tokens, s.customTheme.mode as Mode)
      : null;
  return {
    attributes: {
      "data-theme": resolveTheme(s.theme, systemPrefersLight),
      "data-reduced-motion": String(s.reducedMotion),
      "data-accent": accent,
      "data-color-vision": s.colorVision === "none" ? null : s.colorVision,
      "data-cv-preset": s.themePreset,
    },
    classes: {
      "cv-reduced-transparency": s.reducedTransparency,
      "cv-personal-theme": personal !== null,
      "cv-high-contrast": s.highContrast,
      "cv-reduced-color": s.reducedColor,
      "cv-underline-links": s.underlineLinks,
      "cv-large-targets": s.largeClickTargets,
      "cv-strong-focus": s.strongFocus,
      "cv-streamer": s.streamerMode,
      "cv-performance": s.performanceMode,
      ...oneOf(
        "cv-spacing-",
        ["tight", "default", "relaxed"],
        s.messageSpacing,
        "default",
      ),
      ...oneOf(
        "cv-density-",
        ["cozy", "comfortable", "compact"],
        s.density,
        "cozy",
      ),
      ...oneOf(
        "cv-bubbles-",
        ["subtle", "none", "card"],
        s.messageBubbles,
        "subtle",
      ),
      ...oneOf(
        "cv-avatar-",
        ["rounded", "circle", "square"],
        s.avatarShape,
        "rounded",
      ),
    },
    fontSizePx: Math.min(26, Math.max(12, Math.round(size * 100) / 100)),
    styles: [
      ["cv-typography", typography(s)],
      [
        "cv-chat-scale",
        s.chatTextScale === 100
          ? null
          : `:root:root { --cv-chat-scale: ${s.chatTextScale / 100}; }`,
      ],
      ["cv-palettes", paletteRules()],
      ["cv-reduced-color", s.reducedColor ? reducedColorRules(accent) : null],
      // Last, so a personal theme wins over the preset it is drawn on.
      ["cv-personal-theme", personal],
    ],
    clearProperties: ["--cv-cyan", "--cv-cyan-bright"],
  };
}

/** What the overlay surface takes from the settings. */
export interface OverlayLook {
  theme: string;
  preset: string;
  accent: string;
  reducedMotion: boolean;
  colorVision: string;
  highContrast: boolean;
  reducedTransparency: boolean;
  reducedColor: boolean;
}

/** The overlay's smaller variant: no fonts, density or chat rules. */
export function overlayAppearanceFor(
  o: OverlayLook,
  systemPrefersLight: boolean,
): Appearance {
  const accent = accentOf(o.accent);
  return {
    attributes: {
      "data-theme": resolveTheme(o.theme, systemPrefersLight),
      "data-cv-preset": o.preset,
      "data-accent": accent,
      "data-reduced-motion": o.reducedMotion ? "true" : null,
      "data-color-vision": o.colorVision === "none" ? null : o.colorVision,
    },
    classes: {
      "cv-high-contrast": o.highContrast,
      "cv-reduced-transparency": o.reducedTransparency,
      "cv-reduced-color": o.reducedColor,
    },
    fontSizePx: null,
    styles: [
      ["cv-palettes", paletteRules()],
      ["cv-reduced-color", o.reducedColor ? reducedColorRules(accent) : null],
    ],
    clearProperties: [],
  };
}
