import type { Catalogue } from "./translator";

/** Das Konto- und Sicherheitsfeld der Einstellungen. */
export const accountDe: Catalogue = {
  "account.title": "Konto & Sicherheit",
  "account.subtitle":
    "Wo du angemeldet bist, und wie. Auf diesem Gerät wird höchstens ein undurchsichtiges, widerrufbares Sitzungstoken gespeichert — nie dein Passwort.",
  "account.stay.title": "Auf diesem Gerät angemeldet bleiben",
  "account.stay.on":
    "Dieses Gerät behält ein Sitzungstoken und meldet sich selbst an.",
  "account.stay.off": "Du meldest dich bei jedem Programmstart neu an.",
  "account.stay.toggle": "Angemeldet bleiben",
  "account.sessions.title": "Sitzungen",
  "account.sessions.empty": "Keine Sitzungen.",
  "account.sessions.unknownDevice": "Unbekanntes Gerät",
  "account.sessions.current": "Dieses Gerät",
  "account.sessions.remembered": "Bleibt angemeldet",
  "account.sessions.lastSeen": "Zuletzt aktiv {when}",
  "account.sessions.since": "Seit {when}",
  "account.sessions.expires": "Läuft ab {when}",
  "account.sessions.revoke": "Abmelden",
  "account.sessions.revoked": "Diese Sitzung wurde abgemeldet.",
  "account.sessions.logout": "Hier abmelden",
  "account.sessions.revokeOthers": "Alle anderen Sitzungen abmelden",
  "account.sessions.revokeOthersConfirm": "Ja, abmelden",
  "account.password.title": "Passwort",
  "account.password.subtitle":
    "Eine Änderung meldet alle anderen Sitzungen dieses Kontos ab.",
  "account.password.current": "Aktuelles Passwort",
  "account.password.new": "Neues Passwort",
  "account.password.again": "Neues Passwort wiederholen",
  "account.password.change": "Passwort ändern",
  "account.password.tooShort": "Verwende mindestens {n} Zeichen.",
  "account.password.mismatch":
    "Die beiden neuen Passwörter unterscheiden sich.",
  "account.password.unchanged": "Das neue Passwort ist das aktuelle.",
  "account.password.changed":
    "{n, plural, =0 {Passwort geändert.} one {Passwort geändert; 1 andere Sitzung abgemeldet.} other {Passwort geändert; # andere Sitzungen abgemeldet.}}",
};
