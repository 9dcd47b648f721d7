import type { Catalogue } from "./translator";

/** English texts of voice rooms, the voice controls and the voice settings panels. */
export const voiceEn: Catalogue = {
  "voice.strip.region": "Voice",
  "voice.strip.voice": "Voice",
  "voice.strip.empty": "— no one here yet",
  "voice.strip.joinVoice": "Join voice",
  "voice.strip.connecting": "Connecting…",
  "voice.strip.reconnecting": "Reconnecting…",
  "voice.strip.inVoice": "In voice · {count}",
  "voice.strip.unavailable": "Voice unavailable",
  "voice.strip.muted": "{name} (muted)",
  "voice.strip.speaking": "{name} (speaking)",
  "voice.strip.volumeFor": "Volume for {name}",
  "voice.strip.volumeValue": "{value}%",
  "voice.chip.onAir": "● On air",
  "voice.chip.reconnecting": "◌ Reconnecting",
  "voice.chip.holdToTalk": "○ Hold to talk",
  "voice.chip.micOff": "○ Mic off",
  "voice.button.unmute": "🔇 Unmute",
  "voice.button.ptt": "🎤 PTT",
  "voice.button.mute": "🎤 Mute",
  "voice.button.deafen": "Deafen",
  "voice.button.undeafen": "Undeafen",
  "voice.button.share": "Share screen",
  "voice.button.stopShare": "Stop share",
  "voice.button.leave": "Leave",
  "voice.button.join": "Join",
  "voice.button.retry": "Retry",
  "voice.button.enableAudio": "Enable audio",
  "voice.defaultMic": "Default microphone",
  "voice.defaultSpeaker": "Default speaker",
  "voice.microphone": "Microphone",
  "voice.speaker": "Speaker",
  "voice.noiseOn": "Noise suppression on",
  "voice.noiseOff": "Noise suppression off",
  "voice.noiseTitle": "Noise suppression (Settings › Voice › Processing)",
  "voice.lost":
    "Your preferred {kind, select, speaker {speaker} other {microphone}} was unplugged — using the system default.",
  "voice.error.permission":
    "Microphone access was blocked — you can hear the channel, but nobody can hear you. Allow it in your system settings, then retry.",
  "voice.error.connection":
    "Couldn't reach the voice server. Check your connection and retry.",
  "voice.error.microphone":
    "Your microphone didn't start — nobody can hear you. If a permission prompt is open, answer it; otherwise check that no other app is using the microphone, then retry.",
  "voice.error.unconfigured":
    "Voice isn't set up on this server. The server's host can enable it from Corvalen Host.",
  "voice.error.unavailable":
    "Voice isn't available in this build of the app: its web view has no WebRTC, so it cannot carry calls. Chat and everything else keep working.",
  "voice.error.missingParts":
    "Voice can't run on this system: parts of its media engine are missing. Chat and everything else keep working.",
  "voice.noScreenShare":
    "Screen sharing and video are not supported in this app: its voice engine carries audio only.",
  "voice.error.other": "Voice failed to start. Try rejoining.",
  "voice.unavailableNote":
    "Voice isn't available in this build of the app: its web view has no WebRTC. You can still see who is in the call.",
  "voice.screenTile": "{name} · screen",
  "voice.noSystemAudio":
    "Sharing system audio is not offered in this app: its web view cannot capture it. Shares carry the picture only.",
  "voice.link.region": "Voice while reconnecting",
  "voice.link.theChannel": "the voice channel",
  "voice.link.restoring": "Restoring your voice controls in {channel}…",
  "voice.link.lost":
    "The app lost its connection to the server. Your voice connection in {channel} is still open — you can mute or leave here.",
  "voice.link.voiceReconnecting": "◌ Voice reconnecting",
  "voice.link.muted": "○ Muted",
  "voice.link.pttPaused": "○ Push-to-talk paused",
  "voice.link.muteLabel": "Mute microphone",
  "voice.link.unmuteLabel": "Unmute microphone",
  "voice.link.leave": "Leave voice",
  "voice.notice.ended":
    "Voice ended in {channel}: the server no longer lists you in that call. Your microphone was turned off - join again to continue.",
  "voice.notice.refusedMove":
    "The server refused to move you to the call in {channel}. You are still in the call in {current}.",
  "voice.notice.currentChannel": "your current voice channel",
  "voice.notice.refused":
    "The server refused to let you join the call in {channel}.",
  "voice.notice.dismiss": "Dismiss",
  "voice.devices.hint":
    "Device names appear after your microphone has been used once (join voice, press to talk, or run the test below). Nothing is opened just to read names.",
  "voice.devices.systemDefault": "System default",
  "voice.devices.unplugged": "(unplugged device)",
  "voice.devices.noOutputChoice":
    "Speaker selection is not available in this runtime — the system default output is used.",
  "voice.devices.missing":
    "Your preferred {kind, select, speaker {speaker} other {microphone}} is not connected — the system default is in use until it returns or you pick another.",
  "voice.devices.test": "Test microphone",
  "voice.devices.stopTest": "Stop test",
  "voice.devices.level": "Input level",
  "voice.devices.playTest": "Play test sound",
  "voice.devices.refresh": "Refresh device list",
  "voice.devices.hear": "Hear yourself while testing",
  "voice.devices.hearNote":
    "(what others hear, with your processing settings — use headphones, speakers will feed back)",
  "voice.devices.silent":
    "No input detected — check the microphone is unmuted and selected above.",
  "voice.devices.blocked":
    "Microphone access was blocked — allow it in your system settings.",
  "voice.devices.none": "No microphone is available on this device.",
  "voice.devices.saved": "Device choices are saved on this computer only",
  "voice.devices.savedLive": " and switch the live call immediately",
  "voice.devices.savedTail":
    ". Processing changes (below) restart your microphone in place.",
  "voice.diag.preset": "Voice send preset",
  "voice.diag.presetValue": "{label} (Opus, {preset})",
  "voice.diag.codec": "Video codec",
  "voice.diag.auto": "Auto (negotiated)",
  "voice.diag.encodable": "Encodable here",
  "voice.diag.unknown": "unknown",
  "voice.diag.join":
    "Join a voice channel to see live latency, loss, jitter, bitrate and the transport path.",
  "voice.diag.sampling": "Sampling…",
  "voice.diag.rtt": "Latency (RTT)",
  "voice.diag.jitter": "Jitter",
  "voice.diag.lost": "Packets lost (reported by peer)",
  "voice.diag.bitrate": "Send bitrate",
  "voice.diag.measuring": "measuring…",
  "voice.diag.kbps": "{value} kbps",
  "voice.diag.ms": "{value} ms",
  "voice.diag.transport": "Transport",
  "voice.diag.audioCodec": "Audio codec",
  "voice.diag.screenCodec": "Screen-share codec",
  "voice.diag.notSharing": "not sharing",
  "voice.diag.quality": "Connection quality",
  "voice.diag.none": "—",
  "voice.transport.relay": "Relayed (TURN)",
  "voice.transport.nat": "Direct (NAT)",
  "voice.transport.local": "Direct (local)",
  "voice.transport.unknown": "Unknown",
};
