import type { Catalogue } from "./translator";

/** English texts of the notification centre and spoken orders. */
export const notifyEn: Catalogue = {
  "notify.title": "Notifications",
  "notify.open": "Open notifications",
  "notify.empty":
    "Nothing here. Mentions, orders, operation changes and logistics items you can act on appear in this list.",
  "notify.markRead": "Mark read",
  "notify.markAllRead": "Mark all read",
  "notify.snooze": "Snooze 1 h",
  "notify.unsnooze": "End snooze",
  "notify.snoozed": "Snoozed until {time}",
  "notify.mode": "Focus: {mode}",
  "notify.digest.title": "While you were in {mode}",
  "notify.digest.dismiss": "Dismiss digest",
  "notify.kind.fyi": "FYI",
  "notify.kind.action": "Action",
  "notify.kind.warning": "Warning",
  "notify.kind.critical": "Critical",
  "notify.escalated": "Escalated — unacknowledged for 10 minutes",
  "notify.mention": "Mention in #{channel}",
  "notify.reconnecting": "Connection lost — reconnecting",
  "notify.open.action": "Open",
  "notify.reminder.reminder": "{name} starts in {minutes} minutes",
  "notify.reminder.rsvpDeadline": "RSVP deadline for {name}",
  "notify.reminder.staffingRisk":
    "{name} is below its minimum staffing at the RSVP deadline",
  "notify.training.expiring":
    "{qualification} expires {at} — plan your recurrency",
  "notify.automation.generic": "An automation rule addressed you",
  "notify.snoozedMode": "Snooze",
  "spoken.reading": "Reading: {text}",
  "spoken.order": "Order: {text}",
  "spoken.waiting": "Waiting — your microphone is live",
  "spoken.more": "+{count} more",
  "spoken.stop": "Stop reading",
  "spoken.read": "Read aloud",
  "spoken.dismiss": "Dismiss",
  "spoken.dismissLabel": "Dismiss spoken orders",
  "spoken.refused.muted": "App sounds are muted — unmute them to hear orders.",
  "spoken.refused.noVoice":
    "No local voice is installed, so orders cannot be read aloud.",
  "spoken.refused.micLive":
    "Your microphone is live. Mute it (or release push-to-talk) to hear the order.",
  "spoken.gone": "That order is no longer current.",
};
