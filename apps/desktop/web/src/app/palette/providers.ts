import {
  type PaletteAction,
  type Translate,
  registerProvider,
  wordOf,
} from "../../base/palette/registry";
import {
  type SearchCandidate,
  registerSearchSource,
} from "../../base/palette/search";
import type { Section } from "../../base/root/sections";
import { sectionLabelKey } from "../../base/root/sections";
import { CATEGORIES, searchSettings } from "../../base/settings/page";
import type { Settings } from "../../base/settings/record";

export interface PaletteChannel {
  id: string;
  name: string;
  kind?: string;
  topic?: string;
  category?: string;
  inVoice?: number;
}
export interface PalettePerson {
  id: string;
  username: string;
  displayName: string;
  presence: string;
}

/** What the root's providers read and do; read at each call, so always current. */
export interface RootPaletteDeps {
  sections(): Section[];
  navigate(section: Section): void;
  openSettings(categoryId: string): void;
  channels(): PaletteChannel[];
  people(): PalettePerson[];
  openChannel(id: string): void;
  settings(): Settings;
  saveSettings(patch: Partial<Settings>): void | Promise<void>;
}

const FOCUS_MODES = [
  "normal",
  "inOperation",
  "commander",
  "streamer",
  "focus",
  "dnd",
  "emergencies",
] as const;

/**
 * Registers the root's providers ("nav", "channel", "mode") and search
 * sources (people, channels, settings); returns the function that removes
 * them. Features add their own with `registerProvider`/`registerSearchSource`.
 */
export function registerRootPalette(d: RootPaletteDeps): () => void {
  const offs = [
    registerProvider({
      key: "nav",
      provide: ({ t }) => [
        ...d.sections().map((section): PaletteAction => ({
          id: `nav:${section}`,
          group: "navigate",
          label: t("actions.goTo", { name: t(sectionLabelKey(section)) }),
          keywords: ["go", "open", "section", section],
          run: () => d.navigate(section),
        })),
        ...CATEGORIES.map((c): PaletteAction => ({
          id: `nav:settings-${c.id}`,
          group: "settings",
          label: t("actions.settingsCategory", { name: c.label }),
          run: () => d.openSettings(c.id),
        })),
      ],
    }),
    registerProvider({
      key: "channel",
      provide: ({ t, online }) =>
        online
          ? d.channels().map((c) => ({
              id: `channel:${c.id}`,
              group: "channel",
              label: `# ${c.name}`,
              hint:
                [
                  c.category ?? "",
                  c.inVoice ? t("actions.inVoice", { count: c.inVoice }) : "",
                ]
                  .filter(Boolean)
                  .join(" · ") || undefined,
              keywords: [
                "channel",
                "room",
                c.kind ?? "",
                c.topic ?? "",
                c.category ?? "",
              ].filter(Boolean),
              run: () => d.openChannel(c.id),
            }))
          : [],
    }),
    registerProvider({
      key: "mode",
      provide: ({ t }) => {
        const s = d.settings();
        return [
          {
            id: "mode:streamer",
            group: "mode",
            label: t(
              s.streamerMode ? "actions.streamerOff" : "actions.streamerOn",
            ),
            hint: "Ctrl+Shift+S",
            run: () => d.saveSettings({ streamerMode: !s.streamerMode }),
          },
          {
            id: "mode:performance",
            group: "mode",
            label: t(
              s.performanceMode
                ? "actions.performanceOff"
                : "actions.performanceOn",
            ),
            run: () => d.saveSettings({ performanceMode: !s.performanceMode }),
          },
          ...FOCUS_MODES.filter((m) => m !== s.focusMode).map(
            (m): PaletteAction => ({
              id: `mode:focus-${m}`,
              group: "mode",
              label: t("actions.focusMode", { mode: t(`settings.focus.${m}`) }),
              run: () => d.saveSettings({ focusMode: m }),
            }),
          ),
        ];
      },
    }),
    registerSearchSource("person", (t) =>
      d.people().map((p): SearchCandidate => ({
        id: `person:${p.id}`,
        kind: "person",
        title: p.displayName || p.username,
        subtitle:
          p.displayName && p.displayName !== p.username
            ? `@${p.username} · ${wordOf(t, "presence", p.presence)}`
            : wordOf(t, "presence", p.presence),
        freshness: t("search.freshness.live"),
        action: { kind: "none" },
        texts: [p.displayName, p.username],
      })),
    ),
    registerSearchSource("channel", (t) =>
      d.channels().map((c): SearchCandidate => ({
        id: `channel:${c.id}`,
        kind: "channel",
        title: `# ${c.name}`,
        subtitle: c.topic || t(`search.channelKind.${c.kind ?? "text"}`),
        freshness: "",
        action: { kind: "openChannel", channelId: c.id },
        texts: [c.name, c.topic ?? ""],
      })),
    ),
    registerSearchSource("setting", (t: Translate, query: string) =>
      searchSettings(query).map((hit, i): SearchCandidate => ({
        id: `setting:${hit.categoryId}:${i}`,
        kind: "setting",
        title: hit.label,
        subtitle: t("search.settingIn", {
          category:
            CATEGORIES.find((c) => c.id === hit.categoryId)?.label ??
            hit.categoryId,
        }),
        freshness: t("search.freshness.device"),
        action: { kind: "openSettings", categoryId: hit.categoryId },
        texts: [],
        fixedScore: 30,
      })),
    ),
  ];
  return () => offs.forEach((off) => off());
}
