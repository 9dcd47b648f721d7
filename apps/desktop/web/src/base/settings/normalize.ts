import { cleanGames } from "../games/games";
import {
  type CustomTheme,
  type SavedCommunity,
  type Settings,
  type SettingsKey,
  type ThemePreset,
  type TokenMap,
  PRESET_IDS,
  SETTINGS_KEYS,
  THEME_TOKENS,
  presetMode,
} from "./record";
import { isObject } from "../records";

type Rule =
  | { kind: "flag"; def: boolean }
  | { kind: "choice"; options: readonly string[] }
  | { kind: "number"; min: number; max: number; def: number }
  | { kind: "special" };

const flag = (def: boolean): Rule => ({ kind: "flag", def });
const choice = (...options: string[]): Rule => ({ kind: "choice", options });
const num = (min: number, max: number, def: number): Rule => ({
  kind: "number",
  min,
  max,
  def,
});
const special: Rule = { kind: "special" };

export const UI_FONT_IDS = [
  "",
  "system",
  "segoe",
  "arial",
  "verdana",
  "trebuchet",
  "georgia",
  "bebas",
  "orbitron",
  "jura",
  "quantico",
  "eurostile",
  "handel",
  "bankgothic",
  "blenderpro",
  "furore",
];
export const MONO_FONT_IDS = [
  "",
  "system",
  "consolas",
  "cascadia",
  "courier",
  "ocra",
  "audimat",
];
export const SOUND_NAMES = [
  "mention",
  "critical",
  "notification",
  "join",
  "leave",
  "mute",
  "unmute",
  "ptt-off",
];

/** The pages' rule per key; a choice's default is its first option. */
export const SETTINGS_RULES: Record<SettingsKey, Rule> = {
  theme: choice("dark", "light", "system"),
  reducedMotion: flag(false),
  telemetry: flag(false),
  notifications: flag(true),
  accent: choice("cyan", "blue", "purple", "green", "orange", "pink", "red"),
  fontSize: choice("md", "sm", "lg"),
  density: choice("cozy", "comfortable", "compact"),
  messageBubbles: choice("subtle", "none", "card"),
  avatarShape: choice("rounded", "circle", "square"),
  highContrast: flag(false),
  helpMode: choice("guided", "compact"),
  showTimestamps: flag(true),
  timestampStyle: choice("time", "dateTime", "relative"),
  showChatAvatars: flag(true),
  groupMessages: flag(true),
  sendOnEnter: flag(true),
  spellCheck: flag(true),
  showTyping: flag(true),
  showMarkdown: flag(true),
  showLinkPreviews: flag(true),
  emojiSize: choice("normal", "large", "huge"),
  notifyOnMention: flag(true),
  showUnreadBadge: flag(true),
  dndEnabled: flag(false),
  quietStartHour: num(0, 23, 22),
  quietEndHour: num(0, 23, 8),
  soundEffects: flag(true),
  voiceMode: choice("open", "ptt"),
  micSensitivity: num(0, 100, 75),
  autoAfk: flag(true),
  afkMinutes: num(1, 60, 10),
  autoJoinComms: flag(false),
  tacticalSnapToGrid: flag(true),
  tacticalMinimap: flag(true),
  tacticalDefaultLink: choice("command", "buddy"),
  tacticalPieHotkey: choice("q", "x", "off"),
  strongFocus: flag(true),
  largeClickTargets: flag(false),
  locale: special,
  streamerMode: flag(false),
  performanceMode: flag(false),
  settingsVersion: special,
  audioInputDeviceId: special,
  audioOutputDeviceId: special,
  noiseSuppression: flag(true),
  echoCancellation: flag(true),
  autoGainControl: flag(true),
  pttReleaseMs: num(0, 2000, 200),
  outputVolume: num(0, 200, 100),
  voiceQuality: choice("balanced", "data-saver", "high"),
  screenShareQuality: choice("auto", "720p15", "1080p15", "1080p30", "1080p60"),
  screenShareAudio: flag(false),
  videoCodec: choice("auto", "vp8", "h264", "vp9", "av1"),
  fontSans: choice(...UI_FONT_IDS),
  fontMono: choice(...MONO_FONT_IDS),
  textScale: num(75, 150, 100),
  uiScale: num(75, 200, 100),
  reducedTransparency: flag(false),
  colorVision: choice("none", "deuteranopia", "protanopia", "tritanopia"),
  customTheme: special,
  themePresets: special,
  focusMode: choice(
    "normal",
    "inOperation",
    "commander",
    "streamer",
    "focus",
    "dnd",
    "emergencies",
  ),
  notifyOrders: flag(true),
  notifyOperations: flag(true),
  notifyLogistics: flag(true),
  workspaceMode: choice("auto", "standard", "operations", "command", "admin"),
  savedCommunities: special,
  themePreset: special,
  chatTextScale: num(80, 200, 100),
  messageSpacing: choice("default", "tight", "relaxed"),
  underlineLinks: flag(false),
  reducedColor: flag(false),
  memberPaneCollapsed: flag(false),
  memberPaneWidth: num(180, 400, 224),
  registeredGames: special,
  gameDetection: flag(false),
  activitySharing: flag(false),
  activityPaused: flag(false),
  notificationVolume: num(0, 100, 100),
  effectsVolume: num(0, 100, 100),
  speechVolume: num(0, 100, 80),
  disabledSounds: special,
  orderSpeech: flag(false),
  speechVoice: special,
  speechRate: num(50, 200, 100),
};

type Loose = Record<string, unknown>;

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const codePoints = (s: string, n: number): string =>
  Array.from(s).slice(0, n).join("");
const CONTROL = /[\u0000-\u001f\u007f]/;
const CONTROLS = /[\u0000-\u001f\u007f]/g;
const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

function tokens(v: unknown): TokenMap {
  const out: TokenMap = {};
  if (!isObject(v)) return out;
  for (const name of [...THEME_TOKENS].sort()) {
    const value = v[name];
    if (typeof value === "string" && HEX_COLOUR.test(value))
      out[name] = value.toLowerCase();
  }
  return out;
}

function customTheme(v: unknown): CustomTheme {
  const o = isObject(v) ? v : {};
  const kept = tokens(o.tokens);
  return {
    enabled: o.enabled === true && Object.keys(kept).length > 0,
    name: text(o.name).slice(0, 40),
    mode: o.mode === "light" ? "light" : "dark",
    tokens: kept,
  };
}

function themePresets(v: unknown): ThemePreset[] {
  if (!Array.isArray(v)) return [];
  const out: ThemePreset[] = [];
  for (const entry of v) {
    if (!isObject(entry)) continue;
    const name = text(entry.name).trim().slice(0, 40);
    if (name) out.push({ name, tokens: tokens(entry.tokens) });
    if (out.length === 12) break;
  }
  return out;
}

const DATA_URL_PREFIXES = [
  "data:image/png;base64,",
  "data:image/jpeg;base64,",
  "data:image/webp;base64,",
  "data:image/gif;base64,",
];

function iconImage(v: unknown): string {
  const s = text(v).trim();
  if (s.length > 32768) return "";
  const lower = s.toLowerCase();
  if (!DATA_URL_PREFIXES.some((p) => lower.startsWith(p))) return "";
  return /^[A-Za-z0-9+/=]*$/.test(s.slice(s.indexOf(",") + 1)) ? s : "";
}

function savedCommunities(v: unknown): SavedCommunity[] {
  if (!Array.isArray(v)) return [];
  const out: SavedCommunity[] = [];
  const seen = new Set<string>();
  for (const entry of v) {
    if (!isObject(entry)) continue;
    const key = text(entry.key).trim();
    if (
      !key ||
      key.length > 256 ||
      CONTROL.test(key) ||
      seen.has(key.toLowerCase())
    )
      continue;
    seen.add(key.toLowerCase());
    out.push({
      key,
      name: codePoints(text(entry.name).trim(), 60),
      label: codePoints(text(entry.label).trim(), 40),
      icon: codePoints(text(entry.icon).trim(), 8),
      iconImage: iconImage(entry.iconImage),
    });
    if (out.length === 24) break;
  }
  return out;
}

const registeredGames = cleanGames;

function disabledSounds(v: unknown): string[] {
  if (!Array.isArray(v)) return [];
  const out: string[] = [];
  for (const name of v)
    if (
      typeof name === "string" &&
      SOUND_NAMES.includes(name) &&
      !out.includes(name)
    )
      out.push(name);
  return out;
}

function themePreset(v: unknown, theme: string): string {
  const preset = text(v);
  if (
    (PRESET_IDS as readonly string[]).includes(preset) &&
    presetMode(preset) === theme
  )
    return preset;
  return theme === "light"
    ? "warm-light"
    : theme === "system"
      ? "system"
      : "rivuzez-dark";
}

function plain(rule: Rule, v: unknown): unknown {
  switch (rule.kind) {
    case "flag":
      return typeof v === "boolean" ? v : rule.def;
    case "choice":
      return typeof v === "string" && rule.options.includes(v)
        ? v
        : rule.options[0];
    case "number":
      return typeof v === "number" && Number.isFinite(v)
        ? Math.min(rule.max, Math.max(rule.min, Math.round(v)))
        : rule.def;
    case "special":
      return undefined;
  }
}

/**
 * Repairs any value into a whole settings record: a wrong or missing value of
 * one key takes that key's default and leaves the others alone.
 */
export function normalizePageSettings(input: unknown): Settings {
  const o = isObject(input) ? input : {};
  const out: Loose = {};
  for (const key of SETTINGS_KEYS)
    out[key] = plain(SETTINGS_RULES[key], o[key]);
  out.locale =
    typeof o.locale === "string" && o.locale !== "" ? o.locale : "system";
  out.settingsVersion = 1;
  out.audioInputDeviceId = text(o.audioInputDeviceId);
  out.audioOutputDeviceId = text(o.audioOutputDeviceId);
  out.speechVoice = codePoints(text(o.speechVoice).replace(CONTROLS, ""), 200);
  out.customTheme = customTheme(o.customTheme);
  out.themePresets = themePresets(o.themePresets);
  out.savedCommunities = savedCommunities(o.savedCommunities);
  out.registeredGames = registeredGames(o.registeredGames);
  out.disabledSounds = disabledSounds(o.disabledSounds);
  out.themePreset = themePreset(o.themePreset, out.theme as string);
  return out as unknown as Settings;
}

export function defaultPageSettings(): Settings {
  return normalizePageSettings({});
}
