import type { Settings } from "../../base/settings/record";
import { fontOption, fontUnavailableNote } from "../../base/theme/fonts";
import { useI18n } from "../context";

const LINES: [string, string][] = [
  ["Body", ""],
  ["Numbers", "0123456789 · 1080p30 · 14% fuel · 24,058"],
  [
    "Punctuation",
    "“Quotes”, (brackets) & ampersands — dashes; colons: #tags @names!?",
  ],
  ["Accents", "ÄÖÜ äöüß · ÉÈÊ éèê · ÑÇ ñç · ÅØÆ åøæ"],
];

/** Sample lines in the chosen UI and code fonts, with the fallback note when one is missing. */
export function FontPreview({
  settings,
  fonts,
}: {
  settings: Settings;
  /** "sans:" + id or "mono:" + id → available. */
  fonts: Record<string, boolean>;
}) {
  const { t } = useI18n();
  const caps = fonts;
  const label = (kind: "sans" | "mono", f: typeof sans) =>
    t(
      `settings.option.${kind === "sans" ? "fontSans" : "fontMono"}.${f.id || "default"}`,
    );
  const sans = fontOption("sans", settings.fontSans);
  const mono = fontOption("mono", settings.fontMono);
  const note = (kind: "sans" | "mono", f: typeof sans) =>
    caps[`${kind}:${f.id}`] === false
      ? `${fontUnavailableNote(label(kind, f), f.probe)} ${t("theme.font.fallback")}`
      : null;
  const sansNote = note("sans", sans);
  const monoNote = note("mono", mono);
  return (
    <div className="cv-font-preview" data-testid="font-preview">
      <p className="cv-setting-label">{label("sans", sans)}</p>
      {sansNote && <p className="cv-muted">{sansNote}</p>}
      <div style={{ fontFamily: "var(--cv-font-sans)" }}>
        <p style={{ fontSize: "1.25rem", fontWeight: 600 }}>
          Operation Halcyon Convoy
        </p>
        {LINES.map(([k, text]) => (
          <p key={k}>{text || t("theme.font.body")}</p>
        ))}
        <p style={{ fontSize: "0.6875rem" }}>
          GHOST-1 · GHOST-1-2 · CARAVAN-2 · SALVOR-1
        </p>
      </div>
      <p className="cv-setting-label">{label("mono", mono)}</p>
      {monoNote && <p className="cv-muted">{monoNote}</p>}
      <p style={{ fontFamily: "var(--cv-font-mono)" }}>{LINES[1][1]}</p>
    </div>
  );
}
