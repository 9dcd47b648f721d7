import { type ReactNode, useEffect, useMemo, useState } from "react";
import { AppearancePanel } from "../theme/AppearancePanel";
import { FontPreview } from "../theme/FontPreview";
import { ThemeEditor } from "../theme/ThemeEditor";
import { KeybindList } from "../keybinds/KeybindList";
import {
  type ControlDef,
  SCREEN_SHARE_LABELS,
  loadReportBanner,
  searchSettings,
  visibleCategories,
} from "../../base/settings/page";
import { fontOption, fontUnavailableNote } from "../../base/theme/fonts";
import { defaultPageSettings } from "../../base/settings/normalize";
import type { Settings } from "../../base/settings/record";
import type { SelectOption } from "../../base/kit/select";
import { ErrorText, Muted } from "../kit/basics";
import { useI18n } from "../context";
import type { MessageValues } from "../../base/i18n/format";
import { localizedPage } from "../../base/settings/text";
import { HelpArea, HelpButton } from "../kit/help";
import { type DeviceCaps, NO_CAPS } from "./caps";
import { SettingControl } from "./controls";
import {
  AboutPanel,
  PrivacyPill,
  ProfileLink,
  ResetAll,
  Roadmap,
} from "./panels";

export interface SettingsPageProps {
  settings: Settings;
  /** A promise settles with null once stored, else the reason it was refused. */
  onChange(next: Settings): void | Promise<string | null>;
  error?: string | null;
  caps?: DeviceCaps;
  loadReport?: {
    corruptBackup: string | null;
    restoredLastGood: boolean;
    readError: string | null;
  } | null;
  renderSpecial?: Record<string, () => ReactNode>;
  /** Shows the theme editor's working copy on the page (null: no personal theme). */
  previewTheme?: (rule: string | null) => void;
  focus?: { categoryId: string | null; nonce: number } | null;
  onOpenProfile?(): void;
}

type Translate = (key: string, values?: MessageValues) => string;

function unavailableOf(
  def: ControlDef,
  caps: DeviceCaps,
  t: Translate,
): string | null {
  if (def.key === "uiScale" && !caps.webviewZoom)
    return t("settings.unavailable.zoom");
  if (def.key === "screenShareAudio" && !caps.screenShareAudio)
    return t("settings.unavailable.shareAudio");
  return null;
}

function effectiveOf(
  def: ControlDef,
  s: Settings,
  caps: DeviceCaps,
  t: Translate,
): string | null {
  if (def.key === "uiScale" && caps.zoomError)
    return t("settings.zoomFailed", { error: caps.zoomError });
  if (def.key === "voiceQuality") {
    const label =
      def.options?.find((o) => o.value === s.voiceQuality)?.label ?? "";
    return caps.inCall ? t("settings.nextJoin", { label }) : label;
  }
  if (def.key === "screenShareQuality") {
    return s.screenShareQuality === "auto"
      ? t("settings.shareAuto")
      : (SCREEN_SHARE_LABELS.find(([v]) => v === s.screenShareQuality)?.[1] ??
          null);
  }
  return null;
}

function optionsOf(
  def: ControlDef,
  caps: DeviceCaps,
  t: Translate,
): SelectOption[] | undefined {
  const base = def.options ?? [];
  if (def.key === "videoCodec") {
    return base.map((o) => ({
      ...o,
      unavailable:
        o.value === "auto" || caps.videoCodecs.includes(o.value)
          ? null
          : t("settings.codecUnavailable", { codec: o.value.toUpperCase() }),
    }));
  }
  if (def.key === "fontSans" || def.key === "fontMono") {
    const prefix = def.key === "fontSans" ? "sans:" : "mono:";
    return base.map((o) => ({
      ...o,
      unavailable:
        caps.fonts[prefix + o.value] === false
          ? fontUnavailableNote(
              o.label,
              fontOption(prefix === "sans:" ? "sans" : "mono", o.value).probe,
            )
          : null,
    }));
  }
  return undefined;
}

/** Settings grouped in categories with search, advanced mode and the load-report banner. */
export function SettingsPage({
  settings,
  onChange,
  error,
  caps = NO_CAPS,
  loadReport,
  renderSpecial = {},
  focus,
  onOpenProfile,
  previewTheme,
}: SettingsPageProps) {
  const { t, locale } = useI18n();
  const [chosen, setChosen] = useState("appearance");
  const [query, setQuery] = useState("");
  const [advanced, setAdvanced] = useState(false);
  // The translator keeps its identity; the locale says when texts change.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const page = useMemo(() => localizedPage(t), [t, locale]);
  const hits = useMemo(
    () => searchSettings(query, page.categories, page.specials),
    [query, page],
  );
  const hitKeys = new Set(hits.map((h) => h.itemKey));
  const categories = visibleCategories(
    query,
    advanced,
    page.categories,
    page.specials,
  );
  const category =
    page.categories.find((c) => c.id === chosen) ??
    page.categories.find((c) => c.id === "appearance")!;
  const banner = loadReportBanner(loadReport ?? null, t);
  const searching = query.trim() !== "";

  useEffect(() => {
    if (!focus) return;
    if (focus.categoryId) setChosen(focus.categoryId);
    setQuery("");
  }, [focus?.nonce]); // eslint-disable-line react-hooks/exhaustive-deps

  const save = (key: keyof Settings, value: unknown) =>
    onChange({ ...settings, [key]: value } as Settings);
  const patch = (p: Partial<Settings>) => onChange({ ...settings, ...p });

  const special = (key: string): ReactNode => {
    const own: Record<string, () => ReactNode> = {
      themePresets: () => (
        <AppearancePanel settings={settings} onPatch={patch} />
      ),
      themeEditor: () => (
        <ThemeEditor
          settings={settings}
          onPatch={patch}
          preview={previewTheme}
        />
      ),
      keybindList: () => <KeybindList />,
      typographyPreview: () => (
        <FontPreview settings={settings} fonts={caps.fonts} />
      ),
      privacyPill: () => <PrivacyPill telemetry={settings.telemetry} />,
      resetAll: () => (
        <ResetAll
          onReset={() =>
            onChange({
              ...defaultPageSettings(),
              savedCommunities: settings.savedCommunities,
            })
          }
        />
      ),
      aboutInfo: () => <AboutPanel />,
      roadmap: () => <Roadmap />,
      profileLink: () => <ProfileLink onOpen={onOpenProfile} />,
    };
    const render = own[key] ?? renderSpecial[key];
    if (!render) return null;
    return (
      <div
        key={key}
        className={`cv-special${searching && hitKeys.has(key) ? " cv-match" : ""}`}
        data-testid={`special-${key}`}
      >
        {render()}
      </div>
    );
  };

  const visibleItem = (def: ControlDef) =>
    !def.advanced || advanced || searching;

  return (
    <HelpArea>
      <div className="cv-settings" data-testid="settings-page">
        <div className="cv-settings-top">
          <input
            type="search"
            className="gu-input"
            aria-label={t("settings.search")}
            placeholder={t("settings.search")}
            data-testid="settings-search"
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              const first = searchSettings(
                e.target.value,
                page.categories,
                page.specials,
              )[0];
              if (first) setChosen(first.categoryId);
            }}
          />
          <label className="cv-toggle">
            <input
              type="checkbox"
              checked={advanced}
              onChange={(e) => setAdvanced(e.target.checked)}
              data-testid="settings-advanced"
            />
            <span>{t("settings.advanced")}</span>
          </label>
          <HelpButton section="Settings" />
        </div>
        {banner && (
          <p
            role="status"
            className="cv-banner-warning"
            data-testid="settings-load-banner"
          >
            {banner}
          </p>
        )}
        <div className="cv-settings-body">
          <nav
            aria-label={t("settings.categories")}
            className="cv-settings-nav"
          >
            {categories.length === 0 ? (
              <Muted>{t("settings.noMatches")}</Muted>
            ) : (
              <ul>
                {categories.map((c) => (
                  <li key={c.id}>
                    <button
                      type="button"
                      aria-current={c.id === category.id ? "page" : undefined}
                      data-testid={`settings-category-${c.id}`}
                      onClick={() => setChosen(c.id)}
                    >
                      {c.label}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </nav>
          {categories.length === 0 ? (
            <ErrorText testId="settings-error">{error}</ErrorText>
          ) : (
            <section
              className="cv-settings-content"
              aria-labelledby="settings-category-title"
            >
              <h2 id="settings-category-title">{category.label}</h2>
              {category.related && (
                <p className="cv-muted">
                  <button
                    type="button"
                    className="cv-link"
                    onClick={() => setChosen(category.related!.categoryId)}
                  >
                    {category.related.text}
                  </button>
                </p>
              )}
              {category.sections.map((section) => {
                const items = section.items.filter(
                  (i) => i.type === "special" || visibleItem(i),
                );
                if (items.length === 0) return null;
                return (
                  <section
                    key={section.title}
                    className="cv-settings-section"
                    aria-label={section.title}
                  >
                    <h3 className="gu-hud-label">{section.title}</h3>
                    {section.note && <Muted>{section.note}</Muted>}
                    {items.map((item) =>
                      item.type === "special" ? (
                        special(item.key)
                      ) : (
                        <SettingControl
                          key={item.key}
                          def={item}
                          value={settings[item.key]}
                          onSave={(v) => save(item.key, v)}
                          options={optionsOf(item, caps, t)}
                          unavailable={unavailableOf(item, caps, t)}
                          effective={effectiveOf(item, settings, caps, t)}
                          highlighted={searching && hitKeys.has(item.key)}
                        />
                      ),
                    )}
                  </section>
                );
              })}
              {(category.specials ?? []).map((key) => (
                <section
                  key={key}
                  className="cv-settings-section"
                  aria-label={page.specials[key]?.label ?? key}
                >
                  {special(key)}
                </section>
              ))}
              <ErrorText testId="settings-error">{error}</ErrorText>
            </section>
          )}
        </div>
      </div>
    </HelpArea>
  );
}
