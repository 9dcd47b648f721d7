import { createContext, useContext, useEffect, useRef } from "react";
import { useExternal } from "../kit/store";
import { MODIFIER_KEYS } from "../../base/keybinds/chord";
import { type Keybinds, isTypingTarget } from "../../base/keybinds/keybinds";

export const KeybindsContext = createContext<Keybinds | null>(null);

/** The keybind table of the page, re-rendering the view on every change. */
export function useKeybinds(): Keybinds | null {
  const kb = useContext(KeybindsContext);
  useExternal(
    (l) => (kb ? kb.subscribe(l) : () => {}),
    () => (kb ? kb.current() : null),
  );
  return kb;
}

export type KeyHandlers = Partial<Record<string, (e: KeyboardEvent) => void>>;

/**
 * Runs the handler of the action a key press resolves to, for the given
 * scopes. A feature's view calls it with its own handlers, e.g.
 * `useKeybindHandlers({ "toggle-mute": toggle }, ["voice"])`. Plain keys
 * typed into a field, a menu or a dialog are left alone.
 */
export function useKeybindHandlers(
  handlers: KeyHandlers,
  scopes: readonly string[],
  options: { capture?: boolean; target?: EventTarget } = {},
): void {
  const kb = useContext(KeybindsContext);
  const current = useRef(handlers);
  current.current = handlers;
  const scopeKey = scopes.join(" ");
  const capture = options.capture ?? false;
  const target = options.target;
  useEffect(() => {
    const on: EventTarget | undefined = target ?? globalThis.window;
    if (!kb || !on) return;
    const active = scopeKey.split(" ").filter(Boolean);
    const listener = (ev: Event) => {
      const e = ev as KeyboardEvent;
      if (e.defaultPrevented || MODIFIER_KEYS.has(e.key)) return;
      if (!(e.ctrlKey || e.metaKey || e.altKey) && isTypingTarget(e.target))
        return;
      const action = kb.resolve(e, active);
      const handler = action ? current.current[action.id] : undefined;
      if (!handler) return;
      e.preventDefault();
      if (capture) e.stopPropagation();
      handler(e);
    };
    on.addEventListener("keydown", listener, capture);
    return () => on.removeEventListener("keydown", listener, capture);
  }, [kb, scopeKey, capture, target]);
}
