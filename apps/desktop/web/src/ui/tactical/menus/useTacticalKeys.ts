/**
 * The board's keys. Zone keys (the "tactical" keybind scope) edit the
 * selected zone through the edit buffer while nothing else holds the
 * keyboard; action hotkeys run the action for the selection, then the
 * board, at once; the radial hotkey opens the radial menu.
 */
import { useEffect, useRef } from "react";
import { isTypingTarget } from "../../../base/keybinds/keybinds";
import type { ActionRegistry } from "../../../base/tactical/actions/registry";
import {
  keyboardAction,
  opensRadial,
} from "../../../base/tactical/actions/surfaces";
import type {
  ActionContext,
  ActionResult,
  TacticalAction,
} from "../../../base/tactical/actions/types";
import type { TacticalZone } from "../../../base/tactical/model";
import type { ZoneEditBuffer } from "../../../base/tactical/zones/buffer";
import {
  ZONE_KEY_ACTIONS,
  zoneKeyEdit,
} from "../../../base/tactical/zones/names";
import { type KeyHandlers, useKeybindHandlers } from "../../keybinds/context";

export interface ZoneKeysOptions {
  /** The selected zone as stored, or null. */
  zone: TacticalZone | null;
  editable: boolean;
  /** A dialog, menu, template or shortcut panel is open. */
  blocked: boolean;
  buffer: ZoneEditBuffer;
  onDeselect(): void;
  /** Delete on the selected zone. */
  onRemove?(): void;
}

export function useZoneKeys({
  zone,
  editable,
  blocked,
  buffer,
  onDeselect,
  onRemove,
}: ZoneKeysOptions): void {
  const handlers: KeyHandlers = {};
  if (zone && editable && !blocked) {
    if (onRemove) handlers["tactical-delete"] = () => onRemove();
    for (const id of ZONE_KEY_ACTIONS)
      handlers[id] = () => {
        const outcome = zoneKeyEdit(id, buffer.current(zone));
        if (outcome?.kind === "deselect") onDeselect();
        else if (outcome) buffer.step(outcome.zone, zone);
      };
  }
  useKeybindHandlers(handlers, ["tactical"], { capture: true });
}

export interface ActionKeysOptions {
  registry: ActionRegistry;
  /** The selection's context (the selected route, else units), or null. */
  selection: ActionContext | null;
  /** The board's context; null while no board is shown. */
  canvas: ActionContext | null;
  /** The radial hotkey setting ("off" switches it off). */
  pieHotkey?: string;
  /** Nothing else holds the keyboard. */
  enabled: boolean;
  openRadial(ctx: ActionContext): void;
  onResult?(action: TacticalAction, result: ActionResult): void;
}

export function useTacticalActionKeys(options: ActionKeysOptions): void {
  const latest = useRef(options);
  latest.current = options;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const o = latest.current;
      if (!o.enabled || e.defaultPrevented || isTypingTarget(e.target)) return;
      if (!o.canvas) return;
      if (opensRadial(e, o.pieHotkey, o.selection !== null)) {
        e.preventDefault();
        o.openRadial(o.selection!);
        return;
      }
      const contexts = [o.selection, o.canvas].filter(
        (c): c is ActionContext => c !== null,
      );
      const lists = contexts.map((c) => o.registry.applicable(c));
      const hit = keyboardAction(e, lists);
      if (!hit) return;
      e.preventDefault();
      if (!hit.enabled) return;
      const ctx = contexts[lists.findIndex((l) => l.includes(hit))]!;
      void Promise.resolve(hit.action.execute(ctx)).then((result) =>
        o.onResult?.(hit.action, result),
      );
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
