/**
 * Graphics on a board: markers (one point, often naming an objective) and
 * boundaries (a line of two or more points). What the canvas needs to draw
 * them, find one under the pointer and move it or one of its corners.
 */
import type { TacticalSnapshot } from "./model";
import { distanceToSegment } from "./screen";

type Point = { x: number; y: number };

/** How near, in board units, a press must be to take a graphic or a corner. */
export const GRAPHIC_REACH = 12;
/** Screen pixels a press must travel before it drags a graphic. */
export const GRAPHIC_DRAG_PX = 5;

export interface BoardGraphic {
  id: string;
  kind: "marker" | "boundary";
  points: Point[];
  label: string;
  color: string;
  refId: string;
  createdAt: string;
  revision: number;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

/** The board's graphics as drawable records; unknown kinds and pointless ones are left out. */
export function graphicsOf(snapshot: TacticalSnapshot): BoardGraphic[] {
  const out: BoardGraphic[] = [];
  for (const g of snapshot.graphics) {
    const kind = g.kind;
    if (kind !== "marker" && kind !== "boundary") continue;
    const flat = Array.isArray(g.points) ? (g.points as unknown[]) : [];
    const points: Point[] = [];
    for (let i = 0; i + 1 < flat.length; i += 2)
      points.push({ x: Number(flat[i]), y: Number(flat[i + 1]) });
    if (points.length === 0) continue;
    out.push({
      id: g.id,
      kind,
      points,
      label: text(g.label),
      color: text(g.color),
      refId: text(g.refId),
      createdAt: text(g.createdAt),
      revision: typeof g.revision === "number" ? g.revision : 0,
    });
  }
  return out;
}

/** The text beside a graphic: a marker names its objective when it has one. */
export function graphicLabel(
  g: BoardGraphic,
  snapshot: TacticalSnapshot,
): string {
  if (g.kind === "marker" && g.refId) {
    const objective = snapshot.objectives.find((o) => o.id === g.refId);
    const label = objective && text(objective.label);
    if (label) return label;
  }
  return g.label;
}

/** An objective's label as its marker's menu entry names it: cut at 24 characters. */
export function markerEntry(objectiveLabel: string): string {
  return objectiveLabel.length > 24
    ? objectiveLabel.slice(0, 24) + "…"
    : objectiveLabel;
}

const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);

/** The graphic under a point, the newest first: a marker by its point, a boundary by its segments. */
export function graphicAt(
  graphics: readonly BoardGraphic[],
  p: Point,
  reach = GRAPHIC_REACH,
): BoardGraphic | null {
  for (let i = graphics.length - 1; i >= 0; i--) {
    const g = graphics[i]!;
    if (g.kind === "marker") {
      if (distance(g.points[0]!, p) <= reach) return g;
      continue;
    }
    for (let k = 0; k + 1 < g.points.length; k++)
      if (distanceToSegment(p, g.points[k]!, g.points[k + 1]!) <= reach)
        return g;
  }
  return null;
}

/** The boundary corner within reach of a point, or -1 (markers have none). */
export function cornerAt(g: BoardGraphic, p: Point, reach = GRAPHIC_REACH) {
  if (g.kind !== "boundary") return -1;
  return g.points.findIndex((q) => distance(q, p) <= reach);
}

/** A graphic's points after a drag by (dx, dy): all of them, or one corner. */
export function draggedPoints(
  g: BoardGraphic,
  corner: number,
  dx: number,
  dy: number,
): Point[] {
  return g.points.map((q, i) =>
    corner < 0 || i === corner
      ? { x: Math.round(q.x + dx), y: Math.round(q.y + dy) }
      : q,
  );
}

export const flatPoints = (points: readonly Point[]) =>
  points.flatMap((q) => [Math.round(q.x), Math.round(q.y)]);
