/** Der Dialog der Einsatzvorlagen auf dem Taktikbrett. */
export const tacticalTemplatesDe: Record<string, string> = {
  "templates.open": "Einsatzvorlagen…",
  "templates.title": "Einsatzvorlagen",
  "templates.library": "Mitgelieferte Vorlagen",
  "templates.builtIn": "{file} · mitgeliefert",
  "templates.load": "Vorlagendatei laden…",
  "templates.libraryProblems": "Probleme in der Vorlagensammlung:",
  "templates.fileInvalid": "Diese Datei ist keine gültige Vorlage:",
  "templates.placeholders": "Platzhalter",
  "templates.required": "erforderlich",
  "templates.x": "x",
  "templates.y": "y",
  "templates.boardName": "Name des Bretts (Standard: Name der Vorlage)",
  "templates.preview": "Vorschau",
  "templates.fixFirst": "Vor dem Anlegen beheben:",
  "templates.steps": "{count} Schritte:",
  "templates.create": "Brett anlegen",
  "templates.creating": "Wird angelegt…",
  "templates.createHint":
    "Zuerst die Vorschau ausführen — Anlegen ist möglich, sobald der Plan fehlerfrei ist",
  "templates.failed": "Anlegen fehlgeschlagen:",
  "templates.partial":
    "Das teilweise angelegte Brett bleibt sichtbar — lösche es oder versuche es erneut.",
  "templates.export": "Dieses Brett exportieren",
  "templates.exportRefused":
    "Dieses Brett lässt sich nicht als v1-Vorlage exportieren:",
  "templates.downloaded": "{file} heruntergeladen.",
  "templates.commitHint":
    "Um sie in die mitgelieferte Sammlung aufzunehmen, committe sie nach templates/tactical/ (per Git geprüft — die maßgebliche Quelle).",
  "templates.notCarried": "Nicht in die Vorlage übernommen:",
  "templates.downloadFailed": "Die Datei wurde nicht gespeichert: {reason}",
  "templates.close": "Schließen",
};
