/**
 * Zone geometry: how each shape is stored, measured and turned into another.
 * Every operation is pure and returns a new zone; a freeform zone's box is
 * recomputed from its corners on every change so the two never drift apart.
 */
import type { TacticalZone } from "../model";
import { MAX_CORNERS, MAX_SIDES, MIN_CORNERS, MIN_SIDES } from "./bounds";

export { MAX_CORNERS, MAX_SIDES, MIN_CORNERS, MIN_SIDES } from "./bounds";
/** A circle is drawn and converted as this many points. */
export const CIRCLE_POINTS = 12;
export const MIN_SIZE = 24;
export const MAX_SIZE = 100000;
/** Conversions keep at least this area so nothing collapses to a point. */
export const MIN_AREA = 1;

export type ZoneShape = "circle" | "rect" | "polygon" | "freeform";

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

/** One stop of the shape cycle: the shape and, for a polygon, its sides. */
export interface CycleStop {
  shape: "circle" | "polygon" | "rect";
  sides: number;
}

export const SHAPE_CYCLE: readonly CycleStop[] = [
  { shape: "circle", sides: 0 },
  { shape: "polygon", sides: 3 },
  { shape: "polygon", sides: 4 },
  { shape: "polygon", sides: 5 },
  { shape: "polygon", sides: 6 },
  { shape: "polygon", sides: 8 },
  { shape: "rect", sides: 0 },
];

const clamp = (v: number, lo: number, hi: number) =>
  Math.min(hi, Math.max(lo, v));

export const clampSides = (sides: number) =>
  clamp(Math.round(sides) || MIN_SIDES, MIN_SIDES, MAX_SIDES);

const isBoxed = (z: TacticalZone) =>
  z.shape === "rect" || z.shape === "freeform";

const pairs = (flat: readonly number[]): Point[] => {
  const out: Point[] = [];
  for (let i = 0; i + 1 < flat.length; i += 2)
    out.push({ x: flat[i]!, y: flat[i + 1]! });
  return out;
};

const flatten = (points: readonly Point[]) => points.flatMap((p) => [p.x, p.y]);

/** The bounding box of a flat list of corners (all zero for none). */
export function pointsBox(flat: readonly number[]): Box {
  const ps = pairs(flat);
  if (ps.length === 0) return { x: 0, y: 0, width: 0, height: 0 };
  const xs = ps.map((p) => p.x);
  const ys = ps.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
}

/** A freeform zone with these corners and the box that holds them. */
const withPoints = (zone: TacticalZone, points: number[]): TacticalZone => ({
  ...zone,
  ...pointsBox(points),
  points,
});

export function boundingBox(zone: TacticalZone): Box {
  if (isBoxed(zone))
    return { x: zone.x, y: zone.y, width: zone.width, height: zone.height };
  return {
    x: zone.x - zone.radius,
    y: zone.y - zone.radius,
    width: 2 * zone.radius,
    height: 2 * zone.radius,
  };
}

export function centre(zone: TacticalZone): Point {
  if (isBoxed(zone))
    return { x: zone.x + zone.width / 2, y: zone.y + zone.height / 2 };
  return { x: zone.x, y: zone.y };
}

/** The shoelace area of a ring of corners; 0 below three. */
function ringArea(flat: readonly number[]): number {
  const ps = pairs(flat);
  if (ps.length < MIN_CORNERS) return 0;
  let twice = 0;
  for (let i = 0; i < ps.length; i++) {
    const a = ps[i]!;
    const b = ps[(i + 1) % ps.length]!;
    twice += a.x * b.y - b.x * a.y;
  }
  return Math.abs(twice) / 2;
}

export function area(zone: TacticalZone): number {
  switch (zone.shape) {
    case "freeform":
      return ringArea(zone.points);
    case "rect":
      return zone.width * zone.height;
    case "circle":
      return Math.PI * zone.radius ** 2;
    case "polygon":
      return zone.sides >= MIN_SIDES
        ? (zone.sides / 2) *
            zone.radius ** 2 *
            Math.sin((2 * Math.PI) / zone.sides)
        : 0;
    default:
      return 0;
  }
}

/** n points on a circle, the first straight up, going clockwise on screen. */
function ring(cx: number, cy: number, r: number, n: number): Point[] {
  return Array.from({ length: n }, (_, k) => {
    const a = -Math.PI / 2 + (2 * Math.PI * k) / n;
    return { x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) };
  });
}

/** The zone's corners as a flat list. */
export function outline(zone: TacticalZone): number[] {
  switch (zone.shape) {
    case "freeform":
      return [...zone.points];
    case "rect": {
      const { x, y, width: w, height: h } = zone;
      return [x, y, x + w, y, x + w, y + h, x, y + h];
    }
    case "circle":
      return flatten(ring(zone.x, zone.y, zone.radius, CIRCLE_POINTS));
    case "polygon":
      return flatten(ring(zone.x, zone.y, zone.radius, clampSides(zone.sides)));
    default:
      return [];
  }
}

const blank = (zone: TacticalZone) => ({
  ...zone,
  width: 0,
  height: 0,
  radius: 0,
  sides: 0,
  points: [] as number[],
});

/** The zone as another shape, around the same centre and with the same area. */
export function convert(
  zone: TacticalZone,
  shape: ZoneShape,
  sides = 0,
): TacticalZone {
  const c = centre(zone);
  const a = Math.max(area(zone), MIN_AREA);
  switch (shape) {
    case "freeform":
      return withPoints({ ...blank(zone), shape }, outline(zone));
    case "rect": {
      const side = Math.sqrt(a);
      return {
        ...blank(zone),
        shape,
        x: c.x - side / 2,
        y: c.y - side / 2,
        width: side,
        height: side,
      };
    }
    case "circle":
      return {
        ...blank(zone),
        shape,
        x: c.x,
        y: c.y,
        radius: Math.sqrt(a / Math.PI),
      };
    case "polygon": {
      const n = clampSides(sides);
      return {
        ...blank(zone),
        shape,
        x: c.x,
        y: c.y,
        sides: n,
        radius: Math.sqrt((2 * a) / (n * Math.sin((2 * Math.PI) / n))),
      };
    }
  }
}

/** The place of a shape in the cycle; a polygon off the cycle takes its nearest (first on a tie). */
function cycleIndex(shape: string, sides: number): number {
  if (shape !== "polygon") {
    const i = SHAPE_CYCLE.findIndex((s) => s.shape === shape);
    return i < 0 ? 0 : i;
  }
  let best = -1;
  let bestDistance = Infinity;
  SHAPE_CYCLE.forEach((s, i) => {
    if (s.shape !== "polygon") return;
    const distance = Math.abs(s.sides - sides);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  });
  return best;
}

/** The next (+1) or previous (−1) stop of the shape cycle, wrapping. */
export function cycle(
  shape: string,
  sides: number,
  direction: 1 | -1,
): CycleStop {
  if (shape === "freeform")
    return SHAPE_CYCLE[direction > 0 ? 0 : SHAPE_CYCLE.length - 1]!;
  const n = SHAPE_CYCLE.length;
  return SHAPE_CYCLE[(cycleIndex(shape, sides) + direction + n) % n]!;
}

/** The zone converted to the next or previous shape of the cycle. */
export function cycleZone(zone: TacticalZone, direction: 1 | -1): TacticalZone {
  const stop = cycle(zone.shape, zone.sides, direction);
  return convert(zone, stop.shape, stop.sides);
}

export function moveCorner(
  zone: TacticalZone,
  k: number,
  x: number,
  y: number,
): TacticalZone {
  const n = zone.points.length / 2;
  if (!Number.isInteger(k) || k < 0 || k >= n) return zone;
  const points = [...zone.points];
  points[2 * k] = x;
  points[2 * k + 1] = y;
  return withPoints(zone, points);
}

export function insertCorner(
  zone: TacticalZone,
  edge: number,
  x: number,
  y: number,
): TacticalZone {
  const n = Math.floor(zone.points.length / 2);
  if (n >= MAX_CORNERS || n === 0) return zone;
  const after = ((edge % n) + n) % n;
  const points = [...zone.points];
  points.splice(2 * (after + 1), 0, x, y);
  return withPoints(zone, points);
}

export function removeCorner(zone: TacticalZone, k: number): TacticalZone {
  const n = Math.floor(zone.points.length / 2);
  if (n <= MIN_CORNERS || !Number.isInteger(k) || k < 0 || k >= n) return zone;
  const points = [...zone.points];
  points.splice(2 * k, 2);
  return withPoints(zone, points);
}

export function translate(
  zone: TacticalZone,
  dx: number,
  dy: number,
): TacticalZone {
  if (zone.shape === "freeform")
    return withPoints(
      zone,
      zone.points.map((v, i) => v + (i % 2 === 0 ? dx : dy)),
    );
  return { ...zone, x: zone.x + dx, y: zone.y + dy };
}

/** Moves the zone so its bounding box starts at `position` (a dragged node's new place). */
export function moveTo(zone: TacticalZone, position: Point): TacticalZone {
  switch (zone.shape) {
    case "rect":
      return { ...zone, x: position.x, y: position.y };
    case "freeform":
      return translate(zone, position.x - zone.x, position.y - zone.y);
    default:
      return {
        ...zone,
        x: position.x + zone.radius,
        y: position.y + zone.radius,
      };
  }
}

/** Corners mapped linearly from one box onto another; a flat dimension maps with factor 1. */
function mapPoints(points: readonly number[], from: Box, to: Box): number[] {
  const fx = from.width === 0 ? 1 : to.width / from.width;
  const fy = from.height === 0 ? 1 : to.height / from.height;
  return points.map((v, i) =>
    i % 2 === 0 ? to.x + (v - from.x) * fx : to.y + (v - from.y) * fy,
  );
}

const clampSize = (v: number) => clamp(v, MIN_SIZE, MAX_SIZE);

/** The zone fitted to a box from the node's resize handles. */
export function resizeTo(zone: TacticalZone, box: Box): TacticalZone {
  const b = {
    ...box,
    width: clampSize(box.width),
    height: clampSize(box.height),
  };
  switch (zone.shape) {
    case "freeform":
      return withPoints(
        zone,
        mapPoints(zone.points, pointsBox(zone.points), b),
      );
    case "rect":
      return { ...zone, ...b };
    default:
      return {
        ...zone,
        x: b.x + b.width / 2,
        y: b.y + b.height / 2,
        radius: Math.min(b.width, b.height) / 2,
      };
  }
}

/** Grows or shrinks the zone by a factor around its unchanged centre. */
export function scale(zone: TacticalZone, factor: number): TacticalZone {
  if (!isBoxed(zone))
    return { ...zone, radius: clampSize(2 * zone.radius * factor) / 2 };
  const c = centre(zone);
  const width = clampSize(zone.width * factor);
  const height = clampSize(zone.height * factor);
  const box = { x: c.x - width / 2, y: c.y - height / 2, width, height };
  if (zone.shape === "rect") return { ...zone, ...box };
  return withPoints(zone, mapPoints(zone.points, pointsBox(zone.points), box));
}

function segmentDistance(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const length2 = dx * dx + dy * dy;
  const t =
    length2 === 0
      ? 0
      : clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0, 1);
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/** The distance from a point to the segment a–b. */
export const distanceToSegment = (px: number, py: number, a: Point, b: Point) =>
  segmentDistance({ x: px, y: py }, a, b);

/** The edge (corner k to k+1, the last closing the ring) nearest the point; the first on a tie. */
export function nearestEdge(
  points: readonly number[],
  x: number,
  y: number,
): number {
  const ps = pairs(points);
  let best = 0;
  let bestDistance = Infinity;
  for (let k = 0; k < ps.length; k++) {
    const d = segmentDistance({ x, y }, ps[k]!, ps[(k + 1) % ps.length]!);
    if (d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

const two = (v: number) => {
  const s = v.toFixed(2);
  return s === "-0.00" ? "0.00" : s;
};

/**
 * An SVG points list of a regular polygon inscribed in a square of side s,
 * with the sides a zone may have: a count from a server is never drawn one
 * by one past that.
 */
export function polygonPoints(sides: number, s: number): string {
  const n = clampSides(sides);
  return Array.from({ length: n }, (_, k) => {
    const a = -Math.PI / 2 + (2 * Math.PI * k) / n;
    return `${two(s / 2 + (s / 2) * Math.cos(a))},${two(s / 2 + (s / 2) * Math.sin(a))}`;
  }).join(" ");
}

/** The width and height of a drawn zone when the drag was too short to mean a size. */
export const DEFAULT_ZONE_SIZE = { width: 260, height: 180 } as const;

/** The box of a newly drawn zone: the dragged box, or the default size centred on the press. */
export function drawnBox(press: Point, release: Point): Box {
  const width = Math.abs(release.x - press.x);
  const height = Math.abs(release.y - press.y);
  if (width < MIN_SIZE || height < MIN_SIZE)
    return {
      x: Math.round(press.x - DEFAULT_ZONE_SIZE.width / 2),
      y: Math.round(press.y - DEFAULT_ZONE_SIZE.height / 2),
      ...DEFAULT_ZONE_SIZE,
    };
  return {
    x: Math.round(Math.min(press.x, release.x)),
    y: Math.round(Math.min(press.y, release.y)),
    width: Math.round(width),
    height: Math.round(height),
  };
}

/** The fields of a newly drawn zone: a rect labelled after its type. */
export function drawnZone(areaType: string, box: Box) {
  return {
    label: areaType.charAt(0).toUpperCase() + areaType.slice(1),
    shape: "rect" as const,
    areaType,
    ...box,
    radius: 0,
    sides: 0,
    points: [] as number[],
  };
}

/** Whether the point lies inside the zone (freeform by the even-odd rule). */
export function containsPoint(
  zone: TacticalZone,
  x: number,
  y: number,
): boolean {
  switch (zone.shape) {
    case "rect":
      return (
        x >= zone.x &&
        x <= zone.x + zone.width &&
        y >= zone.y &&
        y <= zone.y + zone.height
      );
    case "freeform": {
      const ps = pairs(zone.points);
      let inside = false;
      for (let i = 0, j = ps.length - 1; i < ps.length; j = i++) {
        const a = ps[i]!;
        const b = ps[j]!;
        if (
          a.y > y !== b.y > y &&
          x < ((b.x - a.x) * (y - a.y)) / (b.y - a.y) + a.x
        )
          inside = !inside;
      }
      return inside;
    }
    case "circle":
    case "polygon":
      return Math.hypot(x - zone.x, y - zone.y) <= zone.radius;
    default:
      return false;
  }
}
