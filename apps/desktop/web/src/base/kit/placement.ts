export interface Rect {
  top: number;
  left: number;
  bottom: number;
  right: number;
  width: number;
  height: number;
}
export interface Size {
  width: number;
  height: number;
}

export type Side = "above" | "below";

/** Where a popover goes: the preferred side when it fits there or the other side does not. */
export function placePopover(
  trigger: Rect,
  popover: Size,
  viewport: Size,
  gap = 8,
  margin = 8,
  preferred: Side = "above",
): { top: number; left: number; side: Side } {
  const room = {
    above: trigger.top - gap - margin,
    below: viewport.height - trigger.bottom - gap - margin,
  };
  const other: Side = preferred === "above" ? "below" : "above";
  const side =
    room[preferred] >= popover.height || room[other] < popover.height
      ? preferred
      : other;
  const rawTop =
    side === "above"
      ? trigger.top - gap - popover.height
      : trigger.bottom + gap;
  const clamp = (v: number, lo: number, hi: number) =>
    Math.max(lo, Math.min(v, hi));
  return {
    side,
    top: clamp(rawTop, margin, viewport.height - popover.height - margin),
    left: clamp(trigger.left, margin, viewport.width - popover.width - margin),
  };
}

/** A select's menu: below with a 4 px gap when it fits there or there is no more room above; else above. */
export function placeSelectMenu(
  trigger: Rect,
  menuHeight: number,
  viewport: Size,
): { top: number; left: number; width: number; maxHeight: number; side: Side } {
  const below = viewport.height - trigger.bottom - 12;
  const above = trigger.top - 12;
  const side: Side = below >= menuHeight || below >= above ? "below" : "above";
  const maxHeight = Math.max(
    0,
    Math.min(menuHeight, side === "below" ? below : above),
  );
  const width = Math.min(Math.max(trigger.width, 180), viewport.width - 16);
  const left = Math.max(8, Math.min(trigger.left, viewport.width - width - 8));
  const top =
    side === "below" ? trigger.bottom + 4 : trigger.top - 4 - maxHeight;
  return { top, left, width, maxHeight, side };
}
