import type { Settings } from "../settings/record";

export interface Appearance {
  /** Data attributes of the document element; null removes one. */
  attributes: Record<string, string | null>;
  /** Classes of the document element: true adds, false removes. */
  classes: Record<string, boolean>;
  /** Root font size in px. */
  fontSizePx: number;
}

const ACCENTS = ["cyan", "blue", "purple", "green", "orange", "pink", "red"];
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

/** The document's look as a pure function of the settings and the system's colour preference. */
export function appearanceFor(
  s: Settings,
  systemPrefersLight: boolean,
): Appearance {
  const theme =
    s.theme === "system" ? (systemPrefersLight ? "light" : "dark") : s.theme;
  const size = (BASE_FONT[s.fontSize] ?? 15.5) * (s.textScale / 100);
  return {
    attributes: {
      "data-theme": theme,
      "data-reduced-motion": String(s.reducedMotion),
      "data-accent": ACCENTS.includes(s.accent) ? s.accent : "cyan",
      "data-color-vision": s.colorVision === "none" ? null : s.colorVision,
      "data-cv-preset": s.themePreset,
    },
    classes: {
      "cv-reduced-transparency": s.reducedTransparency,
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
  };
}
