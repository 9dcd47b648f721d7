import type { SettingsKey } from "./record";

/** The settings page as data: categories, sections, controls and special panels. */

export type ControlKind = "toggle" | "seg" | "select" | "num" | "range";

export interface ControlDef {
  type: "control";
  key: SettingsKey;
  kind: ControlKind;
  label: string;
  hint?: string;
  options?: { value: string; label: string }[];
  min?: number;
  max?: number;
  step?: number;
  unit?: string;
  advanced?: boolean;
  searchable?: boolean;
  keywords?: string;
}

export interface SpecialDef {
  type: "special";
  key: string;
}

export interface SectionDef {
  title: string;
  note?: string;
  items: (ControlDef | SpecialDef)[];
}

export interface CategoryDef {
  id: string;
  label: string;
  advanced?: boolean;
  related?: { categoryId: string; text: string };
  sections: SectionDef[];
  /** Panels that stand for the whole category rather than inside a section. */
  specials?: string[];
}

export const SPECIALS: Record<string, { label: string; keywords: string }> = {
  privacyPill: {
    label: "Privacy status",
    keywords: "privacy telemetry analytics data tracking",
  },
  resetAll: {
    label: "Reset all settings",
    keywords: "reset defaults danger zone restore factory",
  },
  aboutInfo: {
    label: "About Corvalen",
    keywords: "about version build edition system info copy",
  },
  keybindList: {
    label: "Keybinds",
    keywords: "keybinds shortcuts hotkeys keys bindings",
  },
  profileLink: {
    label: "Profile",
    keywords: "profile display name avatar color identity",
  },
  telemetry: {
    label: "Game telemetry",
    keywords: "game telemetry adapters live fields rejections",
  },
  voiceDevices: {
    label: "Microphone & speaker",
    keywords: "microphone speaker input output device headset",
  },
  diagnostics: {
    label: "Connection diagnostics",
    keywords: "diagnostics connection voice network test",
  },
  roadmap: {
    label: "Not here yet",
    keywords: "roadmap deferred missing features planned",
  },
  themeEditor: {
    label: "Custom colors",
    keywords:
      "theme editor custom colors colours palette tokens preset import export contrast hex picker background accent",
  },
  accountSecurity: {
    label: "Account & security",
    keywords: "account security sessions password sign out logout",
  },
  bridgeDevices: {
    label: "Connected devices",
    keywords: "devices bridge stream deck phone tablet pairing control surface",
  },
  reportBug: {
    label: "Report a bug",
    keywords: "report bug problem feedback crash support",
  },
  gameOverlay: {
    label: "Game overlay",
    keywords: "overlay game hotkey in-game hud placement",
  },
  soundControls: {
    label: "Sounds",
    keywords: "sounds volume effects notification mute speech voice orders",
  },
  registeredGames: {
    label: "Registered Games",
    keywords: "games register detection executable exe activity",
  },
  themePresets: {
    label: "Theme",
    keywords: "theme dark light system mode preset accent palette",
  },
  typographyPreview: {
    label: "Font preview",
    keywords: "font preview typography sample text",
  },
};

const toggle = (
  key: SettingsKey,
  label: string,
  extra: Partial<ControlDef> = {},
): ControlDef => ({
  type: "control",
  key,
  kind: "toggle",
  label,
  ...extra,
});
const seg = (
  key: SettingsKey,
  label: string,
  options: [string, string][],
  extra: Partial<ControlDef> = {},
): ControlDef => ({
  type: "control",
  key,
  kind: "seg",
  label,
  options: options.map(([value, l]) => ({ value, label: l })),
  ...extra,
});
const select = (
  key: SettingsKey,
  label: string,
  options: [string, string][],
  extra: Partial<ControlDef> = {},
): ControlDef => ({
  ...seg(key, label, options, extra),
  kind: "select",
});
const range = (
  key: SettingsKey,
  label: string,
  min: number,
  max: number,
  step: number,
  unit: string,
  extra: Partial<ControlDef> = {},
): ControlDef => ({
  type: "control",
  key,
  kind: "range",
  label,
  min,
  max,
  step,
  unit,
  ...extra,
});
const num = (
  key: SettingsKey,
  label: string,
  min: number,
  max: number,
  unit: string,
  extra: Partial<ControlDef> = {},
): ControlDef => ({
  ...range(key, label, min, max, 1, unit, extra),
  kind: "num",
});
const special = (key: string): SpecialDef => ({ type: "special", key });

export const UI_FONT_LABELS: [string, string][] = [
  ["", "Rivuzez default"],
  ["system", "System UI"],
  ["segoe", "Segoe UI"],
  ["arial", "Arial"],
  ["verdana", "Verdana"],
  ["trebuchet", "Trebuchet MS"],
  ["georgia", "Georgia (serif)"],
  ["bebas", "Bebas Neue"],
  ["orbitron", "Orbitron"],
  ["jura", "Jura"],
  ["quantico", "Quantico"],
  ["eurostile", "Eurostile Extended"],
  ["handel", "Handel Gothic"],
  ["bankgothic", "Bank Gothic"],
  ["blenderpro", "Blender Pro"],
  ["furore", "Furore"],
];
export const MONO_FONT_LABELS: [string, string][] = [
  ["", "Rivuzez default"],
  ["system", "System monospace"],
  ["consolas", "Consolas"],
  ["cascadia", "Cascadia Code"],
  ["courier", "Courier New"],
  ["ocra", "OCR-A"],
  ["audimat", "Audimat Mono"],
];
export const SCREEN_SHARE_LABELS: [string, string][] = [
  ["auto", "Auto"],
  ["720p15", "720p 15"],
  ["1080p15", "1080p 15"],
  ["1080p30", "1080p 30"],
  ["1080p60", "1080p 60"],
];

export const CATEGORIES: CategoryDef[] = [
  {
    id: "profile",
    label: "Profile",
    sections: [{ title: "Profile", items: [special("profileLink")] }],
  },
  {
    id: "appearance",
    label: "Appearance",
    related: {
      categoryId: "accessibility",
      text: "Text size, spacing, contrast and motion are in Accessibility",
    },
    sections: [
      {
        title: "Navigation",
        items: [
          select(
            "workspaceMode",
            "Workspace mode",
            [
              ["auto", "Automatic"],
              ["standard", "Standard"],
              ["operations", "Operations"],
              ["command", "Command"],
              ["admin", "Admin"],
            ],
            {
              hint: "Which sections lead the sidebar. Automatic follows your role. Nothing you may open is ever hidden — the rest sits under Explore.",
            },
          ),
        ],
      },
      {
        title: "Language",
        items: [
          seg("locale", "Language", [
            ["system", "System"],
            ["en", "English"],
            ["de", "Deutsch"],
          ]),
        ],
      },
      { title: "Theme", items: [special("themePresets")] },
      {
        title: "Explanatory text",
        items: [
          seg("helpMode", "Explanatory text", [
            ["guided", "Guided"],
            ["compact", "Compact"],
          ]),
        ],
      },
      {
        title: "Typography",
        note: "System and bundled families only — never fetched from the internet. Families not installed on this computer are greyed; every choice keeps a safe fallback stack and the minimum text size.",
        items: [
          select("fontSans", "UI font", UI_FONT_LABELS, { searchable: true }),
          select("fontMono", "Code font", MONO_FONT_LABELS, {
            searchable: true,
            advanced: true,
          }),
          special("typographyPreview"),
        ],
      },
      { title: "Custom colors", items: [special("themeEditor")] },
      {
        title: "Messages",
        items: [
          seg(
            "messageBubbles",
            "Message bubbles",
            [
              ["none", "None"],
              ["subtle", "Subtle"],
              ["card", "Card"],
            ],
            { advanced: true },
          ),
          seg(
            "avatarShape",
            "Avatar shape",
            [
              ["circle", "○"],
              ["rounded", "▢"],
              ["square", "■"],
            ],
            { advanced: true },
          ),
        ],
      },
      {
        title: "Performance",
        items: [toggle("performanceMode", "Performance mode")],
      },
    ],
  },
  {
    id: "accessibility",
    label: "Accessibility",
    related: {
      categoryId: "appearance",
      text: "Palettes, accent colour and fonts are in Appearance",
    },
    sections: [
      {
        title: "Text & scale",
        items: [
          seg("fontSize", "Interface text size", [
            ["sm", "Small"],
            ["md", "Medium"],
            ["lg", "Large"],
          ]),
          range("textScale", "Text scale", 75, 150, 5, "%", {
            hint: "Fine-tunes the interface text size; never below 12 px",
          }),
          range("chatTextScale", "Chat text size", 80, 200, 10, "%"),
          range("uiScale", "Interface zoom", 75, 200, 5, "%"),
        ],
      },
      {
        title: "Layout",
        items: [
          seg("density", "Density", [
            ["compact", "Compact"],
            ["cozy", "Default"],
            ["comfortable", "Spacious"],
          ]),
          seg("messageSpacing", "Message spacing", [
            ["tight", "Tight"],
            ["default", "Default"],
            ["relaxed", "Relaxed"],
          ]),
        ],
      },
      {
        title: "Readability",
        items: [
          toggle("underlineLinks", "Always underline links"),
          toggle("highContrast", "High contrast"),
          toggle("reducedColor", "Reduce colour intensity"),
          toggle("reducedTransparency", "Reduce transparency"),
          select("colorVision", "Color vision", [
            ["none", "Default"],
            ["deuteranopia", "Deuteranopia (red–green)"],
            ["protanopia", "Protanopia (red–green)"],
            ["tritanopia", "Tritanopia (blue–yellow)"],
          ]),
        ],
      },
      {
        title: "Motion & focus",
        note: "The system's reduced-motion and contrast preferences are followed automatically, on top of these.",
        items: [
          toggle("reducedMotion", "Reduce motion"),
          toggle("strongFocus", "Strong focus outlines"),
          toggle("largeClickTargets", "Large click targets"),
        ],
      },
    ],
  },
  {
    id: "chat",
    label: "Chat",
    sections: [
      {
        title: "Display",
        items: [
          toggle("showTimestamps", "Timestamps"),
          seg(
            "timestampStyle",
            "Timestamp style",
            [
              ["time", "Time"],
              ["dateTime", "Date+time"],
              ["relative", "Relative"],
            ],
            { advanced: true },
          ),
          toggle("showChatAvatars", "Avatars in chat", { advanced: true }),
          toggle("groupMessages", "Group consecutive messages", {
            advanced: true,
          }),
          toggle("showMarkdown", "Render formatting", { advanced: true }),
          seg(
            "emojiSize",
            "Emoji-only messages",
            [
              ["normal", "Normal"],
              ["large", "Large"],
              ["huge", "Huge"],
            ],
            { advanced: true },
          ),
        ],
      },
      {
        title: "Composing",
        items: [
          toggle("sendOnEnter", "Enter to send", {
            hint: "Off: Enter makes a newline, Ctrl+Enter sends",
          }),
          toggle("spellCheck", "Spell check"),
          toggle("showTyping", "Typing indicators"),
        ],
      },
    ],
  },
  {
    id: "notifications",
    label: "Notifications",
    sections: [
      {
        title: "Alerts",
        items: [
          toggle("notifications", "Desktop notifications"),
          toggle("notifyOnMention", "Always notify on mention", {
            hint: "Mentions pierce DND and quiet hours",
          }),
          toggle("showUnreadBadge", "Unread badges"),
        ],
      },
      {
        title: "Focus",
        items: [
          select("focusMode", "Focus mode", [
            ["normal", "Normal"],
            ["inOperation", "In operation"],
            ["commander", "Commander"],
            ["streamer", "Streamer"],
            ["focus", "Focus"],
            ["dnd", "Do not disturb"],
            ["emergencies", "Emergencies only"],
          ]),
          toggle("notifyOrders", "Orders and acknowledgements"),
          toggle("notifyOperations", "Operation changes and readiness"),
          toggle("notifyLogistics", "Logistics queue"),
        ],
      },
      {
        title: "Do not disturb",
        items: [
          toggle("dndEnabled", "DND"),
          num("quietStartHour", "Quiet hours start", 0, 23, ":00", {
            advanced: true,
          }),
          num("quietEndHour", "Quiet hours end", 0, 23, ":00", {
            advanced: true,
          }),
        ],
      },
    ],
  },
  {
    id: "voice",
    label: "Voice",
    sections: [
      { title: "Microphone & speaker", items: [special("voiceDevices")] },
      {
        title: "Microphone",
        items: [
          seg("voiceMode", "Activation", [
            ["open", "Voice activity"],
            ["ptt", "Push-to-talk"],
          ]),
          {
            ...num(
              "pttReleaseMs",
              "Push-to-talk release delay",
              0,
              2000,
              "ms",
              { advanced: true },
            ),
            step: 50,
          },
        ],
      },
      {
        title: "Processing",
        note: "Standard WebRTC processing (license-free). Changes restart your microphone in place, even mid-call. Turn all three off for a studio microphone or an external interface that does its own processing.",
        items: [
          toggle("noiseSuppression", "Noise suppression"),
          toggle("echoCancellation", "Echo cancellation"),
          toggle("autoGainControl", "Automatic gain", { advanced: true }),
        ],
      },
      {
        title: "Playback",
        items: [range("outputVolume", "Master volume", 0, 200, 5, "%")],
      },
      {
        title: "Quality",
        items: [
          seg(
            "voiceQuality",
            "Send quality",
            [
              ["data-saver", "Data saver"],
              ["balanced", "Balanced"],
              ["high", "High"],
            ],
            { advanced: true },
          ),
        ],
      },
      { title: "Diagnostics", items: [special("diagnostics")] },
      {
        title: "Operations",
        items: [toggle("autoJoinComms", "Auto-join assigned comms")],
      },
      {
        title: "Presence",
        items: [
          toggle("autoAfk", "Auto-away when idle", { advanced: true }),
          num("afkMinutes", "Idle timeout", 1, 60, "min", { advanced: true }),
        ],
      },
    ],
  },
  {
    id: "streaming",
    label: "Streaming",
    sections: [
      {
        title: "Screen share",
        note: "Applies when a share starts. Stop and start sharing to change a live share.",
        items: [
          select("screenShareQuality", "Quality", SCREEN_SHARE_LABELS),
          toggle("screenShareAudio", "Share system audio"),
          select(
            "videoCodec",
            "Video codec",
            [
              ["auto", "Auto"],
              ["vp8", "VP8"],
              ["h264", "H.264"],
              ["vp9", "VP9"],
              ["av1", "AV1"],
            ],
            { advanced: true },
          ),
        ],
      },
    ],
  },
  {
    id: "tactical",
    label: "Tactical",
    sections: [
      {
        title: "Board",
        items: [
          toggle("tacticalSnapToGrid", "Snap units to grid"),
          toggle("tacticalMinimap", "Minimap"),
          seg(
            "tacticalDefaultLink",
            "Default link kind",
            [
              ["command", "⌁ Command"],
              ["buddy", "⁐ Buddy"],
            ],
            { advanced: true },
          ),
          seg(
            "tacticalPieHotkey",
            "Pie menu hotkey",
            [
              ["q", "Q"],
              ["x", "X"],
              ["off", "Off"],
            ],
            { advanced: true },
          ),
        ],
      },
    ],
  },
  {
    id: "overlay",
    label: "Game overlay",
    sections: [],
    specials: ["gameOverlay"],
  },
  {
    id: "devices",
    label: "Connected devices",
    sections: [
      { title: "Control Surface Bridge", items: [special("bridgeDevices")] },
    ],
  },
  {
    id: "account",
    label: "Account & security",
    sections: [
      { title: "Sessions and password", items: [special("accountSecurity")] },
    ],
  },
  {
    id: "privacy",
    label: "Privacy",
    sections: [
      {
        title: "Streaming",
        items: [
          toggle("streamerMode", "Streamer mode", {
            hint: "Hide the server address, invite codes, device names and message previews while you stream (Ctrl+Shift+S)",
          }),
        ],
      },
    ],
    specials: ["privacyPill", "resetAll"],
  },
  {
    id: "keybinds",
    label: "Keybinds",
    advanced: true,
    sections: [],
    specials: ["keybindList"],
  },
  { id: "sounds", label: "Sounds", sections: [], specials: ["soundControls"] },
  {
    id: "games",
    label: "Registered Games",
    sections: [],
    specials: ["registeredGames"],
  },
  {
    id: "game",
    label: "Game",
    advanced: true,
    sections: [],
    specials: ["telemetry"],
  },
  {
    id: "about",
    label: "About",
    sections: [],
    specials: ["reportBug", "aboutInfo", "roadmap"],
  },
];

export interface SearchHit {
  categoryId: string;
  label: string;
  /** The control's key or the special's key; none for a category hit. */
  itemKey: string | null;
}

function matches(text: string, words: string[]): boolean {
  const t = text.toLowerCase();
  return words.every(
    (w) =>
      t.includes(w) ||
      (w.endsWith("s") && w.length > 1 && t.includes(w.slice(0, -1))),
  );
}

/** Every item whose text holds every word of the query (a plural word also matches its singular). */
export function searchSettings(
  query: string,
  categories: CategoryDef[] = CATEGORIES,
  specials: typeof SPECIALS = SPECIALS,
): SearchHit[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [];
  const hits: SearchHit[] = [];
  const specialHit = (categoryId: string, key: string) => {
    const s = specials[key];
    if (s && matches(`${s.label} ${s.keywords}`, words))
      hits.push({ categoryId, label: s.label, itemKey: key });
  };
  for (const c of categories) {
    if (matches(c.label, words))
      hits.push({ categoryId: c.id, label: c.label, itemKey: null });
    for (const section of c.sections) {
      for (const item of section.items) {
        if (item.type === "special") {
          specialHit(c.id, item.key);
          continue;
        }
        const options =
          item.kind === "seg"
            ? (item.options ?? []).map((o) => o.label).join(" ")
            : "";
        const text = [
          item.label,
          item.hint ?? "",
          item.keywords ?? "",
          options,
          section.title,
        ].join(" ");
        if (matches(text, words))
          hits.push({ categoryId: c.id, label: item.label, itemKey: item.key });
      }
    }
    for (const key of c.specials ?? []) specialHit(c.id, key);
  }
  return hits;
}

/** The categories listed: with a query, those with a hit; else all but advanced ones unless advanced mode is on. */
export function visibleCategories(
  query: string,
  advanced: boolean,
  categories: CategoryDef[] = CATEGORIES,
  specials: typeof SPECIALS = SPECIALS,
): CategoryDef[] {
  if (query.trim()) {
    const ids = new Set(
      searchSettings(query, categories, specials).map((h) => h.categoryId),
    );
    return categories.filter((c) => ids.has(c.id));
  }
  return categories.filter((c) => advanced || !c.advanced);
}

/** A number field's input as the value to save: finite only, rounded, held in range. */
export function numberInput(
  raw: string,
  min: number,
  max: number,
): number | null {
  if (raw.trim() === "") return null;
  const n = Number(raw);
  if (!Number.isFinite(n)) return null;
  return Math.min(max, Math.max(min, Math.round(n)));
}

export interface LoadReportLike {
  corruptBackup: string | null;
  restoredLastGood: boolean;
  readError: string | null;
}

/** The banner over the settings page when loading the file went wrong; null otherwise. */
export function loadReportBanner(
  r: LoadReportLike | null,
  t: (key: string, values?: Record<string, string>) => string = englishBanner,
): string | null {
  if (!r || (r.corruptBackup === null && r.readError === null)) return null;
  if (r.readError !== null)
    return t(
      r.restoredLastGood
        ? "settings.banner.unreadable.lastGood"
        : "settings.banner.unreadable.defaults",
      { error: r.readError },
    );
  return t(
    r.restoredLastGood
      ? "settings.banner.damaged.lastGood"
      : "settings.banner.damaged.defaults",
    { path: r.corruptBackup ?? "" },
  );
}

export const BANNER_TEXTS: Record<string, string> = {
  "settings.banner.unreadable.lastGood":
    "Your settings file could not be opened ({error}), so your last saved settings are in use for now. The file was left untouched.",
  "settings.banner.unreadable.defaults":
    "Your settings file could not be opened ({error}), so defaults are in use for now. The file was left untouched.",
  "settings.banner.damaged.lastGood":
    "Your previous settings file could not be read, so your last good settings were restored. The damaged file was kept at {path} — nothing was deleted.",
  "settings.banner.damaged.defaults":
    "Your previous settings file could not be read, so defaults are in use. The damaged file was kept at {path} — nothing was deleted.",
};

function englishBanner(key: string, values?: Record<string, string>): string {
  return (BANNER_TEXTS[key] ?? key).replace(
    /\{(\w+)\}/g,
    (_m, name: string) => values?.[name] ?? "",
  );
}
