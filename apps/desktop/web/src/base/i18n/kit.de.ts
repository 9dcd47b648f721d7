import type { Catalogue } from "./translator";

/** German texts of the component kit's own controls. */
export const kitDe: Catalogue = {
  "kit.select.filter": "Zum Filtern tippen…",
  "kit.select.filterLabel": "{name} filtern",
  "kit.select.noMatches": "Keine Treffer.",
  "kit.date.label": "Datum",
  "kit.date.placeholder": "jjjj-mm-tt",
  "kit.date.invalid": "Kein Datum: als jjjj-mm-tt oder tt.mm.jjjj schreiben.",
  "kit.date.choose": "Datum wählen",
  "kit.date.previousMonth": "Vorheriger Monat",
  "kit.date.nextMonth": "Nächster Monat",
  "kit.time.label": "Uhrzeit",
  "kit.time.placeholder": "hh:mm",
  "kit.time.invalid": "Keine Uhrzeit: als hh:mm schreiben, 00:00 bis 23:59.",
  "kit.combo.show": "Vorschläge zeigen",
  "kit.combo.suggestions": "Vorschläge",
  "kit.boundary.section":
    "Dieser Teil des Fensters kann nicht angezeigt werden.",
  "kit.boundary.sectionHint":
    "Etwas, das er erhalten hat, war nicht wie erwartet. Der Rest des Fensters funktioniert weiter.",
  "kit.boundary.retry": "Erneut versuchen",
  "kit.boundary.row": "Dieser Eintrag kann nicht angezeigt werden.",
};
