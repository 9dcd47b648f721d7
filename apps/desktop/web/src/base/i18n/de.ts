import type { Catalogue } from "./translator";

/** German: a part of the English keys; the rest falls back to English key by key. */
export const de: Catalogue = {
  "common.loading": "Wird geladen…",
  "common.offline":
    "Offline — verbinde dich mit einem Server, um diesen Bereich zu nutzen.",
  "common.retry": "Erneut versuchen",
  "common.cancel": "Abbrechen",
  "common.save": "Speichern",
  "common.close": "Schließen",
  "common.delete": "Löschen",
  "common.edit": "Bearbeiten",
  "common.create": "Erstellen",
  "common.saving": "Wird gespeichert…",
  "common.search": "Suchen",
  "common.unknown": "Unbekannt",
  "common.none": "Keine",
  "common.all": "Alle",
  "common.error.generic": "Etwas ist schiefgelaufen. Bitte versuche es erneut.",
  "common.error.offline":
    "Du bist offline — die Änderung wurde nicht gesendet.",
  "common.error.forbidden": "Dafür fehlt dir die Berechtigung.",
  "common.error.notFound": "Dieses Element existiert nicht mehr.",
  "common.error.conflict":
    "Diese Änderung widerspricht dem aktuellen Zustand: {message}",
  "common.error.invalid": "Der Server hat die Anfrage abgelehnt: {message}",
  "common.you": "Du",

  "time.hm": "{h} Std. {m} Min.",
  "time.m": "{m} Min.",
  "time.s": "{s} Sek.",

  "nav.workspace": "Arbeitsbereich",
  "nav.catalog": "Verse-Katalog",
  "nav.profile": "Profil",
  "nav.settings": "Einstellungen",
  "nav.status": "Status",
  "nav.mission": "Missionskontrolle",
  "nav.tactical": "Taktik",
  "nav.missions": "Missionen",
  "nav.operations": "Operationen",
};
