import type { KeyValueStore } from "../env";
import {
  type KeyChord,
  type KeyLike,
  chordFromValue,
  chordOfEvent,
  chordText,
  sameChord,
} from "./chord";
import {
  type KeybindAction,
  guardAllows,
  keybindAction,
  keybindActions,
} from "./table";
import { Signal } from "../store";

export const KEYBINDS_KEY = "corvalen.keybinds.v1";

/** Action id → chord, or null for "explicitly unbound". */
export type Overrides = Record<string, KeyChord | null>;

/**
 * Keeps only overrides that can apply: known, non-fixed ids; chords that parse,
 * pass the guard rule and differ from the default.
 */
export function cleanOverrides(value: unknown): Overrides {
  const out: Overrides = {};
  if (typeof value !== "object" || value === null || Array.isArray(value))
    return out;
  for (const [id, raw] of Object.entries(value as Record<string, unknown>)) {
    const action = keybindAction(id);
    if (!action || action.fixed) continue;
    if (raw === null) {
      out[id] = null;
      continue;
    }
    const c = chordFromValue(raw);
    if (!c || !guardAllows(action, c)) continue;
    if (action.defaultChord && sameChord(c, action.defaultChord)) continue;
    out[id] = c;
  }
  return out;
}

/** The export text: version 1 and each override as chord text (null for unbound). */
export function exportKeybinds(overrides: Overrides): string {
  const keybinds: Record<string, string | null> = {};
  for (const [id, c] of Object.entries(overrides))
    keybinds[id] = c ? chordText(c) : null;
  return JSON.stringify({ version: 1, keybinds }, null, 2);
}

/** Reads an export (or a bare map); null when the text is not JSON. */
export function importKeybinds(text: string): Overrides | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value === "object" && value !== null && "keybinds" in value)
    value = (value as { keybinds: unknown }).keybinds;
  return cleanOverrides(value);
}

function bindingIn(a: KeybindAction, overrides: Overrides): KeyChord | null {
  if (a.fixed) return a.defaultChord;
  if (a.id in overrides) return overrides[a.id];
  return a.defaultChord;
}

/** The other actions that the chord would also trigger where the action's scope is active. */
export function keybindConflicts(
  id: string,
  c: KeyChord,
  overrides: Overrides,
): KeybindAction[] {
  const self = keybindAction(id);
  if (!self) return [];
  return keybindActions().filter((a) => {
    if (a.id === id) return false;
    if (
      a.scope !== self.scope &&
      a.scope !== "global" &&
      self.scope !== "global"
    )
      return false;
    const b = bindingIn(a, overrides);
    return (
      (b !== null && sameChord(b, c)) ||
      (a.aliases ?? []).some((x) => sameChord(x, c))
    );
  });
}

/** The keybind table with the user's overrides, saved on the device. */
export class Keybinds {
  private overrides: Overrides;
  private readonly changes = new Signal();

  constructor(private readonly storage: KeyValueStore) {
    let raw: unknown;
    try {
      raw = JSON.parse(storage.get(KEYBINDS_KEY) ?? "null");
    } catch {
      raw = null;
    }
    this.overrides = cleanOverrides(raw);
  }

  current(): Overrides {
    return this.overrides;
  }

  binding(id: string): KeyChord | null {
    const a = keybindAction(id);
    return a ? bindingIn(a, this.overrides) : null;
  }

  isOverridden(id: string): boolean {
    return id in this.overrides;
  }

  /** Binds an action (null unbinds); unknown, fixed and guard-refused binds are ignored. */
  set(id: string, c: KeyChord | null): boolean {
    const a = keybindAction(id);
    if (!a || a.fixed) return false;
    if (c && !guardAllows(a, c)) return false;
    const next = { ...this.overrides };
    if (c && a.defaultChord && sameChord(c, a.defaultChord)) delete next[id];
    else if (c === null && a.defaultChord === null) delete next[id];
    else next[id] = c;
    this.commit(next);
    return true;
  }

  reset(id?: string): void {
    if (id === undefined) return this.commit({});
    const next = { ...this.overrides };
    delete next[id];
    this.commit(next);
  }

  replace(overrides: Overrides): void {
    this.commit(cleanOverrides(overrides));
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  /** The action a key press triggers: the given scopes in order, then "global". */
  resolve(e: KeyLike, scopes: readonly string[]): KeybindAction | null {
    const pressed = chordOfEvent(e);
    const order = [...scopes.filter((s) => s !== "global"), "global"];
    for (const scope of order) {
      for (const a of keybindActions()) {
        if (a.scope !== scope) continue;
        const b = this.binding(a.id);
        if (
          (b && sameChord(b, pressed)) ||
          (a.aliases ?? []).some((x) => sameChord(x, pressed))
        )
          return a;
      }
    }
    return null;
  }

  private commit(next: Overrides): void {
    this.overrides = next;
    try {
      if (Object.keys(next).length === 0) this.storage.remove(KEYBINDS_KEY);
      else this.storage.set(KEYBINDS_KEY, JSON.stringify(next));
    } catch {
      /* a full or refused store keeps the binds for this session only */
    }
    this.changes.emit();
  }
}

/** Whether a key press happens where typing goes, so plain keys must not be taken. */
export function isTypingTarget(target: EventTarget | null): boolean {
  const el = target as (Element & { isContentEditable?: boolean }) | null;
  if (!el || typeof el.closest !== "function") return false;
  const tag = el.tagName;
  if (
    tag === "INPUT" ||
    tag === "TEXTAREA" ||
    tag === "SELECT" ||
    el.isContentEditable
  )
    return true;
  return (
    el.closest(
      '[role="menu"],[role="menuitem"],[role="listbox"],[role="dialog"],[role="alertdialog"],[role="combobox"],[contenteditable="true"],[contenteditable=""]',
    ) !== null
  );
}
