import type { Catalogue } from "./translator";

/** Deutsche Texte der Serververbindung. */
export const serverDe: Catalogue = {
  "server.signIn.invalidCredentials":
    "Benutzername oder Passwort passen zu keinem Konto auf diesem Server. Wenn du neu bist, nutze stattdessen „Mit Einladung beitreten“.",
  "server.signIn.unknownAccount":
    "Auf diesem Server gibt es kein Konto mit diesem Benutzernamen. Wenn du zum ersten Mal beitrittst, nutze „Mit Einladung beitreten“.",
  "server.signIn.usernameTaken":
    "Dieser Benutzername ist auf diesem Server schon vergeben. Bitte wähle einen anderen.",
  "server.signIn.weakPassword":
    "Dieses Passwort ist zu schwach — nutze mindestens 8 Zeichen.",
  "server.signIn.accountDisabled":
    "Dieses Konto wurde vom Betreiber des Servers gesperrt.",
  "server.signIn.tokenInvalid":
    "Deine Sitzung ist nicht mehr gültig. Bitte melde dich erneut an.",
  "server.signIn.tokenExpired":
    "Deine Sitzung ist abgelaufen. Bitte melde dich erneut an.",
  "server.signIn.deviceUnknown":
    "Dieses Gerät ist nicht bekannt. Bitte melde dich erneut an.",
  "server.signIn.internal":
    "Der Server hatte einen unerwarteten Fehler. Bitte versuche es gleich noch einmal.",
  "server.signIn.unavailable":
    "Der Server kann Anmeldungen gerade nicht prüfen, weil sein Kontospeicher nicht verfügbar ist. Nichts von deinen Angaben wurde abgelehnt — bitte versuche es gleich noch einmal.",
  "server.signIn.inviteRequired":
    "Für diesen Server brauchst du eine Einladung. Nutze „Mit Einladung beitreten“ und füge die Einladung ein, die du bekommen hast.",
  "server.signIn.inviteInvalid":
    "Diese Einladung ist ungültig — sie ist vielleicht abgelaufen, widerrufen, aufgebraucht oder falsch abgetippt. Bitte den Betreiber um eine neue Einladung.",
  "server.signIn.registrationClosed":
    "Dieser Server nimmt gerade keine neuen Konten an. Bitte den Betreiber um Zugang.",
  "server.signIn.serverFull":
    "Dieser Server hat seine Mitgliedergrenze erreicht. Bitte den Betreiber, Platz zu schaffen.",
  "server.signIn.rateLimited":
    "Zu viele Versuche. Bitte warte einen Moment und versuche es erneut.",
  "server.signIn.badRequest":
    "Der Server konnte die Anfrage nicht lesen. Prüfe deine Angaben und versuche es erneut.",
  "server.signIn.network":
    "Der Server ist nicht erreichbar. Prüfe die Adresse und ob der Server läuft, und versuche es dann erneut.",
  "server.signIn.fallback":
    "Verbindung fehlgeschlagen. Bitte prüfe deine Angaben und ob der Server läuft.",
  "server.signIn.connectFallback":
    "Anmeldung fehlgeschlagen. Prüfe deine Angaben und ob der Server läuft.",
  "server.signIn.joinFallback":
    "Beitritt fehlgeschlagen. Prüfe deine Angaben und ob der Server läuft.",
  "server.address.httpsOnly":
    "Corvalen verbindet sich mit anderen Computern nur über https:// (reines http:// ist nur auf diesem PC erlaubt).",
  "server.address.invalid":
    "Ungültige Serveradresse — nutze https://host[:port] (http:// nur für diesen PC)",
  "server.address.unreadable":
    "Die Adresse deines letzten Servers konnte nicht gelesen werden. Gib die Adresse deines Servers ein, um dich anzumelden.",
  "server.fatal.unsupportedVersion":
    "Dieser Server spricht eine andere Version des Verbindungsprotokolls als dieses Programm. Aktualisiere Corvalen, um dich mit ihm zu verbinden.",
  "server.zone.unreadable":
    "Die verwaltete Zone konnte nicht gelesen werden, daher lässt sich kein Servername prüfen: {error}",
  "server.revocation.pending":
    "Auf diesem Gerät abgemeldet, aber der Server hat das Ende der Sitzung nicht bestätigt. Bis dahin bleibt die Sitzung gültig (bis sie abläuft oder du sie von einem anderen Gerät abmeldest).",
  "server.revocation.retry": "Erneut versuchen",
  "server.revocation.retrying": "Wird erneut versucht…",

  "server.form.title": "Mit einem Community-Server verbinden",
  "server.form.address": "Serveradresse",
  "server.form.address.placeholder": "http://127.0.0.1:8787",
  "server.form.username": "Benutzername",
  "server.form.username.placeholder": "benutzername",
  "server.form.password": "Passwort",
  "server.form.password.placeholder": "passwort",
  "server.form.remember": "angemeldet bleiben",
  "server.form.connect": "Verbinden",
  "server.form.connecting": "Verbinde…",
  "server.form.register": "Registrieren",
  "server.form.register.title": "Ein Konto auf einem offenen Server anlegen",
  "server.form.invite": "Mit Einladung beitreten",
  "server.form.cancel": "Abbrechen",
  "server.form.cancel.title":
    "Nicht mehr versuchen, diesen Server zu erreichen",
  "server.form.fold": "Ausblenden",
  "server.form.unfold": "Anmelden…",
  "server.invite.title": "Mit Einladung beitreten",
  "server.invite.back": "← Zurück zum Verbinden",
  "server.invite.field": "Einladung",
  "server.invite.placeholder": "Einladung, Link oder Code einfügen",
  "server.invite.server": "Server: {address}",
  "server.invite.recognized": " · Einladung erkannt",
  "server.invite.address.placeholder": "https://host:8787",
  "server.invite.username.placeholder": "Benutzername wählen",
  "server.invite.password.placeholder": "Passwort wählen",
  "server.invite.join": "Server beitreten",
  "server.invite.joining": "Trete bei…",
  "server.invite.empty":
    "Füge deine Einladung (oder ihren Link oder Code) ein, um fortzufahren.",
  "server.invite.noCode":
    "Das sieht nach einer Serveradresse aus, enthält aber keinen Einladungscode. Füge die vollständige Einladung ein, die du bekommen hast.",
  "server.invite.notFound":
    "Darin war keine Einladung zu finden. Füge die Einladungskarte, den Link oder den Code deines Gastgebers ein.",
  "server.connected": "Verbunden als {username} @ {address}",
  "server.disconnect": "Trennen",
  "server.signOut": "Abmelden",
  "server.hidden": "Server verborgen",

  "server.badge.offline": "Offline",
  "server.badge.connecting": "Verbinde…",
  "server.badge.online": "Verbunden",
  "server.badge.reconnecting": "Verbinde erneut…",
  "server.badge.error": "Verbindungsfehler",
  "server.badge.label": "Server: {label}",

  "server.presence.label": "Anwesenheit festlegen",
  "server.presence.online": "Online",
  "server.presence.idle": "Untätig",
  "server.presence.away": "Abwesend",
  "server.presence.count": "{count} online",
  "server.presence.count.title": "Benutzer online",

  "server.trust.stopped":
    "Corvalen hat vor der Anmeldung bei {name} angehalten.",
  "server.trust.why":
    "{why} Nichts von dir wurde gesendet. Ein verwalteter Name wird nur angenommen, wenn etwas für ihn bürgt; das eigene Wort des Servers allein genügt nicht.",
  "server.trust.invite": "Einladung von den Betreibern von {name}",
  "server.trust.invite.placeholder": "corvalen-invite:v1:…",
  "server.trust.check": "Einladung prüfen",
  "server.trust.checking": "Prüfe…",
  "server.trust.reviewed":
    "Die Einladung ist unversehrt und gilt für {name}. Das macht sie noch nicht zur richtigen — jeder kann eine Einladung mit dem eigenen Schlüssel schicken. Frag die Betreiber des Servers über einen Weg deiner Wahl nach dem Fingerabdruck und tippe ihn ein.",
  "server.trust.fingerprint": "Fingerabdruck, den du bekommen hast",
  "server.trust.fingerprint.placeholder": "A1B2 C3D4 E5F6 0718",
  "server.trust.confirm": "Stimmt überein — diesem Server vertrauen",
  "server.trust.cancel": "Abbrechen",
  "server.trust.close": "Schließen",
  "server.trust.firstContact": "Corvalen war noch nie mit {name} verbunden.",
  "server.trust.identity":
    "Seine Identität ist {keyId}, und der Registrierungsdienst bürgt dafür. Prüfe sie anhand einer Einladung der Betreiber, bevor du fortfährst.",
  "server.queued": "{count} in der Warteschlange",
  "server.queued.title": "Nachrichten, die auf den Versand warten",
};
