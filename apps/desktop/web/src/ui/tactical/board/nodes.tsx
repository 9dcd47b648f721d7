/**
 * What the canvas draws as its own nodes and edges: units with their link
 * handles, zones as outlines of their records, and links between units.
 */
import {
  BaseEdge,
  type Edge,
  type EdgeProps,
  Handle,
  type Node,
  type NodeProps,
  Position,
  getStraightPath,
} from "@xyflow/react";
import { memo } from "react";
import type { TacticalUnit, TacticalZone } from "../../../base/tactical/model";
import { roleGlyph } from "../../../base/tactical/screen";

export interface UnitData extends Record<string, unknown> {
  unit: TacticalUnit;
  color: string;
  progress: { done: number; total: number } | null;
  readOnly: boolean;
  onStatus(unit: TacticalUnit): void;
  onRole(unit: TacticalUnit): void;
  onRemove(unit: TacticalUnit): void;
}

export type UnitNodeType = Node<UnitData, "unit">;

const STATUS_COLORS: Record<string, string> = {
  ready: "var(--cv-success)",
  standby: "var(--cv-warning)",
  down: "var(--cv-danger)",
};

export const UnitNode = memo(function UnitNode({
  data,
  selected,
}: NodeProps<UnitNodeType>) {
  const { unit, color, progress, readOnly } = data;
  return (
    <div
      className={`cv-tac-unit${selected ? " is-selected" : ""}`}
      style={{ borderColor: color }}
      data-testid="tac-unit"
      data-unit-id={unit.id}
      data-callsign={unit.callsign}
    >
      <Handle type="target" position={Position.Top} id="in" />
      <button
        type="button"
        className="cv-tac-status nodrag"
        style={{
          background: STATUS_COLORS[unit.status] ?? "var(--cv-muted-2)",
        }}
        title={`Status: ${unit.status || "ready"}`}
        aria-label={`Status: ${unit.status || "ready"}`}
        disabled={readOnly}
        onClick={() => data.onStatus(unit)}
      />
      <button
        type="button"
        className="cv-tac-role nodrag"
        title={`Role: ${unit.role || "member"}`}
        aria-label={`Role: ${unit.role || "member"}`}
        disabled={readOnly}
        onClick={() => data.onRole(unit)}
      >
        {roleGlyph(unit.role)}
      </button>
      <span className="cv-tac-callsign">{unit.callsign}</span>
      {progress && (
        <span
          className="cv-tac-progress"
          title={`Route progress: ${progress.done}/${progress.total} waypoints`}
        >
          ⇢ {progress.done}/{progress.total}
        </span>
      )}
      {!readOnly && (
        <button
          type="button"
          className="cv-tac-remove nodrag"
          aria-label={`Remove ${unit.callsign}`}
          title="Remove unit"
          onClick={() => data.onRemove(unit)}
        >
          ×
        </button>
      )}
      <Handle type="source" position={Position.Bottom} id="out" />
    </div>
  );
});

export interface ZoneData extends Record<string, unknown> {
  zone: TacticalZone;
  width: number;
  height: number;
}

export type ZoneNodeType = Node<ZoneData, "zone">;

/** The box a zone takes on the board: what its node is placed at. */
export function zoneBox(z: TacticalZone) {
  if (z.shape === "circle" || z.shape === "polygon")
    return {
      x: z.x - z.radius,
      y: z.y - z.radius,
      width: 2 * z.radius,
      height: 2 * z.radius,
    };
  return { x: z.x, y: z.y, width: z.width, height: z.height };
}

function outline(zone: TacticalZone, w: number, h: number): string | null {
  if (zone.shape === "polygon") {
    const n = Math.min(12, Math.max(3, zone.sides || 3));
    const s = Math.min(w, h);
    const ox = (w - s) / 2;
    const oy = (h - s) / 2;
    return Array.from({ length: n }, (_, k) => {
      const a = -Math.PI / 2 + (2 * Math.PI * k) / n;
      return `${(ox + s / 2 + (s / 2) * Math.cos(a)).toFixed(2)} ${(oy + s / 2 + (s / 2) * Math.sin(a)).toFixed(2)}`;
    }).join(" ");
  }
  if (zone.shape === "freeform") {
    if (zone.points.length < 6) return null;
    const pairs: string[] = [];
    for (let i = 0; i + 1 < zone.points.length; i += 2)
      pairs.push(`${zone.points[i] - zone.x} ${zone.points[i + 1] - zone.y}`);
    return pairs.join(" ");
  }
  return null;
}

/**
 * A zone drawn plainly from its record; the full zone editor replaces this
 * node type without the canvas changing around it.
 */
export const ZoneNode = memo(function ZoneNode({
  data,
  selected,
}: NodeProps<ZoneNodeType>) {
  const { zone, width, height } = data;
  const type = zone.areaType || "fallback";
  const ink = `var(--cv-zone-${type}-ink, var(--cv-warning))`;
  const tint = `var(--cv-zone-${type}-tint, var(--cv-warning))`;
  const shape = {
    fill: tint,
    fillOpacity: 0.14,
    stroke: ink,
    strokeWidth: selected ? 2 : 1.5,
    strokeDasharray: selected ? undefined : "6 4",
  };
  const points = outline(zone, width, height);
  return (
    <div
      className="cv-tac-zone"
      style={{ width, height }}
      data-testid="tac-zone"
      data-zone-shape={zone.shape}
      data-zone-sides={zone.sides}
    >
      <svg width={width} height={height} aria-hidden="true">
        {zone.shape === "circle" ? (
          <circle
            cx={width / 2}
            cy={height / 2}
            r={Math.max(0, Math.min(width, height) / 2 - 1)}
            {...shape}
          />
        ) : points ? (
          <polygon points={points} {...shape} />
        ) : (
          <rect
            x={1}
            y={1}
            width={Math.max(0, width - 2)}
            height={Math.max(0, height - 2)}
            rx={8}
            {...shape}
          />
        )}
      </svg>
      <span className="cv-tac-zone-label" style={{ color: ink }}>
        {zone.label}
      </span>
    </div>
  );
});

export interface LinkData extends Record<string, unknown> {
  kind: string;
}

export type LinkEdgeType = Edge<LinkData, "link">;

export const LinkEdge = memo(function LinkEdge({
  id,
  sourceX,
  sourceY,
  targetX,
  targetY,
  data,
  selected,
}: EdgeProps<LinkEdgeType>) {
  const [path] = getStraightPath({ sourceX, sourceY, targetX, targetY });
  const buddy = data?.kind === "buddy";
  return (
    <BaseEdge
      id={id}
      path={path}
      interactionWidth={14}
      style={{
        stroke: buddy ? "var(--cv-success)" : "var(--cv-cyan)",
        strokeWidth: (buddy ? 2 : 1) + (selected ? 1.5 : 0),
      }}
    />
  );
});

export const NODE_TYPES = { unit: UnitNode, zone: ZoneNode };
export const EDGE_TYPES = { link: LinkEdge };
