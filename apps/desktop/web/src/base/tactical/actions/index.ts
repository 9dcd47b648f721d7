/** The tactical action registry: one per page, filled with the built-ins on first use. */
import { registerBuiltinActions } from "./builtin";
import { ActionRegistry } from "./registry";

let shared: ActionRegistry | null = null;

export function tacticalActions(): ActionRegistry {
  if (!shared) {
    shared = new ActionRegistry();
    registerBuiltinActions(shared);
  }
  return shared;
}
