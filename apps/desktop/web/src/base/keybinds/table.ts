import { type KeyChord, parseChord } from "./chord";

export const KEYBIND_SCOPES = [
  "global",
  "chat",
  "voice",
  "tactical",
  "commander",
  "overlay",
] as const;
export type KeybindScope = (typeof KEYBIND_SCOPES)[number];

export interface KeybindAction {
  id: string;
  scope: KeybindScope;
  /** The default chord; null when unbound until the user binds it. */
  defaultChord: KeyChord | null;
  /** Cannot be rebound. */
  fixed?: boolean;
  /** Needs Ctrl/Cmd or Alt in any chord, so a stray key never fires it. */
  guarded?: boolean;
  /** Further chords that trigger the action too. */
  aliases?: KeyChord[];
}

const def = (
  id: string,
  scope: KeybindScope,
  chordText: string | null,
  flags: { fixed?: boolean; guarded?: boolean; aliases?: string[] } = {},
): KeybindAction => ({
  id,
  scope,
  defaultChord: chordText === null ? null : parseChord(chordText),
  fixed: flags.fixed,
  guarded: flags.guarded,
  aliases: flags.aliases?.map((a) => parseChord(a)!),
});

const table: KeybindAction[] = [
  def("command-palette", "global", "Ctrl+K"),
  def("close-overlay", "global", "Escape", { fixed: true }),
  def("focus-search", "global", "Ctrl+F"),
  def("next-channel", "global", "Ctrl+J"),
  def("prev-channel", "global", "Ctrl+Shift+K"),
  def("tactical", "global", "Ctrl+Shift+T"),
  def("streamer-mode", "global", "Ctrl+Shift+S"),
  def("nav-back", "global", "Alt+ArrowLeft"),
  def("nav-forward", "global", "Alt+ArrowRight"),
  def("notifications", "global", "Ctrl+Shift+N"),
  def("toggle-mute", "voice", "Ctrl+Shift+M"),
  def("toggle-deafen", "voice", "Ctrl+Shift+D"),
  def("leave-voice", "voice", null, { guarded: true }),
  def("push-to-talk", "voice", "`"),
  def("tactical-undo", "tactical", "Ctrl+Z", { fixed: true }),
  def("tactical-redo", "tactical", "Ctrl+Shift+Z", { fixed: true }),
  def("tactical-delete", "tactical", "Delete", { fixed: true, guarded: true }),
  def("tactical-help", "tactical", "?", { fixed: true }),
  def("tactical-zone-shape-next", "tactical", "ArrowRight", {
    aliases: ["ArrowDown"],
  }),
  def("tactical-zone-shape-prev", "tactical", "ArrowLeft", {
    aliases: ["ArrowUp"],
  }),
  def("tactical-zone-nudge-left", "tactical", "Shift+ArrowLeft"),
  def("tactical-zone-nudge-right", "tactical", "Shift+ArrowRight"),
  def("tactical-zone-nudge-up", "tactical", "Shift+ArrowUp"),
  def("tactical-zone-nudge-down", "tactical", "Shift+ArrowDown"),
  def("tactical-zone-grow", "tactical", "Ctrl+ArrowUp"),
  def("tactical-zone-shrink", "tactical", "Ctrl+ArrowDown"),
  def("tactical-zone-deselect", "tactical", "Escape", { fixed: true }),
];

/** The table of bindable actions, in display order. */
export const keybindActions = (): readonly KeybindAction[] => table;

export const keybindAction = (id: string): KeybindAction | undefined =>
  table.find((a) => a.id === id);

/**
 * Adds a feature's own actions to the table (an id already there is left as
 * it is). Call it at module load, before the first key press is resolved;
 * give each action its "keybinds.action." + id text in the catalogues.
 */
export function registerKeybindActions(actions: KeybindAction[]): void {
  for (const a of actions) if (!keybindAction(a.id)) table.push(a);
}

/** The guard rule: a guarded action needs Ctrl/Cmd or Alt. */
export const guardAllows = (a: KeybindAction, c: KeyChord): boolean =>
  !a.guarded || c.mod || c.alt;
