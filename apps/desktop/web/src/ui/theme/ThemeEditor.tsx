import { useEffect, useState } from "react";
import type { Settings, ThemePreset } from "../../base/settings/record";
import {
  checkThemeContrast,
  effectivePalette,
  exportTheme,
  importTheme,
  THEME_FILE_VERSION,
} from "../../base/theme/contrast";
import { personalThemeRule } from "../../base/theme/rules";
import {
  BASE_PALETTES,
  type Mode,
  THEME_TOKENS,
  type ThemeToken,
  type Tokens,
  isTokenValue,
  validTokens,
} from "../../base/theme/tokens";
import { Button } from "../kit/basics";
import { useI18n, useServices } from "../context";
import { useSystemLook } from "./look";

export const MAX_PRESETS = 12;
const cut = (name: string) => name.trim().slice(0, 40);

interface Working {
  name: string;
  tokens: Tokens;
}

/** Adds or replaces a saved preset by name; null when the list is full. */
export function savePreset(
  presets: ThemePreset[],
  name: string,
  tokens: Tokens,
): ThemePreset[] | null {
  const n = cut(name);
  const at = presets.findIndex((p) => p.name === n);
  const entry = { name: n, tokens: { ...tokens } as Record<string, string> };
  if (at >= 0) return presets.map((p, i) => (i === at ? entry : p));
  if (presets.length >= MAX_PRESETS) return null;
  return [...presets, entry];
}

/** The personal theme for the mode in effect, with a live preview and contrast checks. */
export function ThemeEditor({
  settings,
  onPatch,
  preview,
}: {
  settings: Settings;
  /**
   * Saves a change; a promise settles with the host's answer: null once
   * stored, else the reason it was refused.
   */
  onPatch(patch: Partial<Settings>): void | Promise<string | null>;
  /** Shows a personal-theme rule on the page (null: none) while editing. */
  preview?: (rule: string | null) => void;
}) {
  const { env } = useServices();
  const { t, fmt } = useI18n();
  const sys = useSystemLook();
  const mode: Mode =
    settings.theme === "light" ||
    (settings.theme === "system" && sys.prefersLight)
      ? "light"
      : "dark";
  const saved: Working = {
    name: settings.customTheme.name,
    tokens: validTokens(settings.customTheme.tokens),
  };
  const [working, setWorking] = useState<Working | null>(null);
  const [message, setMessage] = useState("");
  const [presetName, setPresetName] = useState("");
  const [paste, setPaste] = useState("");
  const cur = working ?? saved;
  const issues = checkThemeContrast(cur.tokens, mode);
  const rejected = issues.some((i) => i.severity === "reject");
  const hasTokens = Object.keys(cur.tokens).length > 0;
  const palette = effectivePalette(cur.tokens, mode);

  // While edited, the working copy shows as the personal theme; leaving puts
  // the saved one back.
  const savedRule =
    settings.customTheme.enabled && !settings.highContrast
      ? personalThemeRule(
          settings.customTheme.tokens,
          settings.customTheme.mode as Mode,
        )
      : null;
  const previewRule =
    working && !settings.highContrast
      ? personalThemeRule(working.tokens, mode)
      : null;
  useEffect(() => {
    if (working === null || !preview) return;
    preview(previewRule);
    return () => preview(savedRule);
  }, [working, previewRule, savedRule, preview]);

  const edit = (next: Working) => setWorking(next);
  const setToken = (token: ThemeToken, v: string | null) => {
    const tokens = { ...cur.tokens };
    if (v === null) delete tokens[token];
    else tokens[token] = v.toLowerCase();
    edit({ ...cur, tokens });
  };

  // A sentence that something was saved waits for the host to have stored
  // it; a refusal says why instead, and `then` runs only after a save.
  const store = async (patch: Partial<Settings>, then: () => void) => {
    setMessage("");
    const refused = await onPatch(patch);
    if (refused) {
      setMessage(t("theme.notSaved", { error: refused }));
      return;
    }
    then();
  };
  const apply = () =>
    store(
      {
        customTheme: {
          enabled: true,
          name: cut(cur.name),
          mode,
          tokens: cur.tokens as Record<string, string>,
        },
      },
      () => {
        setWorking(null);
        setMessage(t("theme.applied"));
      },
    );
  const copy = async () => {
    const json = exportTheme(cur.name, cur.tokens, t("theme.unnamed"));
    try {
      await env.clipboard.writeText(json);
      setMessage(t("theme.copied"));
    } catch {
      setMessage(json);
    }
  };

  return (
    <div className="cv-theme-editor" data-testid="theme-editor">
      <p className="cv-muted">
        {t(mode === "light" ? "theme.editing.light" : "theme.editing.dark")}
      </p>
      {settings.highContrast && (
        <p className="cv-text-warning" role="status">
          {t("theme.highContrastPaused")}
        </p>
      )}
      <div className="cv-token-list">
        {THEME_TOKENS.map((token) => (
          <TokenRow
            key={token}
            token={token}
            value={palette[token]}
            set={cur.tokens[token] !== undefined}
            base={BASE_PALETTES[mode][token]}
            onChange={(v) => setToken(token, v)}
          />
        ))}
      </div>
      {issues.length > 0 && (
        <ul className="cv-theme-issues" data-testid="theme-issues">
          {issues.map((i) => (
            <li
              key={`${i.token}-${i.against}`}
              className={
                i.severity === "reject" ? "cv-text-danger" : "cv-text-warning"
              }
            >
              {i.severity === "reject" ? "✖ " : "⚠ "}
              {t(`theme.contrast.${i.problem}`, {
                ratio: fmt.number(i.ratio),
                required: fmt.number(i.required),
                surface: t(`theme.surface.${i.against}`),
                name: t(`theme.token.${i.token}`),
              })}
            </li>
          ))}
        </ul>
      )}
      <label className="cv-field-inline">
        <span>{t("theme.name")}</span>
        <input
          className="gu-input"
          maxLength={40}
          value={cur.name}
          data-testid="theme-name"
          onChange={(e) => edit({ ...cur, name: e.target.value })}
        />
      </label>
      <div className="cv-row">
        <Button
          variant="primary"
          testId="theme-apply"
          disabled={working === null || rejected || !hasTokens}
          title={rejected ? t("theme.fixFirst") : undefined}
          onClick={() => void apply()}
        >
          {t("theme.apply")}
        </Button>
        <Button
          testId="theme-cancel"
          disabled={working === null}
          onClick={() => setWorking(null)}
        >
          {t("theme.cancel")}
        </Button>
        <Button
          variant="ghost"
          testId="theme-reset"
          onClick={() =>
            void store(
              { customTheme: { enabled: false, name: "", mode, tokens: {} } },
              () => {
                setWorking(null);
                setMessage(t("theme.resetDone"));
              },
            )
          }
        >
          {t("theme.reset")}
        </Button>
      </div>
      <div className="cv-row">
        <input
          className="gu-input"
          aria-label={t("theme.presetName")}
          placeholder={t("theme.presetName")}
          maxLength={40}
          value={presetName}
          onChange={(e) => setPresetName(e.target.value)}
        />
        <Button
          testId="preset-save"
          disabled={cut(presetName) === ""}
          onClick={() => {
            const next = savePreset(
              settings.themePresets,
              presetName,
              cur.tokens,
            );
            if (!next) {
              setMessage(t("theme.presetsFull", { max: MAX_PRESETS }));
              return;
            }
            const name = cut(presetName);
            void store({ themePresets: next }, () =>
              setMessage(t("theme.presetSaved", { name })),
            );
          }}
        >
          {t("theme.savePreset")}
        </Button>
      </div>
      {settings.themePresets.length > 0 && (
        <ul className="cv-saved-presets">
          {settings.themePresets.map((p) => (
            <li key={p.name}>
              <span>{p.name}</span>
              <Button
                variant="ghost"
                label={t("theme.loadPreset", { name: p.name })}
                onClick={() =>
                  edit({ name: p.name, tokens: validTokens(p.tokens) })
                }
              >
                {t("theme.load")}
              </Button>
              <Button
                variant="ghost"
                label={t("theme.deletePreset", { name: p.name })}
                onClick={() =>
                  onPatch({
                    themePresets: settings.themePresets.filter(
                      (q) => q.name !== p.name,
                    ),
                  })
                }
              >
                {t("theme.delete")}
              </Button>
            </li>
          ))}
        </ul>
      )}
      <div className="cv-row">
        <Button testId="theme-copy" onClick={() => void copy()}>
          {t("theme.copy")}
        </Button>
      </div>
      <textarea
        className="gu-input"
        aria-label={t("theme.paste")}
        rows={3}
        value={paste}
        data-testid="theme-paste"
        onChange={(e) => setPaste(e.target.value)}
      />
      <div className="cv-row">
        <Button
          testId="theme-import"
          disabled={paste.trim() === ""}
          onClick={() => {
            const r = importTheme(paste, t("theme.importedUnnamed"));
            if (!r.ok) {
              setMessage(
                t("theme.importRejected", {
                  error: t(`theme.importError.${r.error}`, {
                    version: THEME_FILE_VERSION,
                  }),
                }),
              );
              return;
            }
            edit({ name: r.name, tokens: r.tokens });
            setMessage(t("theme.imported", { name: r.name }));
          }}
        >
          {t("theme.import")}
        </Button>
      </div>
      {message && (
        <p
          className="cv-theme-message"
          role="status"
          data-testid="theme-message"
        >
          {message}
        </p>
      )}
    </div>
  );
}

function TokenRow({
  token,
  value,
  set,
  base,
  onChange,
}: {
  token: ThemeToken;
  value: string;
  set: boolean;
  base: string;
  onChange(v: string | null): void;
}) {
  const [text, setText] = useState<string | null>(null);
  const commit = () => {
    if (text !== null && isTokenValue(text)) onChange(text);
    setText(null);
  };
  const { t } = useI18n();
  const label = t(`theme.token.${token}`);
  return (
    <div className="cv-token-row" data-testid={`token-${token}`}>
      <span className="cv-token-label">{label}</span>
      <input
        type="color"
        aria-label={t("theme.tokenColour", { label })}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
      <input
        className="gu-input cv-token-hex"
        aria-label={t("theme.tokenHex", { label })}
        maxLength={7}
        value={text ?? value}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit();
        }}
      />
      <Button
        variant="ghost"
        label={t("theme.tokenBack", { value: base })}
        title={t("theme.tokenBack", { value: base })}
        disabled={!set}
        onClick={() => onChange(null)}
      >
        ↺
      </Button>
    </div>
  );
}
