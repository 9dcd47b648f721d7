/** The client settings record: 85 keys in the order the host writes them. */

export type Theme = "dark" | "light" | "system";
export type TokenMap = Record<string, string>;

export interface CustomTheme {
  enabled: boolean;
  name: string;
  mode: string;
  tokens: TokenMap;
}
export interface ThemePreset {
  name: string;
  tokens: TokenMap;
}
export interface SavedCommunity {
  key: string;
  name: string;
  label: string;
  icon: string;
  iconImage: string;
}
export interface RegisteredGame {
  id: string;
  name: string;
  exe: string;
  share: boolean;
}

export interface Settings {
  theme: Theme;
  reducedMotion: boolean;
  telemetry: boolean;
  notifications: boolean;
  accent: string;
  fontSize: string;
  density: string;
  messageBubbles: string;
  avatarShape: string;
  highContrast: boolean;
  helpMode: string;
  showTimestamps: boolean;
  timestampStyle: string;
  showChatAvatars: boolean;
  groupMessages: boolean;
  sendOnEnter: boolean;
  spellCheck: boolean;
  showTyping: boolean;
  showMarkdown: boolean;
  showLinkPreviews: boolean;
  emojiSize: string;
  notifyOnMention: boolean;
  showUnreadBadge: boolean;
  dndEnabled: boolean;
  quietStartHour: number;
  quietEndHour: number;
  soundEffects: boolean;
  voiceMode: string;
  micSensitivity: number;
  autoAfk: boolean;
  afkMinutes: number;
  autoJoinComms: boolean;
  tacticalSnapToGrid: boolean;
  tacticalMinimap: boolean;
  tacticalDefaultLink: string;
  tacticalPieHotkey: string;
  strongFocus: boolean;
  largeClickTargets: boolean;
  locale: string;
  streamerMode: boolean;
  performanceMode: boolean;
  settingsVersion: number;
  audioInputDeviceId: string;
  audioOutputDeviceId: string;
  noiseSuppression: boolean;
  echoCancellation: boolean;
  autoGainControl: boolean;
  pttReleaseMs: number;
  outputVolume: number;
  voiceQuality: string;
  screenShareQuality: string;
  screenShareAudio: boolean;
  videoCodec: string;
  fontSans: string;
  fontMono: string;
  textScale: number;
  uiScale: number;
  reducedTransparency: boolean;
  colorVision: string;
  customTheme: CustomTheme;
  themePresets: ThemePreset[];
  focusMode: string;
  notifyOrders: boolean;
  notifyOperations: boolean;
  notifyLogistics: boolean;
  workspaceMode: string;
  savedCommunities: SavedCommunity[];
  themePreset: string;
  chatTextScale: number;
  messageSpacing: string;
  underlineLinks: boolean;
  reducedColor: boolean;
  memberPaneCollapsed: boolean;
  memberPaneWidth: number;
  registeredGames: RegisteredGame[];
  gameDetection: boolean;
  activitySharing: boolean;
  activityPaused: boolean;
  notificationVolume: number;
  effectsVolume: number;
  speechVolume: number;
  disabledSounds: string[];
  orderSpeech: boolean;
  speechVoice: string;
  speechRate: number;
}

export type SettingsKey = keyof Settings;

/** Record order; also the order of the host's settings file. */
export const SETTINGS_KEYS = [
  "theme",
  "reducedMotion",
  "telemetry",
  "notifications",
  "accent",
  "fontSize",
  "density",
  "messageBubbles",
  "avatarShape",
  "highContrast",
  "helpMode",
  "showTimestamps",
  "timestampStyle",
  "showChatAvatars",
  "groupMessages",
  "sendOnEnter",
  "spellCheck",
  "showTyping",
  "showMarkdown",
  "showLinkPreviews",
  "emojiSize",
  "notifyOnMention",
  "showUnreadBadge",
  "dndEnabled",
  "quietStartHour",
  "quietEndHour",
  "soundEffects",
  "voiceMode",
  "micSensitivity",
  "autoAfk",
  "afkMinutes",
  "autoJoinComms",
  "tacticalSnapToGrid",
  "tacticalMinimap",
  "tacticalDefaultLink",
  "tacticalPieHotkey",
  "strongFocus",
  "largeClickTargets",
  "locale",
  "streamerMode",
  "performanceMode",
  "settingsVersion",
  "audioInputDeviceId",
  "audioOutputDeviceId",
  "noiseSuppression",
  "echoCancellation",
  "autoGainControl",
  "pttReleaseMs",
  "outputVolume",
  "voiceQuality",
  "screenShareQuality",
  "screenShareAudio",
  "videoCodec",
  "fontSans",
  "fontMono",
  "textScale",
  "uiScale",
  "reducedTransparency",
  "colorVision",
  "customTheme",
  "themePresets",
  "focusMode",
  "notifyOrders",
  "notifyOperations",
  "notifyLogistics",
  "workspaceMode",
  "savedCommunities",
  "themePreset",
  "chatTextScale",
  "messageSpacing",
  "underlineLinks",
  "reducedColor",
  "memberPaneCollapsed",
  "memberPaneWidth",
  "registeredGames",
  "gameDetection",
  "activitySharing",
  "activityPaused",
  "notificationVolume",
  "effectsVolume",
  "speechVolume",
  "disabledSounds",
  "orderSpeech",
  "speechVoice",
  "speechRate",
] as const satisfies readonly SettingsKey[];

/** The 14 colour tokens a personal theme or preset may set, in editor order. */
export const THEME_TOKENS = [
  "bg",
  "bg-elevated",
  "panel",
  "panel-strong",
  "border",
  "text",
  "muted",
  "accent",
  "accent-bright",
  "secondary",
  "focus",
  "success",
  "warning",
  "danger",
] as const;

export const PRESET_IDS = [
  "rivuzez-dark",
  "charcoal",
  "cool-slate",
  "warm-light",
  "high-contrast",
  "system",
] as const;

/** The mode a preset belongs to, as the theme setting names it. */
export function presetMode(preset: string): Theme {
  if (preset === "warm-light") return "light";
  if (preset === "system") return "system";
  return "dark";
}
