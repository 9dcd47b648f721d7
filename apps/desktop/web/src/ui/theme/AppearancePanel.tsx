import { useState } from "react";
import type { Settings } from "../../base/settings/record";
import { contrastRatio, onAccent } from "../../base/theme/contrast";
import {
  ACCENT_IDS,
  type AccentId,
  PRESETS,
  type PresetId,
  accentOf,
  presetById,
} from "../../base/theme/tokens";
import { Button } from "../kit/basics";
import { useI18n } from "../context";
import { paletteStyle, presetPalette, useSystemLook } from "./look";
import { radioKey } from "./radio";

const shownPreset = (id: string): PresetId => presetById(id).id;

/** Why a preset with an accent cannot be applied, or null when it can. */
export function presetProblem(
  preset: string,
  accent: AccentId,
  sys: { prefersLight: boolean; moreContrast: boolean },
  t: (key: string, values: Record<string, string | number>) => string = (
    key,
    v,
  ) => englishProblem(key, v),
): string | null {
  const { palette } = presetPalette(preset, accent, sys);
  const name = t(`theme.preset.${presetById(preset).id}`, {});
  const bright = contrastRatio(palette["accent-bright"], palette.bg);
  if (bright < 3) return t("theme.problem.faintLinks", { name, ratio: bright });
  const base = contrastRatio(palette.accent, palette.bg);
  if (base < 3) return t("theme.problem.faint", { name, ratio: base });
  const on = contrastRatio(onAccent(palette.accent), palette.accent);
  if (on < 4.5) return t("theme.problem.buttonText", { ratio: on });
  return null;
}

function englishProblem(
  key: string,
  v: Record<string, string | number>,
): string {
  if (key.startsWith("theme.preset."))
    return presetById(key.slice("theme.preset.".length)).label;
  const text: Record<string, string> = {
    "theme.problem.faintLinks": `This accent is too faint on ${v.name} (${v.ratio}:1; links need 3:1).`,
    "theme.problem.faint": `This accent is too faint on ${v.name} (${v.ratio}:1; needs 3:1).`,
    "theme.problem.buttonText": `Button text on this accent would be hard to read (${v.ratio}:1).`,
  };
  return text[key] ?? key;
}

/** Palette presets and accents: choosing previews, Apply saves. */
export function AppearancePanel({
  settings,
  onPatch,
}: {
  settings: Settings;
  onPatch(patch: Partial<Settings>): void;
}) {
  const sys = useSystemLook();
  const { t } = useI18n();
  const applied = {
    preset: shownPreset(settings.themePreset),
    accent: accentOf(settings.accent),
  };
  const [preview, setPreview] = useState<{
    preset: PresetId;
    accent: AccentId;
  } | null>(null);
  const cur = preview ?? applied;
  const changed =
    cur.preset !== applied.preset || cur.accent !== applied.accent;
  const problem = presetProblem(cur.preset, cur.accent, sys, t);
  const choose = (next: Partial<typeof cur>) => setPreview({ ...cur, ...next });
  const curLabel = t(`theme.preset.${presetById(cur.preset).id}`);
  const { palette } = presetPalette(cur.preset, cur.accent, sys);

  return (
    <div className="cv-appearance" data-testid="appearance-panel">
      <span id="cv-palette-label" className="cv-setting-label">
        {t("theme.palette")}
      </span>
      <div
        role="radiogroup"
        aria-labelledby="cv-palette-label"
        className="cv-preset-grid"
      >
        {PRESETS.map((p, i) => {
          const isApplied = p.id === applied.preset;
          const isChosen = p.id === cur.preset;
          const state =
            isApplied && isChosen
              ? t("theme.state.inUseChosen")
              : isChosen
                ? t("theme.state.previewing")
                : isApplied
                  ? t("theme.state.inUse")
                  : "";
          const look = presetPalette(p.id, cur.accent, sys).palette;
          return (
            <button
              key={p.id}
              type="button"
              role="radio"
              aria-checked={isChosen}
              tabIndex={isChosen ? 0 : -1}
              className={`cv-preset${isChosen ? " cv-preset-on" : ""}`}
              data-testid={`preset-${p.id}`}
              onClick={() => choose({ preset: p.id })}
              onKeyDown={(e) =>
                radioKey(e, PRESETS.length, i, (n) =>
                  choose({ preset: PRESETS[n].id }),
                )
              }
            >
              <span
                className="cv-preset-swatch"
                aria-hidden="true"
                style={{ background: look.bg }}
              >
                <span
                  className="cv-preset-swatch-panel"
                  style={{ background: look.panel, color: look.text }}
                >
                  Aa
                </span>
                <span
                  className="cv-preset-swatch-bar"
                  style={{ background: look.accent }}
                />
              </span>
              <span className="cv-preset-label">
                {t(`theme.preset.${p.id}`)}
              </span>
              <span className="cv-muted cv-preset-desc">
                {t(`theme.presetNote.${p.id}`)}
              </span>
              {state && <span className="cv-preset-state">{state}</span>}
            </button>
          );
        })}
      </div>
      <span id="cv-accent-label" className="cv-setting-label">
        {t("theme.accent")}
      </span>
      <div
        role="radiogroup"
        aria-labelledby="cv-accent-label"
        className="cv-accent-row"
      >
        {ACCENT_IDS.map((a, i) => {
          const on = a === cur.accent;
          const swatch = presetPalette(cur.preset, a, sys).palette.accent;
          return (
            <button
              key={a}
              type="button"
              role="radio"
              aria-checked={on}
              aria-label={t("theme.accentName", { name: a })}
              title={t("theme.accentName", { name: a })}
              tabIndex={on ? 0 : -1}
              className={`cv-accent-swatch${on ? " cv-accent-on" : ""}`}
              data-testid={`accent-${a}`}
              style={{ background: swatch, color: onAccent(swatch) }}
              onClick={() => choose({ accent: a })}
              onKeyDown={(e) =>
                radioKey(e, ACCENT_IDS.length, i, (n) =>
                  choose({ accent: ACCENT_IDS[n] }),
                )
              }
            >
              {on ? "✓" : ""}
            </button>
          );
        })}
      </div>
      <figure
        className="cv-theme-preview"
        style={paletteStyle(palette)}
        data-testid="preset-preview"
      >
        <figcaption>
          {t(changed ? "theme.previewPending" : "theme.preview", {
            name: curLabel,
          })}
        </figcaption>
        <div className="cv-theme-sample">
          <p>
            <strong className="cv-theme-sample-name">Vesper</strong>{" "}
            <span className="cv-theme-sample-muted">12:04</span>
            <br />
            {t("theme.sample.before")}{" "}
            <a href="#preview">{t("theme.sample.link")}</a>{" "}
            {t("theme.sample.after")}
          </p>
          <p className="cv-theme-sample-row">
            <span className="cv-theme-sample-dot" /> Kestrel{" "}
            <span className="cv-theme-sample-muted">
              {t("theme.sample.inVoice")}
            </span>
          </p>
          <p className="cv-theme-sample-warning">{t("theme.sample.warning")}</p>
          <span className="cv-theme-sample-buttons">
            <span className="cv-theme-sample-primary">
              {t("theme.sample.primary")}
            </span>
            <span className="cv-theme-sample-secondary">
              {t("theme.sample.secondary")}
            </span>
          </span>
        </div>
      </figure>
      {problem && (
        <p
          className="cv-text-warning"
          role="alert"
          data-testid="preset-problem"
        >
          {problem}
        </p>
      )}
      {changed && (
        <p className="cv-muted" role="status">
          {t("theme.previewing")}
        </p>
      )}
      <div className="cv-row">
        {changed && !problem && (
          <Button
            variant="primary"
            testId="preset-apply"
            onClick={() => {
              const mode = presetById(cur.preset).mode;
              onPatch({
                themePreset: cur.preset,
                theme: mode,
                accent: cur.accent,
              });
              setPreview(null);
            }}
          >
            {t("theme.apply")}
          </Button>
        )}
        {changed && (
          <Button testId="preset-cancel" onClick={() => setPreview(null)}>
            {t("theme.cancel")}
          </Button>
        )}
        <Button
          variant="ghost"
          testId="preset-reset"
          onClick={() => setPreview({ preset: "rivuzez-dark", accent: "cyan" })}
        >
          {t("theme.resetDark")}
        </Button>
      </div>
    </div>
  );
}
