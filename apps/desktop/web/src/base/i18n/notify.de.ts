import type { Catalogue } from "./translator";

/** Deutsche Texte der Benachrichtigungszentrale und der vorgelesenen Befehle. */
export const notifyDe: Catalogue = {
  "notify.title": "Benachrichtigungen",
  "notify.open": "Benachrichtigungen öffnen",
  "notify.empty":
    "Hier ist nichts. Erwähnungen, Befehle, Einsatzänderungen und Logistikeinträge, um die du dich kümmern kannst, erscheinen in dieser Liste.",
  "notify.markRead": "Als gelesen markieren",
  "notify.markAllRead": "Alle als gelesen markieren",
  "notify.snooze": "1 Std. pausieren",
  "notify.unsnooze": "Pause beenden",
  "notify.snoozed": "Pausiert bis {time}",
  "notify.mode": "Fokus: {mode}",
  "notify.digest.title": "Während du in „{mode}“ warst",
  "notify.digest.dismiss": "Zusammenfassung schließen",
  "notify.kind.fyi": "Info",
  "notify.kind.action": "Aktion",
  "notify.kind.warning": "Warnung",
  "notify.kind.critical": "Kritisch",
  "notify.escalated": "Eskaliert — seit 10 Minuten unbestätigt",
  "notify.mention": "Erwähnung in #{channel}",
  "notify.reconnecting": "Verbindung verloren — verbinde neu",
  "notify.open.action": "Öffnen",
  "notify.reminder.reminder": "{name} beginnt in {minutes} Minuten",
  "notify.reminder.rsvpDeadline": "Rückmeldefrist für {name}",
  "notify.reminder.staffingRisk":
    "{name} liegt zur Rückmeldefrist unter der Mindestbesetzung",
  "notify.training.expiring":
    "{qualification} läuft am {at} ab — plane die Auffrischung",
  "notify.automation.generic":
    "Eine Automatisierungsregel hat dich angesprochen",
  "notify.snoozedMode": "Pause",
  "spoken.reading": "Vorlesen: {text}",
  "spoken.order": "Befehl: {text}",
  "spoken.waiting": "Wartet — dein Mikrofon ist offen",
  "spoken.more": "+{count} weitere",
  "spoken.stop": "Vorlesen beenden",
  "spoken.read": "Vorlesen",
  "spoken.dismiss": "Schließen",
  "spoken.dismissLabel": "Vorgelesene Befehle schließen",
  "spoken.refused.muted":
    "App-Töne sind stummgeschaltet — schalte sie ein, um Befehle zu hören.",
  "spoken.refused.noVoice":
    "Es ist keine lokale Stimme installiert, daher können Befehle nicht vorgelesen werden.",
  "spoken.refused.micLive":
    "Dein Mikrofon ist offen. Schalte es stumm (oder lass die Sprechtaste los), um den Befehl zu hören.",
  "spoken.gone": "Dieser Befehl ist nicht mehr aktuell.",
};
