import { BANNER_TEXTS } from "../settings/page";
import { pageTexts } from "../settings/text";
import type { Catalogue } from "./translator";

/** English texts of the settings page: its categories and controls, and the panels around them. */
export const settingsEn: Catalogue = {
  ...pageTexts(),
  ...BANNER_TEXTS,
  "settings.search": "Search settings",
  "settings.advanced": "Advanced",
  "settings.noMatches": "No matches.",
  "settings.categories": "Settings categories",
  "settings.on": "On",
  "settings.off": "Off",
  "settings.filter": "Type to filter…",
  "settings.unavailable.zoom":
    "Window zoom needs the desktop app (not available in a browser tab)",
  "settings.unavailable.shareAudio":
    "System and tab audio cannot be shared from this Linux build: its web view has no audio capture for shares.",
  "settings.zoomFailed": "Window zoom failed: {error}",
  "settings.nextJoin": "{label} — applies when you next join",
  "settings.shareAuto": "Auto — engine default, adaptive",
  "settings.codecUnavailable": "{codec} cannot be encoded on this device",
  "settings.privacy.on": "Telemetry ON — anonymous usage data is shared",
  "settings.privacy.off":
    "No telemetry — nothing leaves this device. There is no analytics code in this build.",
  "settings.reset.zone": "Danger zone",
  "settings.reset.button": "Reset all settings to defaults",
  "settings.reset.confirm":
    "Click again to reset ALL settings (saved communities are kept)",
  "settings.about.version": "Version {version}",
  "settings.about.edition": "desktop edition for Linux",
  "settings.about.description":
    "The desktop client for your organisation's community: chat, voice, operations and the in-game overlay.",
  "settings.about.docs": "Documentation",
  "settings.about.contact":
    "Found something wrong? Describe it in “Report a bug” above and send it, so it reaches the people who can fix it.",
  "settings.about.copy": "Copy version & system info",
  "settings.about.copied": "Copied — paste it into your report",
  "settings.roadmap.text":
    "Settings shows only the controls that work on this device. Features that are still to come are tracked elsewhere and appear here once they work.",
  "settings.profile.before": "Display name and avatar color are edited in the",
  "settings.profile.link": "Profile",
  "settings.profile.after": "section of the sidebar.",
  "sounds.mention": "Mentions of you",
  "sounds.critical": "Critical alerts",
  "sounds.notification": "Other notifications",
  "sounds.join": "Joining a call",
  "sounds.leave": "Leaving a call",
  "sounds.mute": "Muting",
  "sounds.unmute": "Unmuting",
  "sounds.ptt-off": "Push-to-talk release",
  "sounds.silent.muted": "Silent: app sounds are muted.",
  "sounds.silent.speechZero": "Silent: the spoken-orders volume is at 0 %.",
  "sounds.silent.mutedPreview":
    "Silent: app sounds are muted. Turn off “Mute all app sounds” to hear previews.",
  "sounds.silent.zero": "Silent: this volume is at 0 %.",
  "sounds.micLive":
    "Not played: your microphone is live, and app sounds never play over your speech.",
  "sounds.previewOf": "Preview {label}",
  "sounds.preview": "Preview",
  "sounds.muteAll": "Mute all app sounds",
  "sounds.muteAllNote":
    "Stops notification sounds, call and interface effects and spoken orders at once, including anything waiting to play. Your call audio — the people you hear in a call — is separate: use Deafen for that.",
  "sounds.volumes": "Volumes",
  "sounds.volume.notifications": "Notifications",
  "sounds.volume.effects": "Call and interface effects",
  "sounds.volume.speech": "Spoken orders",
  "sounds.individual": "Advanced: individual sounds",
  "sounds.individualNote":
    "Turning a sound on never makes it play over your own speech: while you talk, notification sounds still wait or stay visual-only, as before.",
  "sounds.spoken": "Spoken orders",
  "sounds.readAloud": "Read orders aloud automatically",
  "sounds.noVoice":
    "No local voice is installed on this computer, so orders cannot be read aloud. Written orders are unaffected.",
  "sounds.voice": "Voice",
  "sounds.systemVoice": "System default (local)",
  "sounds.rate": "Rate",
  "sounds.previewVoice": "Preview voice",
  "sounds.stop": "Stop",
};
