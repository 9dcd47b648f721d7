import type { Catalogue } from "./translator";

/** Deutsche Texte zu gekoppelten Geräten, registrierten Spielen und Fehlerberichten. */
export const devicesDe: Catalogue = {
  "bridge.title": "Verbundene Geräte",
  "bridge.intro":
    "Koppele ein Stream Deck, eine Telefon- oder Tablet-App oder einen Simulator mit dieser App. Gekoppelte Geräte sehen deinen aktuellen Einsatz und können die Aktionen auslösen, die du erlaubst.",
  "bridge.start": "Brücke starten",
  "bridge.running": "Die Brücke läuft unter",
  "bridge.loopbackOnly":
    "Nur dieser Computer — nichts wird in deinem Netzwerk geöffnet.",
  "bridge.desktopOnly": "Die Brücke läuft in der Corvalen-Desktop-App.",
  "bridge.offlineNote":
    "Du bist offline — gekoppelte Geräte können zusehen, aber ihre Eingaben erreichen den Server nicht.",
  "bridge.scopes": "Was das Gerät darf",
  "bridge.scope.state:read:operation": "Den aktuellen Einsatz sehen",
  "bridge.scope.action:order": "Befehle beantworten",
  "bridge.scope.action:logistics": "Logistik bewegen",
  "bridge.scope.action:request": "Anfragen stellen und erledigen",
  "bridge.scope.action:comms": "Kommunikation",
  "bridge.scope.overlay:control": "Das Overlay steuern",
  "bridge.issueCode": "Kopplungscode holen",
  "bridge.offerHint":
    "Gib diesen Code am Gerät ein. Er gilt einmal und läuft um {expires} ab.",
  "bridge.paired": "Gekoppelte Geräte",
  "bridge.none": "Noch keine Geräte gekoppelt.",
  "bridge.pause": "Pausieren",
  "bridge.resume": "Fortsetzen",
  "bridge.revoke": "Widerrufen",
  "bridge.revokeConfirm": "Endgültig widerrufen",
  "bridge.device.active": "aktiv",
  "bridge.device.paused": "pausiert",
  "bridge.device.revoked": "widerrufen",
  "bridge.device.lastSeen": "Zuletzt gesehen {when}",
  "bridge.device.never": "nie",
  "bridge.device.justNow": "gerade eben",
  "bridge.device.minsAgo": "vor {mins} Min.",
  "bridge.device.hoursAgo": "vor {hours} Std.",
  "bridge.summaryTitle": "Gekoppelte Geräte",
  "bridge.summaryHint": "Aktive Geräte zuerst, zuletzt gesehene oben.",
  "bridge.allDevices": "Alle Geräte ({count})",
  "bridge.backToSummary": "Zurück zur Übersicht",
  "bridge.moreHidden": "{count} weitere",
  "bridge.filter": "Anzeigen",
  "bridge.filter.active": "Aktiv ({count})",
  "bridge.filter.revoked": "Widerrufen ({count})",
  "bridge.filter.all": "Alle ({count})",
  "bridge.search": "Geräte suchen",
  "bridge.searchPlaceholder": "Name, Art oder Geräte-ID",
  "bridge.noMatches": "Kein Gerät passt.",
  "bridge.showMore": "{count} weitere zeigen",
  "bridge.showingOf": "{shown} von {total} angezeigt",
  "bridge.details": "Details",
  "bridge.hideDetails": "Details ausblenden",
  "bridge.deviceId": "Geräte-ID",
  "bridge.scopesActive": "Erlaubt",
  "bridge.scopesRevoked": "Früher erlaubt — widerrufen, nichts davon gilt noch",
  "bridge.scopesNone": "Nichts erlaubt",
  "bridge.scopesNoneRevoked": "Widerrufen, und nichts war erlaubt",
  "bridge.revokedNote":
    "Widerrufen. Es erreicht diese App nicht mehr; koppele es neu, um es zu nutzen.",
  "bridge.activity": "Letzte Aktivität",
  "bridge.activity.code": "Kopplungscode ausgegeben · {scopes}",
  "bridge.activity.overlay": "Overlay gekoppelt · {scopes}",
  "bridge.activity.revoked": "{device} widerrufen",
  "bridge.activity.paused": "{device} pausiert",
  "bridge.activity.resumed": "{device} fortgesetzt",
  "bridge.activity.press": "{source} → {action}",
  "bridge.activity.pressFailed":
    "{source} → {action} fehlgeschlagen: {message}",
  "bridge.activity.aDevice": "ein Gerät",
  "bridge.activity.unknownAction": "eine unbekannte Aktion",
  "bridge.activityNote":
    "Nur für diese Sitzung angezeigt; das Protokoll des Servers hält fest, wer was getan hat.",
  "bridge.close": "Schließen",
  "bridge.cancel": "Abbrechen",
  "bridge.kind.simulator": "Simulator",
  "bridge.kind.streamdeck": "Stream Deck",
  "bridge.kind.phone": "Telefon",
  "bridge.kind.tablet": "Tablet",
  "bridge.kind.overlay": "Overlay",
  "bridge.kind.gameglass": "GameGlass",
  "bridge.kind.steamdeck": "Steam Deck",
  "bridge.kind.custom": "Eigenes",

  "games.current": "Aktuelles Spiel",
  "games.chosen": "Gewählt: {name}",
  "games.detected": "Erkannt: {name}",
  "games.chosenByYou": "von dir gewählt",
  "games.detectedNote": "erkannt",
  "games.stopPlaying": "Nicht mehr spielen",
  "games.none": "Keins. ",
  "games.noneHint":
    "Wähle „Spiele ich“ bei einem Spiel oder schalte die Erkennung ein.",
  "games.noneRegister": "Registriere unten ein Spiel.",
  "games.several": "Mehrere registrierte Spiele laufen. Zeigen:",
  "games.detect": "Laufende Spiele erkennen",
  "games.detectHint":
    "Vergleicht alle 10 Sekunden die auf diesem Computer laufenden Programmnamen mit deinen registrierten Spielen. Nur die Namen unten werden gesucht; keine Pfade, Fenstertitel, Argumente oder anderen Programme werden gelesen oder behalten.",
  "games.share": "Mein aktuelles Spiel teilen",
  "games.pause": "Teilen pausieren",
  "games.registered": "Registrierte Spiele · {count}",
  "games.search": "Registrierte Spiele durchsuchen",
  "games.running": " · läuft",
  "games.playingThis": "Spiele ich",
  "games.playing": "Spiele ich ✓",
  "games.shareOne": "Teilen",
  "games.remove": "Entfernen",
  "games.empty": "Noch keine Spiele registriert.",
  "games.noMatch": "Kein registriertes Spiel passt zu „{text}“.",
  "games.add": "Ein Spiel hinzufügen",
  "games.addSuggestion": "{name} hinzufügen",
  "games.name": "Name des Spiels",
  "games.program": "Programmdatei",
  "games.addButton": "Hinzufügen",
  "games.addHint":
    "Nur der Dateiname des Programms wird behalten, auf diesem Computer. Von einem eingefügten Pfad bleibt nur der Dateiname.",
  "games.error.name": "Gib dem Spiel einen Namen.",
  "games.error.exe":
    "Nutze den Dateinamen des Spielprogramms, etwa StarCitizen.exe.",
  "games.error.full": "Es lassen sich höchstens 32 Spiele registrieren.",
  "games.error.taken": "{name} ist schon registriert.",
  "games.line.off":
    "Die Erkennung ist aus. Auf diesem Computer wird nichts geprüft.",
  "games.line.noGames":
    "Die Erkennung ist an, aber es sind keine Spiele registriert, also wird nichts geprüft.",
  "games.line.ok": "Geprüft {time} · {what}{cost}",
  "games.line.running": "{names} läuft",
  "games.line.nothing": "kein registriertes Spiel läuft",
  "games.line.cost": " · Prüfung dauerte {ms} ms",
  "games.line.error":
    "Erkennung fehlgeschlagen: {error}. Es wird seltener erneut versucht.",
  "games.line.unknownError": "unbekannter Fehler",
  "games.line.unavailable":
    "Die Erkennung gibt es in diesem Build nicht (die manuelle Wahl geht trotzdem).",
  "games.line.checking": "Wird geprüft…",
  "games.share.unsupported":
    "Der Server dieser Community unterstützt geteilte Aktivität noch nicht, also wird nichts gesendet.",
  "games.share.offline":
    "Nicht verbunden: Es wird nichts geteilt, bis du es bist.",
  "games.share.paused": "Das Teilen ist pausiert.",
  "games.share.some": "Mitglieder dieser Community sehen: Spielt {name}.",
  "games.share.nothing": "Gerade gibt es nichts zu teilen.",
  "games.share.off":
    "Teilen ist aus: Mitglieder sehen nichts darüber, was du spielst.",
  "games.playingLabel": "Spielt {name}",
  "games.lastAnswer.error":
    "Der Server hat die letzte Änderung nicht angenommen.",

  "report.title": "Einen Fehler melden",
  "report.send.noConnection":
    "Keine Verbindung zum Berichtsdienst. Der Bericht bleibt in der Warteschlange.",
  "report.send.unreadable":
    "Der Berichtsdienst gab eine Antwort, die Corvalen nicht lesen konnte. Der Bericht bleibt in der Warteschlange.",
  "report.send.otherSubmission":
    "Der Berichtsdienst antwortete mit einer Quittung für eine andere Einsendung.",
  "report.send.cancelledInFlight":
    "Abgebrochen. Eine Kopie war schon als {reportId} beim Berichtsdienst angekommen; sie wird nicht noch einmal gesendet.",
  "report.send.tooLarge": "Der Bericht ist zu groß zum Senden.",
  "report.send.identityReused":
    "Dieser Bericht hat sich seit dem ersten Senden geändert. Sende sie erneut, um die neue Fassung einzureichen.",
  "report.send.malformed": "Der Empfänger konnte diesen Bericht nicht lesen.",
  "report.send.busy":
    "Der Berichtsdienst ist ausgelastet. Corvalen versucht es gleich erneut.",
  "report.send.notAuthorized": "Dieser Build darf keine Berichte senden.",
  "report.send.unavailable":
    "Der Berichtsdienst ist nicht erreichbar. Corvalen versucht es erneut.",
  "report.send.refused":
    "Der Berichtsdienst hat den Bericht abgelehnt (HTTP {status}).",
  "report.attachments": "Anhänge",
  "report.attachments.none": "Keine Anhänge.",
  "report.remove": "Entfernen",
  "report.events": "Letzte Ereignisse",
  "report.screenshot": "Bildschirmfoto",
  "report.capture.alt": "Das aufgenommene Bild",
  "report.capture.unavailable":
    "Corvalen kann auf diesem Computer kein Bild seiner eigenen Fenster aufnehmen; der Bericht sagt deshalb, dass das Bildschirmfoto fehlt, statt ein Bild von etwas anderem anzuhängen.",
  "report.capture.inspect": "Sieh dir das Bild an, bevor du es beifügst.",
  "report.capture.include": "Dieses Bild beifügen",
  "report.capture.discard": "Verwerfen",
  "report.capture.reduced":
    "Dieses Bild wurde {factor}-fach verkleinert, damit der Bericht es tragen kann. Kleine Schrift ist vielleicht schwerer zu lesen als auf dem Bildschirm.",
  "report.capture.old":
    "Dieses Bild wurde vor {minutes} Minuten aufgenommen. Nimm es neu auf, wenn es nicht zeigt, was du meldest.",
  "report.approve": "Ich habe das gelesen",
  "report.export": "Exportieren…",
  "report.cancelReport": "Bericht abbrechen",
  "report.new": "Einen neuen Bericht beginnen",
  "report.help.section": "Einen Fehler melden",
  "report.help.what": "Was gesendet wird",
  "report.help.whatText":
    "Deine Worte, die Diagnosedaten und letzten Ereignisse dieser App und ein Bild nur, wenn du eins beifügst. Nichts wird gesendet, bevor du zustimmst und Senden drückst.",
  "report.field.title": "Titel",
  "report.field.whatHappened": "Was passiert ist",
  "report.field.expected": "Was du erwartet hast",
  "report.field.steps": "Schritte zum Nachstellen",
  "report.field.contact": "Wie man dich erreicht (freiwillig)",
  "report.save": "Änderungen speichern",
  "report.note.screenshot":
    "Ein Bild der gewählten Fläche. Nichts wurde daraus entfernt — sieh es dir an, bevor du sendest.",
  "report.note.redacted": "Text, ohne Zugangsdaten und persönliche Pfade.",
  "report.note.text": "Text.",
  "report.redactions.none":
    "Im Text dieses Berichts passte nichts auf die Schwärzungsregeln.",
  "report.redactions.some":
    "{total, plural, one {# Wert} other {# Werte}} aus dem Text entfernt ({kinds}). Lies den Bericht trotzdem selbst — das ist ein Filter, keine Garantie.",
  "report.events.none":
    "In dieser Sitzung wurden keine Fehler, Verbindungswechsel oder Ereignisse von Teilsystemen aufgezeichnet.",
  "report.events.some":
    "{count, plural, one {# Ereignis} other {# Ereignisse}} aus den letzten 10 Minuten: Fehler, Verbindungswechsel und Aktivität der Teilsysteme. Keine Nachrichten, keine Sprache, keine Dateiinhalte.",
  "report.events.capped":
    "{count, plural, one {# Ereignis} other {# Ereignisse}} aus den letzten 10 Minuten (die neuesten {limit}): Fehler, Verbindungswechsel und Aktivität der Teilsysteme. Keine Nachrichten, keine Sprache, keine Dateiinhalte.",
  "report.screenshot.unavailable":
    "Kein Bildschirmfoto — die Aufnahme ist nicht gelungen, also ist kein Bild angehängt.",
  "report.screenshot.included": "Eine Aufnahme von {surface} wird gesendet.",
  "report.screenshot.notIncluded":
    "Eine Aufnahme von {surface} wurde gemacht, wird aber nicht gesendet.",
  "report.screenshot.none": "Kein Bildschirmfoto angehängt.",
  "report.status.draft": "Noch nicht gesendet.",
  "report.status.queued": "Wartet auf das Senden.",
  "report.status.queuedFailed":
    "Wartet auf das Senden — Versuch {attempts} von {limit} ist fehlgeschlagen. {lastError}",
  "report.status.received": "Angekommen als {reportId}.",
  "report.status.receivedPlain": "Angekommen.",
  "report.status.ownerNotified": "Der Betreiber wurde benachrichtigt.",
  "report.status.awaitingReview":
    "Wartet auf die Durchsicht durch den Betreiber.",
  "report.status.cancelledReached":
    "Abgebrochen. Er wird nicht erneut gesendet, aber eine Kopie hatte den Berichtsdienst schon als {reportId} erreicht.",
  "report.status.cancelled": "Abgebrochen. Dieser Bericht wird nicht gesendet.",
  "report.status.failed": "Nicht gesendet. {lastError}",
  "report.send.sent": "Gesendet",
  "report.send.cancelled": "Abgebrochen",
  "report.send.send": "Senden",
  "report.send.tryAgain": "Erneut versuchen",
  "report.send.now": "Jetzt senden",
  "report.send.notConfigured":
    "Das Senden ist in diesem Build nicht eingerichtet. Du kannst den Bericht trotzdem exportieren und selbst weitergeben.",
  "report.send.attemptsSoFar":
    "{lastError} Bisherige Versuche: {attempts} von {limit}.",
  "report.send.stale":
    "Dieser Bericht hat sich nach deiner Durchsicht geändert. Lies ihn noch einmal, um die neue Fassung zu senden.",
  "report.send.review": "Lies durch, was gesendet wird, und stimme dann zu.",
  "report.cancel.queued":
    "Damit sendet Corvalen den Bericht nicht noch einmal. Ist ein Senden schon unterwegs, kann der Berichtsdienst diese Kopie noch erhalten — du erfährst es dann.",
  "report.cancel.other": "Dieser Bericht wird nicht gesendet.",
  "report.accepted":
    "Angekommen als {reportId}. Wartet auf die Durchsicht durch den Betreiber.",
  "report.exportTitle": "Den Bericht exportieren",
};
