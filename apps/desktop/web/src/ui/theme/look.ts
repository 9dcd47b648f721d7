import type { CSSProperties } from "react";
import { onAccent } from "../../base/theme/contrast";
import {
  ACCENTS,
  type AccentId,
  BASE_PALETTES,
  type SystemLook,
  THEME_TOKENS,
  TOKEN_PROPERTIES,
  presetLook,
} from "../../base/theme/tokens";
import { useMediaQuery } from "../kit/media";

/** What the system asks for, live. */
export function useSystemLook(): SystemLook {
  const prefersLight = useMediaQuery("(prefers-color-scheme: light)");
  const moreContrast = useMediaQuery("(prefers-contrast: more)");
  return { prefersLight, moreContrast };
}

/** A preset with an accent as the palette it shows, in its effective mode. */
export function presetPalette(
  preset: string,
  accent: AccentId,
  sys: SystemLook,
) {
  const { mode, overrides } = presetLook(preset, sys);
  const [base, bright] = ACCENTS[accent][mode];
  return {
    mode,
    palette: {
      ...BASE_PALETTES[mode],
      ...overrides,
      accent: base,
      "accent-bright": bright,
    },
  };
}

/** Inline custom properties that draw a sample in a palette other than the page's. */
export function paletteStyle(palette: Record<string, string>): CSSProperties {
  const style: Record<string, string> = {};
  for (const t of THEME_TOKENS) {
    const v = palette[t];
    if (!v) continue;
    for (const prop of TOKEN_PROPERTIES[t]) style[prop] = v;
  }
  if (palette.accent) style["--cv-on-accent"] = onAccent(palette.accent);
  return style as CSSProperties;
}
