import type { Catalogue } from "./translator";

/** German texts of the appearance panel, the theme editor and the font preview. */
export const themeDe: Catalogue = {
  "theme.preset.rivuzez-dark": "Rivuzez Dunkel",
  "theme.presetNote.rivuzez-dark": "Das ursprüngliche Weltraum-Dunkel",
  "theme.preset.charcoal": "Anthrazit",
  "theme.presetNote.charcoal": "Neutrales Grau ohne Blaustich",
  "theme.preset.cool-slate": "Kühler Schiefer",
  "theme.presetNote.cool-slate": "Blaugrau, weicher als der Weltraum",
  "theme.preset.warm-light": "Warmes Hell",
  "theme.presetNote.warm-light": "Papierwarmes Hell für helle Räume",
  "theme.preset.high-contrast": "Hoher Kontrast",
  "theme.presetNote.high-contrast":
    "Schwarze Flächen, weiße Schrift und Kanten",
  "theme.preset.system": "Wie das System",
  "theme.presetNote.system":
    "Dunkel oder Warmes Hell wie das System; Hoher Kontrast, wenn das System mehr Kontrast verlangt",
  "theme.token.bg": "Hintergrund",
  "theme.token.bg-elevated": "Erhöhte Fläche",
  "theme.token.panel": "Tafel",
  "theme.token.panel-strong": "Tafel (kräftig) & Eingabefelder",
  "theme.token.border": "Ränder",
  "theme.token.text": "Text",
  "theme.token.muted": "Gedämpfter Text",
  "theme.token.accent": "Akzent (primär)",
  "theme.token.accent-bright": "Akzent (hell / Links)",
  "theme.token.secondary": "Sekundär (Info)",
  "theme.token.focus": "Fokusrand",
  "theme.token.success": "Erfolg",
  "theme.token.warning": "Warnung",
  "theme.token.danger": "Gefahr",
  "theme.palette": "Palette",
  "theme.accent": "Akzent",
  "theme.accentName": "Akzent {name}",
  "theme.state.inUseChosen": "✓ In Gebrauch",
  "theme.state.previewing": "● Vorschau",
  "theme.state.inUse": "In Gebrauch",
  "theme.preview": "Vorschau — {name}",
  "theme.previewPending": "Vorschau — {name} (noch nicht übernommen)",
  "theme.sample.before": "Der Konvoi sammelt sich in zehn Minuten am",
  "theme.sample.link": "Nordtor",
  "theme.sample.after": ".",
  "theme.sample.inVoice": "· im Sprachkanal",
  "theme.sample.warning": "⚠\uFE0E Zwei Plätze sind noch frei.",
  "theme.sample.primary": "Einchecken",
  "theme.sample.secondary": "Später",
  "theme.previewing": "Vorschau — nichts ist geändert, bis du übernimmst.",
  "theme.apply": "Übernehmen",
  "theme.cancel": "Abbrechen",
  "theme.resetDark": "Zurück zu Rivuzez Dunkel",
  "theme.problem.faintLinks":
    "Dieser Akzent ist auf {name} zu blass ({ratio}:1; Links brauchen 3:1).",
  "theme.problem.faint":
    "Dieser Akzent ist auf {name} zu blass ({ratio}:1; nötig sind 3:1).",
  "theme.problem.buttonText":
    "Schrift auf Schaltflächen in diesem Akzent wäre schwer lesbar ({ratio}:1).",
  "theme.editing.dark":
    "Du bearbeitest das dunkle Design. Änderungen zeigen sich sofort; Übernehmen behält sie.",
  "theme.editing.light":
    "Du bearbeitest das helle Design. Änderungen zeigen sich sofort; Übernehmen behält sie.",
  "theme.highContrastPaused":
    "Hoher Kontrast ist an — Barrierefreiheit geht vor, daher ruht das eigene Design, bis du ihn abschaltest.",
  "theme.name": "Name des Designs",
  "theme.fixFirst": "Behebe zuerst die unlesbaren Kombinationen",
  "theme.reset": "Zurück zu Rivuzez",
  "theme.resetDone": "Zurück bei den Rivuzez-Standardfarben.",
  "theme.applied":
    "Übernommen — dieses Design ist auf diesem Computer gespeichert.",
  "theme.copied": "Design-JSON in die Zwischenablage kopiert.",
  "theme.presetName": "Name der Vorlage",
  "theme.presetsFull": "Höchstens {max} Vorlagen.",
  "theme.notSaved": "Nicht gespeichert: {error}",
  "theme.presetSaved": "Vorlage „{name}“ gespeichert.",
  "theme.savePreset": "Vorlage speichern",
  "theme.load": "Laden",
  "theme.loadPreset": "Vorlage {name} laden",
  "theme.delete": "Löschen",
  "theme.deletePreset": "Vorlage {name} löschen",
  "theme.copy": "Als JSON kopieren",
  "theme.paste": "Design-Datei einfügen",
  "theme.import": "Importieren",
  "theme.importRejected": "Import abgelehnt: {error}",
  "theme.contrast.text":
    "Text ist schwer zu lesen: {ratio}:1 auf {surface} (nötig sind {required}:1)",
  "theme.contrast.muted":
    "Gedämpfter Text ist schwer zu lesen: {ratio}:1 auf {surface} (nötig sind {required}:1)",
  "theme.contrast.links":
    "Links und Akzent sind schwer zu sehen: {ratio}:1 auf {surface} (nötig sind {required}:1)",
  "theme.contrast.accent":
    "Der Akzent ist blass: {ratio}:1 auf {surface} (nötig sind {required}:1)",
  "theme.contrast.focus":
    "Der Fokusrand ist blass: {ratio}:1 auf {surface} (nötig sind {required}:1)",
  "theme.contrast.state":
    "Die Farbe „{name}“ ist blass: {ratio}:1 auf {surface} (nötig sind {required}:1)",
  "theme.surface.bg": "dem Hintergrund",
  "theme.surface.bg-elevated": "der erhöhten Fläche",
  "theme.surface.panel": "der Tafel",
  "theme.surface.panel-strong": "der kräftigen Tafel und den Eingabefeldern",
  "theme.importError.notJson": "Kein gültiges JSON.",
  "theme.importError.notTheme": "Keine Design-Datei.",
  "theme.importError.version":
    "Nicht unterstütztes Design-Schema (erwartet wird corvalenTheme: {version}).",
  "theme.importError.noTokens": "Die Datei enthält keine bekannten Farbwerte.",
  "theme.unnamed": "Mein Design",
  "theme.importedUnnamed": "Importiertes Design",
  "theme.imported":
    "„{name}“ importiert — prüfe die Vorschau, dann Übernehmen.",
  "theme.tokenColour": "Farbe {label}",
  "theme.tokenHex": "{label} als Hex",
  "theme.tokenBack": "Zurück zu Rivuzez {value}",
  "theme.font.body":
    "Fünf Routen, eine Tafel. Wegpunkte und Bereitschaft aktualisieren sich, sobald Mitglieder einchecken.",
  "theme.font.fallback": "Die Ersatzschrift wird gezeigt.",
};
