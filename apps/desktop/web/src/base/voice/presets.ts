/** Voice preferences, quality presets, codec choice and the gain rule. */
import type { Settings } from "../settings/record";

/** How the microphone is opened: which device, and its processing. */
export interface AudioCapture {
  deviceId?: string;
  echoCancellation: boolean;
  noiseSuppression: boolean;
  autoGainControl: boolean;
}

export interface VoicePreferences {
  audioInputDeviceId: string;
  audioOutputDeviceId: string;
  noiseSuppression: boolean;
  echoCancellation: boolean;
  autoGainControl: boolean;
  voiceQuality: string;
  screenShareQuality: string;
  screenShareAudio: boolean;
  videoCodec: string;
  outputVolume: number;
}

const PREF_KEYS: readonly (keyof VoicePreferences)[] = [
  "audioInputDeviceId",
  "audioOutputDeviceId",
  "noiseSuppression",
  "echoCancellation",
  "autoGainControl",
  "voiceQuality",
  "screenShareQuality",
  "screenShareAudio",
  "videoCodec",
  "outputVolume",
];

export function preferencesOf(settings: Settings): VoicePreferences {
  const out = {} as Record<string, unknown>;
  for (const key of PREF_KEYS) out[key] = settings[key];
  return out as unknown as VoicePreferences;
}

export const samePreferences = (a: VoicePreferences, b: VoicePreferences) =>
  PREF_KEYS.every((key) => a[key] === b[key]);

/** Only the processing flags differ: the microphone restarts in place. */
export const processingChanged = (a: VoicePreferences, b: VoicePreferences) =>
  a.noiseSuppression !== b.noiseSuppression ||
  a.echoCancellation !== b.echoCancellation ||
  a.autoGainControl !== b.autoGainControl;

export interface VoicePreset {
  preset: "telephone" | "speech" | "music";
  maxBitrate: number;
  label: string;
}

export function voicePreset(quality: string): VoicePreset {
  if (quality === "data-saver")
    return {
      preset: "telephone",
      maxBitrate: 12_000,
      label: "Data saver · 12 kbps",
    };
  if (quality === "high")
    return { preset: "music", maxBitrate: 48_000, label: "High · 48 kbps" };
  return { preset: "speech", maxBitrate: 24_000, label: "Balanced · 24 kbps" };
}

export interface ScreenPreset {
  width: number;
  height: number;
  frameRate: number;
  maxBitrate: number;
  priority: "medium" | "high";
  label: string;
}

export const SCREEN_PRESETS: Readonly<Record<string, ScreenPreset>> = {
  "720p15": {
    width: 1280,
    height: 720,
    frameRate: 15,
    maxBitrate: 1_500_000,
    priority: "medium",
    label: "720p · 15 fps",
  },
  "1080p15": {
    width: 1920,
    height: 1080,
    frameRate: 15,
    maxBitrate: 2_500_000,
    priority: "medium",
    label: "1080p · 15 fps",
  },
  "1080p30": {
    width: 1920,
    height: 1080,
    frameRate: 30,
    maxBitrate: 5_000_000,
    priority: "medium",
    label: "1080p · 30 fps",
  },
  "1080p60": {
    width: 1920,
    height: 1080,
    frameRate: 60,
    maxBitrate: 6_000_000,
    priority: "high",
    label: "1080p · 60 fps (one-on-one)",
  },
};

export function effectiveScreenShareQuality(
  prefs: Pick<VoicePreferences, "screenShareQuality">,
  viewers: number,
): { quality: string; reason: string | null } {
  const quality =
    prefs.screenShareQuality in SCREEN_PRESETS
      ? prefs.screenShareQuality
      : "auto";
  if (quality === "1080p60" && viewers > 1)
    return {
      quality: "1080p30",
      reason: `1080p60 is for one-on-one calls — ${viewers} viewers, using 1080p30`,
    };
  return { quality, reason: null };
}

export function effectiveVideoCodec(
  prefs: Pick<VoicePreferences, "videoCodec">,
  encodable: readonly string[],
): { codec: string; reason: string | null } {
  const codec = prefs.videoCodec;
  if (codec === "auto") return { codec: "auto", reason: null };
  if (encodable.includes(codec)) return { codec, reason: null };
  return {
    codec: "auto",
    reason: `${codec.toUpperCase()} cannot be encoded on this device — using Auto`,
  };
}

const CODEC_ORDER = ["vp8", "h264", "vp9", "av1"];

/** The sender's codec MIME types reduced to the four we offer, in our order. */
export function encodableCodecs(mimeTypes: readonly string[] | null): string[] {
  if (!mimeTypes) return [];
  const have = new Set(
    mimeTypes.map((m) => (m.split("/")[1] ?? "").toLowerCase()),
  );
  return CODEC_ORDER.filter((c) => have.has(c));
}

/** System audio in a share: display capture in a Chromium-based runtime only. */
export const systemAudioCapture = (
  userAgent: string,
  displayCapture: boolean,
) => displayCapture && /(Chrome|Chromium|Edg)\//.test(userAgent);

export const SYSTEM_AUDIO_UNAVAILABLE =
  "System/tab audio capture is not available in this runtime (Chromium-based webviews only)";

const clampVolume = (v: number) =>
  Math.min(200, Math.max(0, Number.isFinite(v) ? v : 100)) / 100;

/** A remote participant's gain: 0 when deafened, else master × own, at most 2. */
export function participantGain(
  outputVolume: number,
  participantVolume: number | undefined,
  deafened: boolean,
): number {
  if (deafened) return 0;
  const g = clampVolume(outputVolume) * clampVolume(participantVolume ?? 100);
  return Math.round(Math.min(2, Math.max(0, g)) * 1000) / 1000;
}

export const clampParticipantVolume = (v: number) =>
  Math.min(200, Math.max(0, Math.round(Number.isFinite(v) ? v : 100)));

/** The microphone constraints the preferences ask for; the defaults without any. */
export function captureOf(prefs: VoicePreferences | null): AudioCapture {
  if (!prefs)
    return {
      echoCancellation: true,
      noiseSuppression: true,
      autoGainControl: true,
    };
  return {
    ...(prefs.audioInputDeviceId ? { deviceId: prefs.audioInputDeviceId } : {}),
    echoCancellation: prefs.echoCancellation,
    noiseSuppression: prefs.noiseSuppression,
    autoGainControl: prefs.autoGainControl,
  };
}
