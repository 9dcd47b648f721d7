import { PRESETS, THEME_TOKENS, TOKEN_LABELS } from "../theme/tokens";
import type { Catalogue } from "./translator";

/** English texts of the appearance panel, the theme editor and the font preview. */
export const themeEn: Catalogue = {
  ...Object.fromEntries(
    PRESETS.flatMap((p) => [
      [`theme.preset.${p.id}`, p.label],
      [`theme.presetNote.${p.id}`, p.description],
    ]),
  ),
  ...Object.fromEntries(
    THEME_TOKENS.map((t) => [`theme.token.${t}`, TOKEN_LABELS[t]]),
  ),
  "theme.palette": "Palette",
  "theme.accent": "Accent",
  "theme.accentName": "Accent {name}",
  "theme.state.inUseChosen": "✓ In use",
  "theme.state.previewing": "● Previewing",
  "theme.state.inUse": "In use",
  "theme.preview": "Preview — {name}",
  "theme.previewPending": "Preview — {name} (not applied yet)",
  "theme.sample.before": "Convoy forms up at the",
  "theme.sample.link": "north gate",
  "theme.sample.after": "in ten.",
  "theme.sample.inVoice": "· in voice",
  "theme.sample.warning": "⚠\uFE0E Two seats still open.",
  "theme.sample.primary": "Check in",
  "theme.sample.secondary": "Later",
  "theme.previewing": "Previewing — nothing has changed until you apply.",
  "theme.apply": "Apply",
  "theme.cancel": "Cancel",
  "theme.resetDark": "Reset to Rivuzez Dark",
  "theme.problem.faintLinks":
    "This accent is too faint on {name} ({ratio}:1; links need 3:1).",
  "theme.problem.faint":
    "This accent is too faint on {name} ({ratio}:1; needs 3:1).",
  "theme.problem.buttonText":
    "Button text on this accent would be hard to read ({ratio}:1).",
  "theme.editing.dark":
    "Editing the dark theme. Changes preview live; Apply keeps them.",
  "theme.editing.light":
    "Editing the light theme. Changes preview live; Apply keeps them.",
  "theme.highContrastPaused":
    "High contrast is on — accessibility wins, so the personal theme is paused until you turn it off.",
  "theme.name": "Theme name",
  "theme.fixFirst": "Fix the unreadable combinations first",
  "theme.reset": "Reset to Rivuzez",
  "theme.resetDone": "Back to Rivuzez defaults.",
  "theme.applied": "Applied — this theme is saved on this computer.",
  "theme.copied": "Theme JSON copied to the clipboard.",
  "theme.presetName": "Preset name",
  "theme.presetsFull": "At most {max} presets.",
  "theme.notSaved": "Not saved: {error}",
  "theme.presetSaved": "Preset “{name}” saved.",
  "theme.savePreset": "Save preset",
  "theme.load": "Load",
  "theme.loadPreset": "Load preset {name}",
  "theme.delete": "Delete",
  "theme.deletePreset": "Delete preset {name}",
  "theme.copy": "Copy as JSON",
  "theme.paste": "Paste a theme file",
  "theme.import": "Import",
  "theme.importRejected": "Import rejected: {error}",
  "theme.contrast.text":
    "Text is hard to read: {ratio}:1 on {surface} (needs {required}:1)",
  "theme.contrast.muted":
    "Muted text is hard to read: {ratio}:1 on {surface} (needs {required}:1)",
  "theme.contrast.links":
    "Links/accent are hard to see: {ratio}:1 on {surface} (needs {required}:1)",
  "theme.contrast.accent":
    "Accent is faint: {ratio}:1 on {surface} (needs {required}:1)",
  "theme.contrast.focus":
    "Focus edge is faint: {ratio}:1 on {surface} (needs {required}:1)",
  "theme.contrast.state":
    "{name} colour is faint: {ratio}:1 on {surface} (needs {required}:1)",
  "theme.surface.bg": "background",
  "theme.surface.bg-elevated": "elevated surface",
  "theme.surface.panel": "panel",
  "theme.surface.panel-strong": "panel (strong) & inputs",
  "theme.importError.notJson": "Not valid JSON.",
  "theme.importError.notTheme": "Not a theme file.",
  "theme.importError.version":
    "Unsupported theme schema (expected corvalenTheme: {version}).",
  "theme.importError.noTokens": "The file contains no known colour tokens.",
  "theme.unnamed": "My theme",
  "theme.importedUnnamed": "Imported theme",
  "theme.imported": "Imported “{name}” — check the preview, then Apply.",
  "theme.tokenColour": "{label} colour",
  "theme.tokenHex": "{label} hex",
  "theme.tokenBack": "Back to Rivuzez {value}",
  "theme.font.body":
    "Five routes, one board. Waypoint progress and readiness update as members check in.",
  "theme.font.fallback": "Showing the fallback.",
};
