/**
 * How the four surfaces (keyboard, context menu, radial menu, palette) use
 * the registry: which ask before a destructive action, how a key press
 * finds its action, and the palette's entries with their run-twice step.
 */
import {
  normaliseHotkey,
  type ApplicableAction,
  type ActionRegistry,
} from "./registry";
import {
  type ActionContext,
  type ActionTarget,
  kindLabel,
  type TacticalAction,
} from "./types";

export type Surface = "keyboard" | "context" | "radial" | "palette";

/** Whether running the action from this surface takes a second press. */
export function needsConfirmation(
  action: TacticalAction,
  surface: Surface,
): boolean {
  if (!action.destructive) return false;
  switch (surface) {
    case "keyboard":
      return false;
    case "radial":
      return true;
    default:
      return action.confirmation === "always";
  }
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** The press in the registry's hotkey spelling. */
export function pressedHotkey(e: KeyPress): string {
  const parts = [
    e.ctrlKey && "ctrl",
    e.metaKey && "meta",
    e.altKey && "alt",
    e.shiftKey && "shift",
  ].filter((p): p is string => !!p);
  return normaliseHotkey([...parts, e.key === "+" ? "plus" : e.key].join("+"));
}

export const DEFAULT_PIE_HOTKEY = "q";

/** Whether the press opens the radial menu: its bare key, with something selected. */
export function opensRadial(
  e: KeyPress,
  setting: string | undefined,
  hasSelection: boolean,
): boolean {
  const key = (setting ?? DEFAULT_PIE_HOTKEY).toLowerCase();
  if (key === "off" || !hasSelection) return false;
  if (e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return false;
  return e.key.toLowerCase() === key;
}

/**
 * The action a press runs: looked up among the default hotkeys of what
 * applies to the selection, then to the board. Null when none matches.
 */
export function keyboardAction(
  e: KeyPress,
  lists: readonly (readonly ApplicableAction[])[],
): ApplicableAction | null {
  const pressed = pressedHotkey(e);
  for (const list of lists) {
    const hit = list.find(
      (a) =>
        a.action.defaultHotkey &&
        normaliseHotkey(a.action.defaultHotkey) === pressed,
    );
    if (hit) return hit;
  }
  return null;
}

// ---- context menu ------------------------------------------------------------

export interface MenuGroup {
  name: string;
  items: ApplicableAction[];
}

/** The menu's header: the first target's kind and, for several, how many. */
export function menuHeader(targets: readonly ActionTarget[]): string {
  const head = targets[0] ? kindLabel(targets[0].kind) : "";
  return targets.length > 1 ? `${head} · ${targets.length} selected` : head;
}

/** Runs of actions with the same group name, in action order. */
export function menuGroups(items: readonly ApplicableAction[]): MenuGroup[] {
  const groups: MenuGroup[] = [];
  for (const item of items) {
    const last = groups.at(-1);
    if (last && last.name === item.action.group) last.items.push(item);
    else groups.push({ name: item.action.group, items: [item] });
  }
  return groups;
}

/** The context menu's place: inside the window with an 8-pixel margin. */
export function menuPosition(
  pointer: { x: number; y: number },
  size: { width: number; height: number },
  window: { width: number; height: number },
  margin = 8,
): { x: number; y: number } {
  const clampTo = (v: number, extent: number, room: number) =>
    Math.max(margin, Math.min(v, room - extent - margin));
  return {
    x: clampTo(pointer.x, size.width, window.width),
    y: clampTo(pointer.y, size.height, window.height),
  };
}

// ---- palette -----------------------------------------------------------------

export const PALETTE_CONFIRM_MS = 6000;

/** Every target as kind:id@revision, sorted; any change to a target changes it. */
export function targetFingerprint(
  ctx: Pick<ActionContext, "snapshot" | "targets" | "workingStrokes">,
): string {
  const s = ctx.snapshot;
  const revisionOf = (t: ActionTarget): number => {
    const find = (
      list: readonly { id: string; revision?: unknown }[],
      id: string | undefined,
    ) => {
      const r = list.find((e) => e.id === id)?.revision;
      return typeof r === "number" ? r : -1;
    };
    switch (t.kind) {
      case "unit":
        return find(s.units, t.id);
      case "route":
        return find(s.routes, t.id);
      case "waypoint":
        return find(s.routes, t.routeId);
      case "zone":
        return find(s.zones, t.id);
      case "stroke":
        return find(s.strokes, t.id);
      case "objective":
        return find(s.objectives, t.id);
      case "connection":
        return find(s.connections, t.id);
      default:
        return 0;
    }
  };
  return ctx.targets
    .map((t) => `${t.kind}:${t.id}@${revisionOf(t)}`)
    .sort()
    .join("|");
}

export type PaletteScope = "selection" | "canvas";

export interface PaletteContextEntry {
  scope: PaletteScope;
  ctx: ActionContext;
}

export interface TacticalPaletteItem {
  id: string;
  actionId: string;
  scope: PaletteScope;
  label: string;
  hint: string;
  enabled: boolean;
  run(): Promise<void>;
}

/** How the palette words its entries; English unless the pages pass their catalogue. */
export interface PaletteTexts {
  action(action: TacticalAction): string;
  kind(kind: string): string;
  none: string;
  confirm(label: string): string;
  twice: string;
  unavailable(reason: string): string;
  notApplicable: string;
}

export const ENGLISH_PALETTE_TEXTS: PaletteTexts = {
  action: (a) => a.label,
  kind: kindLabel,
  none: "Tactical",
  confirm: (label) => `Confirm: ${label}?`,
  twice: "run twice to confirm",
  unavailable: (reason) => `unavailable — ${reason}`,
  notApplicable: "not applicable",
};

interface Pending {
  actionId: string;
  fingerprint: string;
  at: number;
}

/**
 * The palette's tactical entries. It keeps the one pending confirmation of
 * a run-twice action; a second run within the window on unchanged targets
 * runs it.
 */
export class TacticalPalette {
  private pending: Pending | null = null;

  constructor(
    private readonly registry: ActionRegistry,
    private readonly now: () => number = Date.now,
  ) {}

  items(
    contexts: readonly PaletteContextEntry[],
    texts: PaletteTexts = ENGLISH_PALETTE_TEXTS,
  ): TacticalPaletteItem[] {
    const out: TacticalPaletteItem[] = [];
    for (const { scope, ctx } of contexts)
      for (const item of this.registry.applicable(ctx)) {
        const { action } = item;
        const head = ctx.targets[0]
          ? texts.kind(ctx.targets[0].kind)
          : texts.none;
        const confirming = this.isPending(action.id, ctx);
        const label = confirming
          ? texts.confirm(texts.action(action))
          : texts.action(action);
        const twice = action.destructive && action.confirmation === "always";
        const hint = item.enabled
          ? [action.defaultHotkey ?? "", twice ? texts.twice : ""]
              .filter(Boolean)
              .join(" · ")
          : texts.unavailable(item.disabledReason || texts.notApplicable);
        out.push({
          id: `tactical:${action.id}@${scope}`,
          actionId: action.id,
          scope,
          label: `${head}: ${label}`,
          hint,
          enabled: item.enabled,
          run: () => this.run(action.id, ctx),
        });
      }
    return out;
  }

  private isPending(actionId: string, ctx: ActionContext): boolean {
    const p = this.pending;
    return (
      !!p &&
      p.actionId === actionId &&
      p.fingerprint === targetFingerprint(ctx) &&
      this.now() - p.at <= PALETTE_CONFIRM_MS
    );
  }

  /** Runs the action when it is still enabled for the context; a run-twice action first waits for its second run. */
  async run(actionId: string, ctx: ActionContext): Promise<void> {
    const item = this.registry
      .applicable(ctx)
      .find((a) => a.action.id === actionId);
    if (!item?.enabled) return;
    if (
      needsConfirmation(item.action, "palette") &&
      !this.isPending(actionId, ctx)
    ) {
      this.pending = {
        actionId,
        fingerprint: targetFingerprint(ctx),
        at: this.now(),
      };
      return;
    }
    this.pending = null;
    await item.action.execute(ctx);
  }
}
