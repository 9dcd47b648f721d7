/** The voice keys and their default bindings, until the keybind table takes them in. */

export type VoiceAction =
  "toggle-mute" | "toggle-deafen" | "leave-voice" | "push-to-talk";

export interface VoiceKey {
  action: VoiceAction;
  scope: "voice";
  /** Default binding, or null for none. */
  key: string | null;
}

export const VOICE_KEYS: readonly VoiceKey[] = [
  { action: "toggle-mute", scope: "voice", key: "Ctrl+Shift+M" },
  { action: "toggle-deafen", scope: "voice", key: "Ctrl+Shift+D" },
  { action: "leave-voice", scope: "voice", key: null },
  { action: "push-to-talk", scope: "voice", key: "`" },
];

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** "Ctrl+Shift+M" against an event; the key compared without case. */
export function matchesBinding(binding: string, e: KeyLike): boolean {
  const parts = binding.split("+");
  const key = parts.pop() ?? "";
  const mods = new Set(parts.map((p) => p.toLowerCase()));
  if (mods.has("ctrl") !== (e.ctrlKey || (mods.has("ctrl") && e.metaKey)))
    return false;
  if (mods.has("shift") !== e.shiftKey) return false;
  if (mods.has("alt") !== e.altKey) return false;
  return e.key.toLowerCase() === key.toLowerCase();
}

/** The voice action a key press resolves to, with the given bindings. */
export function voiceActionFor(
  e: KeyLike,
  bindings: Readonly<Record<VoiceAction, string | null>>,
): VoiceAction | null {
  for (const { action } of VOICE_KEYS) {
    const b = bindings[action];
    if (b && matchesBinding(b, e)) return action;
  }
  return null;
}

export const defaultVoiceBindings = (): Record<VoiceAction, string | null> =>
  Object.fromEntries(VOICE_KEYS.map((k) => [k.action, k.key])) as Record<
    VoiceAction,
    string | null
  >;
