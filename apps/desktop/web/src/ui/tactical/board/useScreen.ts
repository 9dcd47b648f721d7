/**
 * The board screen's views read its controller by slice: a view redraws when
 * the part it reads changes, not on every command.
 */
import { useSyncExternalStore } from "react";
import type {
  BoardScreenCapabilities,
  BoardScreenController,
  BoardScreenState,
} from "../../../base/tactical/screen/controller";

export function useScreen<T>(
  screen: BoardScreenController,
  slice: (state: BoardScreenState) => T,
): T {
  return useSyncExternalStore(screen.subscribe, () => slice(screen.getState()));
}

/** What the screen may do now; the same object while the state stands. */
export function useCapabilities(
  screen: BoardScreenController,
): BoardScreenCapabilities {
  return useSyncExternalStore(screen.subscribe, screen.capabilities);
}
