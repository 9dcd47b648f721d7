/**
 * The radial menu's geometry and rings: where its centre may sit, which
 * slot a pointer direction picks, and the slots of the top ring and of a
 * group's ring.
 */
import type { ApplicableAction, ActionRegistry } from "./registry";
import { type ActionTarget, kindLabel } from "./types";

export const RADIAL_RADIUS = 96;
export const RADIAL_SLOT = 88;
export const RADIAL_EDGE = 24;
export const RADIAL_DEAD_ZONE = 26;
/** How far the centre keeps from each window edge. */
export const RADIAL_MARGIN = RADIAL_RADIUS + RADIAL_SLOT / 2 + RADIAL_EDGE;

export interface Size {
  width: number;
  height: number;
}

/** The menu's centre: the pointer, moved inside the window's margin when needed. */
export function radialCentre(
  pointer: { x: number; y: number },
  window: Size,
): { x: number; y: number; moved: boolean } {
  const clampTo = (v: number, room: number) =>
    room < 2 * RADIAL_MARGIN
      ? room / 2
      : Math.max(RADIAL_MARGIN, Math.min(v, room - RADIAL_MARGIN));
  const x = clampTo(pointer.x, window.width);
  const y = clampTo(pointer.y, window.height);
  return { x, y, moved: x !== pointer.x || y !== pointer.y };
}

/** Slot k of n: clockwise from straight up, on the ring around the centre. */
export function slotOffset(k: number, n: number): { x: number; y: number } {
  const a = (2 * Math.PI * k) / n;
  return { x: RADIAL_RADIUS * Math.sin(a), y: -RADIAL_RADIUS * Math.cos(a) };
}

/** The slot whose sector holds the direction of (dx, dy) from the centre; null in the dead zone. */
export function sectorAt(dx: number, dy: number, n: number): number | null {
  if (n <= 0 || Math.hypot(dx, dy) < RADIAL_DEAD_ZONE) return null;
  let angle = Math.atan2(dx, -dy);
  if (angle < 0) angle += 2 * Math.PI;
  return Math.round(angle / ((2 * Math.PI) / n)) % n;
}

export type RadialSlot =
  | { kind: "gap" }
  | { kind: "action"; item: ApplicableAction }
  | { kind: "group"; name: string; count: number }
  | { kind: "below"; count: number }
  | { kind: "object"; target: ActionTarget; label: string };

/** The groups of a kind, in the order they first occur in the resolved registry. */
function groupsOf(registry: ActionRegistry, kind: string): string[] {
  const names: string[] = [];
  for (const a of registry.actions())
    if (a.objectKinds.includes(kind) && !names.includes(a.group))
      names.push(a.group);
  return names;
}

/**
 * The top ring: per group of the first target's kind a gap, the one action,
 * or the group with its count; then "Below…" (a gap with nothing below).
 */
export function topRing(
  registry: ActionRegistry,
  kind: string,
  applicable: readonly ApplicableAction[],
  belowCount: number,
): RadialSlot[] {
  const slots: RadialSlot[] = groupsOf(registry, kind).map(
    (name): RadialSlot => {
      const inGroup = registry
        .actions()
        .filter((a) => a.group === name && a.objectKinds.includes(kind));
      const usable = applicable.filter((a) => a.action.group === name);
      if (usable.length === 0) return { kind: "gap" };
      if (inGroup.length === 1) return { kind: "action", item: usable[0]! };
      return { kind: "group", name, count: usable.length };
    },
  );
  slots.push(
    belowCount > 0 ? { kind: "below", count: belowCount } : { kind: "gap" },
  );
  return slots;
}

/** A group's ring: each action of the group on the kind, a gap where it does not apply. */
export function groupRing(
  registry: ActionRegistry,
  kind: string,
  group: string,
  applicable: readonly ApplicableAction[],
): RadialSlot[] {
  return registry
    .actions()
    .filter((a) => a.group === group && a.objectKinds.includes(kind))
    .map((a): RadialSlot => {
      const item = applicable.find((i) => i.action.id === a.id);
      return item ? { kind: "action", item } : { kind: "gap" };
    });
}

export const belowRing = (below: readonly ActionTarget[]): RadialSlot[] =>
  below.map((target) => ({
    kind: "object",
    target,
    label: kindLabel(target.kind),
  }));

/** Whether the arrow keys stop on the slot: not gaps, disabled actions or an empty "Below…". */
export const usableSlot = (slot: RadialSlot) =>
  slot.kind === "action"
    ? slot.item.enabled
    : slot.kind === "below"
      ? slot.count > 0
      : slot.kind !== "gap";

/** The next (+1) or previous (−1) usable slot from `from` (null: none highlighted), wrapping. */
export function stepSlot(
  slots: readonly RadialSlot[],
  from: number | null,
  direction: 1 | -1,
): number | null {
  const n = slots.length;
  if (n === 0) return null;
  let at = from === null ? (direction > 0 ? -1 : n) : from;
  for (let i = 0; i < n; i++) {
    at = (((at + direction) % n) + n) % n;
    if (usableSlot(slots[at]!)) return at;
  }
  return null;
}
