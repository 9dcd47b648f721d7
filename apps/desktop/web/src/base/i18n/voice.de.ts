import type { Catalogue } from "./translator";

/** German texts of voice rooms, the voice controls and the voice settings panels. */
export const voiceDe: Catalogue = {
  "voice.strip.region": "Sprache",
  "voice.strip.voice": "Sprache",
  "voice.strip.empty": "— noch niemand da",
  "voice.strip.joinVoice": "Sprachkanal betreten",
  "voice.strip.connecting": "Verbinde…",
  "voice.strip.reconnecting": "Verbinde neu…",
  "voice.strip.inVoice": "Im Sprachkanal · {count}",
  "voice.strip.unavailable": "Sprache nicht verfügbar",
  "voice.strip.muted": "{name} (stumm)",
  "voice.strip.speaking": "{name} (spricht)",
  "voice.strip.volumeFor": "Lautstärke für {name}",
  "voice.strip.volumeValue": "{value} %",
  "voice.chip.onAir": "● Auf Sendung",
  "voice.chip.reconnecting": "◌ Verbinde neu",
  "voice.chip.holdToTalk": "○ Zum Sprechen halten",
  "voice.chip.micOff": "○ Mikro aus",
  "voice.button.unmute": "🔇 Stumm aus",
  "voice.button.ptt": "🎤 PTT",
  "voice.button.mute": "🎤 Stumm",
  "voice.button.deafen": "Taub schalten",
  "voice.button.undeafen": "Wieder hören",
  "voice.button.share": "Bildschirm teilen",
  "voice.button.stopShare": "Teilen beenden",
  "voice.button.leave": "Verlassen",
  "voice.button.join": "Beitreten",
  "voice.button.retry": "Erneut versuchen",
  "voice.button.enableAudio": "Ton einschalten",
  "voice.defaultMic": "Standardmikrofon",
  "voice.defaultSpeaker": "Standardlautsprecher",
  "voice.microphone": "Mikrofon",
  "voice.speaker": "Lautsprecher",
  "voice.noiseOn": "Rauschunterdrückung an",
  "voice.noiseOff": "Rauschunterdrückung aus",
  "voice.noiseTitle":
    "Rauschunterdrückung (Einstellungen › Sprache › Verarbeitung)",
  "voice.lost":
    "Dein bevorzugtes {kind, select, speaker {Ausgabegerät} other {Mikrofon}} wurde getrennt — das Systemgerät wird verwendet.",
  "voice.error.permission":
    "Der Mikrofonzugriff wurde blockiert — du hörst den Kanal, aber niemand hört dich. Erlaube ihn in den Systemeinstellungen und versuche es erneut.",
  "voice.error.connection":
    "Der Sprachserver war nicht erreichbar. Prüfe deine Verbindung und versuche es erneut.",
  "voice.error.microphone":
    "Dein Mikrofon ist nicht angelaufen — niemand hört dich. Beantworte eine offene Berechtigungsabfrage; sonst prüfe, dass keine andere App das Mikrofon nutzt, und versuche es erneut.",
  "voice.error.unconfigured":
    "Sprache ist auf diesem Server nicht eingerichtet. Der Betreiber des Servers kann sie in Corvalen Host einschalten.",
  "voice.error.unavailable":
    "Sprache ist in dieser Ausgabe der App nicht verfügbar: Ihre Webansicht hat kein WebRTC und kann keine Gespräche führen. Chat und alles andere funktionieren weiter.",
  "voice.error.missingParts":
    "Sprache kann auf diesem System nicht laufen: Teile ihrer Medien-Engine fehlen. Chat und alles andere funktionieren weiter.",
  "voice.noScreenShare":
    "Bildschirmfreigabe und Video werden in dieser App nicht unterstützt: Ihre Sprach-Engine überträgt nur Ton.",
  "voice.error.other": "Sprache konnte nicht starten. Tritt erneut bei.",
  "voice.unavailableNote":
    "Sprache ist in dieser Ausgabe der App nicht verfügbar: Ihre Webansicht hat kein WebRTC. Wer im Gespräch ist, siehst du trotzdem.",
  "voice.screenTile": "{name} · Bildschirm",
  "voice.noSystemAudio":
    "Systemton wird in dieser App nicht geteilt: Ihre Webansicht kann ihn nicht aufnehmen. Geteilt wird nur das Bild.",
  "voice.link.region": "Sprache während der Neuverbindung",
  "voice.link.theChannel": "dem Sprachkanal",
  "voice.link.restoring":
    "Deine Sprachsteuerung in {channel} wird wiederhergestellt…",
  "voice.link.lost":
    "Die App hat die Verbindung zum Server verloren. Deine Sprachverbindung in {channel} ist noch offen — du kannst hier stummschalten oder gehen.",
  "voice.link.voiceReconnecting": "◌ Sprache verbindet neu",
  "voice.link.muted": "○ Stumm",
  "voice.link.pttPaused": "○ Push-to-Talk pausiert",
  "voice.link.muteLabel": "Mikrofon stummschalten",
  "voice.link.unmuteLabel": "Mikrofon einschalten",
  "voice.link.leave": "Sprachkanal verlassen",
  "voice.notice.ended":
    "Sprache in {channel} beendet: Der Server führt dich nicht mehr in diesem Gespräch. Dein Mikrofon wurde ausgeschaltet - tritt erneut bei, um weiterzumachen.",
  "voice.notice.refusedMove":
    "Der Server hat den Wechsel in das Gespräch in {channel} abgelehnt. Du bist weiter im Gespräch in {current}.",
  "voice.notice.currentChannel": "deinem aktuellen Sprachkanal",
  "voice.notice.refused":
    "Der Server hat dich nicht in das Gespräch in {channel} gelassen.",
  "voice.notice.dismiss": "Schließen",
  "voice.devices.hint":
    "Gerätenamen erscheinen, nachdem dein Mikrofon einmal benutzt wurde (Sprachkanal betreten, Push-to-Talk oder der Test unten). Nur für die Namen wird nichts geöffnet.",
  "voice.devices.systemDefault": "Systemstandard",
  "voice.devices.unplugged": "(getrenntes Gerät)",
  "voice.devices.noOutputChoice":
    "Die Wahl des Lautsprechers ist hier nicht möglich — die Standardausgabe des Systems wird verwendet.",
  "voice.devices.missing":
    "Dein bevorzugtes {kind, select, speaker {Ausgabegerät} other {Mikrofon}} ist nicht angeschlossen — bis es zurückkommt oder du ein anderes wählst, wird der Systemstandard verwendet.",
  "voice.devices.test": "Mikrofon testen",
  "voice.devices.stopTest": "Test beenden",
  "voice.devices.level": "Eingangspegel",
  "voice.devices.playTest": "Testton abspielen",
  "voice.devices.refresh": "Geräteliste aktualisieren",
  "voice.devices.hear": "Sich selbst beim Test hören",
  "voice.devices.hearNote":
    "(was andere hören, mit deiner Verarbeitung — nutze Kopfhörer, Lautsprecher koppeln zurück)",
  "voice.devices.silent":
    "Kein Eingang erkannt — prüfe, dass das Mikrofon nicht stumm ist und oben gewählt ist.",
  "voice.devices.blocked":
    "Der Mikrofonzugriff wurde blockiert — erlaube ihn in den Systemeinstellungen.",
  "voice.devices.none": "Auf diesem Gerät ist kein Mikrofon verfügbar.",
  "voice.devices.saved": "Gerätewahl wird nur auf diesem Computer gespeichert",
  "voice.devices.savedLive": " und wechselt das laufende Gespräch sofort",
  "voice.devices.savedTail":
    ". Änderungen der Verarbeitung (unten) starten dein Mikrofon an Ort und Stelle neu.",
  "voice.diag.preset": "Sprach-Sendeprofil",
  "voice.diag.presetValue": "{label} (Opus, {preset})",
  "voice.diag.codec": "Video-Codec",
  "voice.diag.auto": "Automatisch (ausgehandelt)",
  "voice.diag.encodable": "Hier kodierbar",
  "voice.diag.unknown": "unbekannt",
  "voice.diag.join":
    "Tritt einem Sprachkanal bei, um Latenz, Verlust, Jitter, Bitrate und den Transportweg live zu sehen.",
  "voice.diag.sampling": "Messe…",
  "voice.diag.rtt": "Latenz (RTT)",
  "voice.diag.jitter": "Jitter",
  "voice.diag.lost": "Verlorene Pakete (von der Gegenseite gemeldet)",
  "voice.diag.bitrate": "Senderate",
  "voice.diag.measuring": "messe…",
  "voice.diag.kbps": "{value} kbit/s",
  "voice.diag.ms": "{value} ms",
  "voice.diag.transport": "Transport",
  "voice.diag.audioCodec": "Audio-Codec",
  "voice.diag.screenCodec": "Codec der Bildschirmfreigabe",
  "voice.diag.notSharing": "keine Freigabe",
  "voice.diag.quality": "Verbindungsqualität",
  "voice.diag.none": "—",
  "voice.transport.relay": "Über Relais (TURN)",
  "voice.transport.nat": "Direkt (NAT)",
  "voice.transport.local": "Direkt (lokal)",
  "voice.transport.unknown": "Unbekannt",
};
