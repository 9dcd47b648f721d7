/** The board's squad radar and follow tokens. */
export const radarDe: Record<string, string> = {
  "radar.tab": "Radar",
  "radar.noOperation": "Keine Operation, in der du Positionen teilen kannst.",
  "radar.pickOperation": "Operation",
  "radar.openOperations": "Operationen öffnen",
  "radar.status.title": "Deine Positionsfreigabe",
  "radar.status.off": "Nicht geteilt",
  "radar.status.paused": "Pausiert",
  "radar.status.active": "Geteilt",
  "radar.status.reconnecting": "Verbindet neu…",
  "radar.sharing": "Teilen & Privatsphäre",
  "radar.share.start": "Meine Position teilen",
  "radar.share.pause": "Pausieren",
  "radar.share.resume": "Fortsetzen",
  "radar.share.stop": "Teilen beenden",
  "radar.share.first": "Teile zuerst deine Position.",
  "radar.scope": "Wer sie sieht",
  "radar.scope.operation": "Ganze Operation",
  "radar.scope.unit": "Meine Einheit",
  "radar.scope.note.operation":
    "Alle Teilnehmer dieser Operation sehen deine Position.",
  "radar.scope.note.unit":
    "Mitglieder deiner Einheit sehen deine Position. Die Operationsleitung — der Kommandant und alle mit der Berechtigung, Operationen zu verwalten — sieht sie ebenfalls, in welcher Einheit sie auch sind. Es gibt keinen Bereich, der deine Position vor der Leitung verbirgt.",
  "radar.consent":
    "Du entscheidest, die hier gemeldete Position zu teilen. Aus dem Spiel wird nichts gelesen.",
  "radar.consent.more": "Mehr zum Teilen",
  "radar.consent.detail":
    "Aus dem Spiel wird nichts gelesen. Um das Teilen zu beenden, musst du verbunden sein. Ohne Verbindung kann „Teilen beenden“ nicht wirken. Andere sehen deine letzte Position womöglich weiter, bis der Server sie entfernt, nachdem er die Trennung bemerkt. Verbinde dich neu und prüfe, dass das Teilen aus ist.",
  "radar.view": "Ansicht",
  "radar.view.scope": "Radar",
  "radar.view.list": "Liste",
  "radar.panel.filters": "Filter",
  "radar.contacts.count": "{n} Kontakte",
  "radar.scope.compact":
    "Verbreitere das Feld, um Namen auf dem Radar zu sehen.",
  "radar.scope.pick": "Wähle einen Kontakt, um Details zu sehen.",
  "radar.range": "Reichweite",
  "radar.headingUp": "Kurs oben",
  "radar.headingUp.unavailable": "Deine Position hat keinen Kurs.",
  "radar.hideStale": "Veraltete ausblenden",
  "radar.unitFilter": "Einheit",
  "radar.unitFilter.all": "Alle Einheiten",
  "radar.ownFrame": "Dein Bezugssystem",
  "radar.source.adapter": "Adapter",
  "radar.contacts":
    "Mitglieder, die in dieser Operation ihre Position teilen, relativ zu deiner eigenen geteilten Position.",
  "radar.noContacts": "Sonst teilt hier niemand eine Position.",
  "radar.differentFrame":
    "Einige Mitglieder sind in einem anderen Bezugssystem; Entfernung und Peilung lassen sich für sie nicht zeigen.",
  "radar.noOwnPosition":
    "Du teilst noch keine Position, daher kann niemand relativ zu dir platziert werden.",
  "radar.frame.other": "anderes System",
  "radar.elevation.above": "{distance} höher",
  "radar.elevation.below": "{distance} tiefer",
  "radar.elevation.level": "gleiche Höhe",
  "radar.elevation.unknown": "Höhe unbekannt",
  "radar.elevation.help":
    "▲ mehr als 10 m über und ▼ unter dir; ein Kontakt bleibt darüber oder darunter, bis er wieder innerhalb von 7 m ist.",
  "radar.contact.shipLimitation":
    "Schiffe werden nicht als Kontakte gezeichnet: Nichts in dieser Version meldet die Position eines Schiffs. Eine Crew-Station wird als Zuweisung gezeigt — sie bedeutet nicht, dass das Mitglied an Bord ist.",
  "radar.state.live": "live",
  "radar.state.stale": "veraltet",
  "radar.state.paused": "pausiert",
  "radar.state.disconnected": "offline",
  "radar.sources": "Positionsquellen",
  "radar.sources.note":
    "Melde deine Position von Hand oder probiere das Radar mit einer gekennzeichneten Wiedergabe oder Simulation.",
  "radar.frame": "Bezugssystem",
  "radar.field.x": "x (m)",
  "radar.field.y": "y (m)",
  "radar.field.z": "z (m)",
  "radar.field.h": "Kurs (°)",
  "radar.manual.report": "Position melden",
  "radar.manual.invalid":
    "Gib numerische x/y ein (und z, Kurs 0–359, falls angegeben).",
  "radar.replay.start": "Wiedergabe starten",
  "radar.replay.stop": "Wiedergabe stoppen",
  "radar.replay.label": "WIEDERGABE — Beispieldaten, nicht live",
  "radar.replay.paste": "Wiedergabe-Beispiel einfügen (optional)",
  "radar.replay.invalid":
    "Das ist kein gültiges Wiedergabe-Beispiel (braucht Herkunft, ein Bezugssystem und geordnete Punkte).",
  "radar.sim.start": "Simulation starten",
  "radar.sim.stop": "Simulation stoppen",
  "radar.sim.label": "SIMULATION — nicht live",
  "radar.sim.label.title":
    "Diese Positionen entstehen auf diesem Computer; dort ist niemand.",
  "radar.experimental.none": "In dieser Version gibt es keine Spieladapter.",
  "radar.scope.label":
    "Trupp-Radar, Reichweite {range}, {n} Kontakte, {orientation}",
  "radar.northUp": "Norden oben",
  "radar.headingUpShort": "Kurs oben",
  "follow.panel": "Trupp-Folgemarken",
  "follow.noOperation":
    "Verknüpfe dieses Board mit einer Operation, um Positionen von Mitgliedern zu folgen.",
  "follow.noContacts": "In dieser Operation teilt noch niemand eine Position.",
  "follow.pickUnit": "Trupp",
  "follow.pickMember": "Mitglied",
  "follow.member.unknown": "Mitglied",
  "follow.start": "Folgen",
  "follow.following": "folgt",
  "follow.followingShort": "folgt",
  "follow.stop": "Beenden",
  "follow.stop.hint": "Der Trupp kehrt zu seinem manuellen Knoten zurück.",
  "follow.consent":
    "Hier erscheinen nur Mitglieder, die sich zum Teilen entschieden haben.",
  "follow.notMembership":
    "Einem Mitglied zu folgen, nimmt es nicht in den Trupp auf.",
  "follow.arcs":
    "Jeder folgende Trupp ist mit der Marke seines Mitglieds durch einen Bogen verbunden.",
  "follow.error.noPosition":
    "Dieses Mitglied hat gerade keine Position, die du sehen kannst.",
  "follow.scale.unit": "m pro Board-Einheit",
  "follow.cal.title": "Kalibrierung",
  "follow.cal.local":
    "Eine LOKALE Anzeige-Kalibrierung für deine Ansicht dieses Boards. Sie gibt dem Board keinen physischen Maßstab, wird nicht geteilt, und ein anderer Betrachter kann eine andere setzen und dieselben Mitglieder woanders sehen.",
  "follow.cal.pickOrigin": "Ursprungsmitglied",
  "follow.cal.pickAnchor": "Anker",
  "follow.cal.anchorOrigin": "Board-Ursprung (0, 0)",
  "follow.cal.anchorAt": "Bei {squad}",
  "follow.cal.scale": "Maßstab",
  "follow.cal.apply": "Kalibrieren",
  "follow.cal.clear": "Kalibrierung löschen",
  "follow.cal.clear.hint": "Marken ruhen, bis du erneut kalibrierst.",
  "follow.cal.origin": "Ursprung",
  "follow.cal.anchor": "Anker",
  "follow.cal.unsupported": "Bezugssystem nicht kalibrierbar",
  "follow.cal.axes":
    "Nur Bezugssysteme mit festgelegter Achsenkonvention lassen sich kalibrieren. Eine passende Kennung sagt nicht, wohin die Achsen zeigen, daher wird ein nicht festgelegtes System abgelehnt statt geraten.",
  "follow.cal.noRoutes": "Marken bewegen keine Routen oder Einheiten.",
  "follow.refusal.operation_mismatch":
    "Dieses Mitglied teilt nicht in der Operation dieses Boards.",
  "follow.refusal.unsupported_frame":
    "Das Bezugssystem dieses Mitglieds lässt sich nicht kalibrieren.",
  "follow.refusal.unsupported_source":
    "Die Positionsquelle dieses Mitglieds lässt sich nicht kalibrieren.",
  "follow.refusal.invalid_scale": "Wähle einen Maßstab.",
  "follow.refusal.invalid_origin":
    "Diese Position hat keine brauchbaren Koordinaten.",
  "radar.contact.person": "Person",
  "radar.contact.ship": "Schiff",
  "radar.contact.unknown": "unbekannt",
  "follow.roster.label": "Einheit der Aufstellung",
  "follow.roster.none": "Nicht verknüpft",
  "follow.roster.linked":
    "Mit {unit} verknüpft: nur ihre Mitglieder können diesen Trupp vertreten.",
  "follow.roster.unlinked":
    "Mit keiner Einheit verknüpft: jedes teilende Mitglied kann diesen Trupp vertreten.",
  "follow.roster.noVisibleMembers":
    "Niemand aus dieser Einheit teilt eine Position, die du sehen kannst.",
  "follow.roster.ambiguous":
    "{n} Operationen nutzen dieses Board; Folgen braucht genau eine.",
  "follow.state.notInSquad": "Mitglied ist nicht in der Einheit des Trupps",
  "follow.state.manual": "manueller Knoten",
  "follow.state.uncalibrated": "keine Kalibrierung",
  "follow.state.noPosition": "keine Position",
  "follow.state.frameMismatch":
    "anderes Bezugssystem — kalibriert für {expected}, gemeldet {actual}",
  "follow.state.unsupportedFrame":
    "Bezugssystem {frame} lässt sich nicht kalibrieren",
  "follow.state.unsupportedSource":
    "Quelle {source} lässt sich nicht kalibrieren",
  "follow.state.paused": "Teilen pausiert — zeigt den manuellen Knoten",
  "follow.state.disconnected": "offline — zeigt den manuellen Knoten",
  "follow.state.moved": "in eine andere Einheit gewechselt",
};
