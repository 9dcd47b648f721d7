/**
 * Framing the plan in the board's canvas: where a fit puts it, and whether a
 * stored view still shows it well enough to keep.
 *
 * A fit never goes below a zoom at which callsigns and waypoint dots stay
 * readable: a plan spread wider than the canvas is shown from its middle at
 * that zoom rather than shrunk to specks. A view stored on a smaller window
 * leaves the plan in a corner of a larger one; such a view is fitted again.
 */
import type { Viewport } from "../screen";

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Screen pixels along each edge that the canvas's own panels take. */
export interface Insets {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

/** Below this, a callsign is a smudge of a few pixels. */
export const FIT_MIN_ZOOM = 0.8;
/** A small plan is not blown up past its natural size. */
export const FIT_MAX_ZOOM = 1;

/** How much of the free area a wholly shown plan must fill to be shown well. */
const WELL_FILLED = 0.6;
/** How much of the free area a partly shown plan must cover. */
const WELL_COVERED = 0.5;

/** The smallest box holding every given box and point; null for none. */
export function planBounds(
  boxes: readonly Box[],
  points: readonly { x: number; y: number }[] = [],
): Box | null {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  const take = (x0: number, y0: number, x1: number, y1: number) => {
    if (![x0, y0, x1, y1].every(Number.isFinite)) return;
    left = Math.min(left, x0);
    top = Math.min(top, y0);
    right = Math.max(right, x1);
    bottom = Math.max(bottom, y1);
  };
  for (const b of boxes) take(b.x, b.y, b.x + b.width, b.y + b.height);
  for (const p of points) take(p.x, p.y, p.x, p.y);
  if (left > right) return null;
  return { x: left, y: top, width: right - left, height: bottom - top };
}

const free = (size: Size, insets: Insets) => ({
  left: insets.left,
  top: insets.top,
  width: Math.max(1, size.width - insets.left - insets.right),
  height: Math.max(1, size.height - insets.top - insets.bottom),
});

/** The view that centres the plan in the canvas's free area, at a readable zoom. */
export function fitViewport(
  plan: Box,
  size: Size,
  insets: Insets,
  zoom: { min: number; max: number } = {
    min: FIT_MIN_ZOOM,
    max: FIT_MAX_ZOOM,
  },
): Viewport {
  const area = free(size, insets);
  const fits = Math.min(
    area.width / Math.max(1, plan.width),
    area.height / Math.max(1, plan.height),
  );
  const z = Math.min(zoom.max, Math.max(zoom.min, fits));
  const cx = plan.x + plan.width / 2;
  const cy = plan.y + plan.height / 2;
  return {
    x: area.left + area.width / 2 - cx * z,
    y: area.top + area.height / 2 - cy * z,
    zoom: z,
  };
}

const overlap = (a0: number, a1: number, b0: number, b1: number) =>
  Math.max(0, Math.min(a1, b1) - Math.max(a0, b0));

/**
 * Whether a view shows the plan well: most of the free area is plan, or the
 * whole plan is in view and fills it (or is as large as a fit would draw it).
 */
export function showsPlan(
  view: Viewport,
  plan: Box,
  size: Size,
  insets: Insets,
  maxZoom = FIT_MAX_ZOOM,
): boolean {
  const area = free(size, insets);
  const s = {
    x: plan.x * view.zoom + view.x,
    y: plan.y * view.zoom + view.y,
    width: plan.width * view.zoom,
    height: plan.height * view.zoom,
  };
  const w = overlap(s.x, s.x + s.width, area.left, area.left + area.width);
  const h = overlap(s.y, s.y + s.height, area.top, area.top + area.height);
  if (w * h >= WELL_COVERED * area.width * area.height) return true;
  const whole = w >= s.width - 1 && h >= s.height - 1;
  if (!whole) return false;
  const fill = Math.max(w / area.width, h / area.height);
  return fill >= WELL_FILLED || view.zoom >= maxZoom - 1e-6;
}
