/**
 * What lies under the pointer on the board, nearest kinds first, and which
 * of it a menu acts on: the object pressed, or the whole unit selection
 * when the pressed unit is part of it.
 */
import type { TacticalSnapshot, WorkingStroke } from "../model";
import {
  containsPoint,
  distanceToSegment,
  type Point,
} from "../zones/geometry";
import type { ActionTarget } from "./types";

export const WAYPOINT_RADIUS = 10;
export const ROUTE_RADIUS = 8;
export const LINK_RADIUS = 8;
export const STROKE_RADIUS = 6;
export const UNIT_BOX = { width: 120, height: 40 } as const;

const pairs = (flat: readonly unknown[]): Point[] => {
  const out: Point[] = [];
  for (let i = 0; i + 1 < flat.length; i += 2)
    out.push({ x: Number(flat[i]), y: Number(flat[i + 1]) });
  return out;
};

/** Whether a polyline passes within r of the point. */
function nearLine(points: readonly Point[], p: Point, r: number): boolean {
  if (points.length === 1)
    return Math.hypot(points[0]!.x - p.x, points[0]!.y - p.y) <= r;
  for (let i = 0; i + 1 < points.length; i++)
    if (distanceToSegment(p.x, p.y, points[i]!, points[i + 1]!) <= r)
      return true;
  return false;
}

export interface HitOptions {
  workingStrokes?: readonly WorkingStroke[];
  replaying?: boolean;
}

/** Every object under the point, in hit order, ending with the board itself. */
export function objectsAt(
  snapshot: TacticalSnapshot,
  p: Point,
  options: HitOptions = {},
): ActionTarget[] {
  const out: ActionTarget[] = [];
  for (const route of snapshot.routes)
    for (const w of route.waypoints)
      if (Math.hypot(Number(w.x) - p.x, Number(w.y) - p.y) <= WAYPOINT_RADIUS)
        out.push({ kind: "waypoint", id: String(w.id), routeId: route.id });
  for (const route of snapshot.routes) {
    const line = route.waypoints.map((w) => ({
      x: Number(w.x),
      y: Number(w.y),
    }));
    if (line.length > 0 && nearLine(line, p, ROUTE_RADIUS))
      out.push({ kind: "route", id: route.id });
  }
  const boxOf = (id: string) => snapshot.units.find((u) => u.id === id);
  for (const u of snapshot.units)
    if (
      p.x >= u.x &&
      p.x <= u.x + UNIT_BOX.width &&
      p.y >= u.y &&
      p.y <= u.y + UNIT_BOX.height
    )
      out.push({ kind: "unit", id: u.id });
  const middle = (u: { x: number; y: number }) => ({
    x: u.x + UNIT_BOX.width / 2,
    y: u.y + UNIT_BOX.height / 2,
  });
  for (const link of snapshot.connections) {
    const a = boxOf(link.fromId);
    const b = boxOf(link.toId);
    if (a && b && nearLine([middle(a), middle(b)], p, LINK_RADIUS))
      out.push({ kind: "connection", id: link.id });
  }
  for (const zone of snapshot.zones)
    if (containsPoint(zone, p.x, p.y)) out.push({ kind: "zone", id: zone.id });
  for (const stroke of snapshot.strokes) {
    const points = Array.isArray(stroke.points) ? pairs(stroke.points) : [];
    if (points.length > 0 && nearLine(points, p, STROKE_RADIUS))
      out.push({ kind: "stroke", id: stroke.id });
  }
  if (!options.replaying)
    for (const stroke of options.workingStrokes ?? []) {
      const points = pairs(stroke.points);
      if (points.length > 0 && nearLine(points, p, STROKE_RADIUS))
        out.push({ kind: "workingStroke", id: stroke.id });
    }
  out.push({ kind: "canvas", id: snapshot.boardId });
  return out;
}

const same = (a: ActionTarget, b: ActionTarget) =>
  a.kind === b.kind && a.id === b.id;

/**
 * The targets of a menu opened at a point: the pressed object (else the
 * first one there), widened to the selection when it is a selected unit of
 * several; everything else there is offered as "below".
 */
export function menuTargets(
  under: readonly ActionTarget[],
  pressed: ActionTarget | null,
  selectedUnitIds: readonly string[],
): { targets: ActionTarget[]; below: ActionTarget[] } {
  const chosen =
    (pressed && under.find((t) => same(t, pressed))) ?? pressed ?? under[0];
  if (!chosen) return { targets: [], below: [] };
  const targets =
    chosen.kind === "unit" &&
    selectedUnitIds.length > 1 &&
    selectedUnitIds.includes(chosen.id)
      ? selectedUnitIds.map((id): ActionTarget => ({ kind: "unit", id }))
      : [chosen];
  return {
    targets,
    below: under.filter((t) => !targets.some((c) => same(c, t))),
  };
}
