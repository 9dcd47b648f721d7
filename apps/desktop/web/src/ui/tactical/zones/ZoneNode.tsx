/**
 * One zone as the canvas draws it, filling its bounding box: the shape in
 * its area type's colours, the label, and when selected and editable the
 * remove button and (freeform) a handle per corner. The canvas places and
 * resizes the box; this node only reports edits.
 */
import {
  type MouseEvent,
  type PointerEvent,
  type ReactNode,
  useState,
} from "react";
import type { TacticalZone } from "../../../base/tactical/model";
import {
  type Point,
  boundingBox,
  insertCorner,
  moveCorner,
  nearestEdge,
  polygonPoints,
  removeCorner,
  MIN_CORNERS,
} from "../../../base/tactical/zones/geometry";
import { shapeNameKey, zoneColours } from "../../../base/tactical/zones/names";
import { useI18n } from "../../context";

export interface ZoneNodeProps {
  /** The zone as shown: the pending edit while there is one. */
  zone: TacticalZone;
  selected: boolean;
  editable: boolean;
  /** Board coordinates of a pointer position (the canvas knows its zoom). */
  toBoard?(clientX: number, clientY: number): Point;
  onSelect?(): void;
  /** A finished corner edit: committed at once. */
  onRelease?(edited: TacticalZone): void;
  /** A corner being dragged: drawn until the release. */
  onPreview?(edited: TacticalZone | null): void;
  onRemove?(): void;
}

const HANDLE = 12;

export function ZoneNode({
  zone,
  selected,
  editable,
  toBoard,
  onSelect,
  onRelease,
  onPreview,
  onRemove,
}: ZoneNodeProps) {
  const { t } = useI18n();
  const [drag, setDrag] = useState<{
    k: number;
    moved: boolean;
    zone: TacticalZone;
  } | null>(null);
  const box = boundingBox(zone);
  const w = Math.max(box.width, 0);
  const h = Math.max(box.height, 0);
  const colours = zoneColours(zone.areaType);
  const shape = t(shapeNameKey(zone.shape, zone.sides));
  const name =
    t("zone.node.name", {
      label: zone.label || t("zone.node.unlabelled"),
      shape: shape.toLowerCase(),
    }) +
    (selected ? t("zone.node.selected") : "") +
    (editable ? "" : t("zone.node.readOnly"));
  const stroke = {
    stroke: colours.ink,
    strokeOpacity: "var(--cv-zone-edge-alpha)",
    strokeWidth: selected ? 2 : 1.5,
    strokeDasharray: selected ? undefined : "6 4",
    fill: colours.tint,
    fillOpacity: "var(--cv-zone-fill-alpha)",
  };
  const corners = zone.shape === "freeform" ? zone.points.length / 2 : 0;
  const local = (x: number, y: number) => ({ x: x - box.x, y: y - box.y });

  let drawn: ReactNode = null;
  if (zone.shape === "rect")
    drawn = <rect x={0} y={0} width={w} height={h} rx={8} style={stroke} />;
  else if (zone.shape === "circle")
    drawn = (
      <circle
        cx={w / 2}
        cy={h / 2}
        r={Math.max(Math.min(w, h) / 2 - 1, 0)}
        style={stroke}
      />
    );
  else if (zone.shape === "polygon") {
    const s = Math.min(w, h);
    drawn = (
      <polygon
        transform={`translate(${(w - s) / 2} ${(h - s) / 2})`}
        points={polygonPoints(zone.sides, s)}
        style={stroke}
      />
    );
  } else if (zone.shape === "freeform" && corners >= MIN_CORNERS) {
    const pts: string[] = [];
    for (let i = 0; i + 1 < zone.points.length; i += 2) {
      const p = local(zone.points[i]!, zone.points[i + 1]!);
      pts.push(`${p.x},${p.y}`);
    }
    drawn = <polygon points={pts.join(" ")} style={stroke} />;
  }

  const showCorners = selected && editable && zone.shape === "freeform";

  const onEdgeClick = (e: MouseEvent) => {
    if (!showCorners || !e.altKey || !toBoard) return;
    e.stopPropagation();
    const p = toBoard(e.clientX, e.clientY);
    onRelease?.(
      insertCorner(zone, nearestEdge(zone.points, p.x, p.y), p.x, p.y),
    );
  };

  const handleDown = (k: number) => (e: PointerEvent<HTMLButtonElement>) => {
    e.stopPropagation();
    if (e.altKey) {
      if (corners > MIN_CORNERS) onRelease?.(removeCorner(zone, k));
      return;
    }
    e.currentTarget.setPointerCapture?.(e.pointerId);
    setDrag({ k, moved: false, zone });
  };
  const handleMove = (e: PointerEvent<HTMLButtonElement>) => {
    if (!drag || !toBoard) return;
    const p = toBoard(e.clientX, e.clientY);
    const next = moveCorner(zone, drag.k, p.x, p.y);
    setDrag({ ...drag, moved: true, zone: next });
    onPreview?.(next);
  };
  const handleUp = () => {
    if (!drag) return;
    // The preview ends with the gesture either way: a preview left standing
    // would be drawn over every later change of the zone.
    onPreview?.(null);
    if (drag.moved) onRelease?.(drag.zone);
    setDrag(null);
  };

  return (
    <div
      className={"cv-zone-node" + (selected ? " cv-selected" : "")}
      data-zone-shape={zone.shape}
      data-zone-sides={zone.sides}
      role="group"
      aria-label={name}
      style={{ width: w, height: h }}
      onClick={(e) => {
        onEdgeClick(e);
        onSelect?.();
      }}
    >
      <svg width={w} height={h} aria-hidden="true" className="cv-zone-shape">
        {drawn}
      </svg>
      <span className="cv-zone-label" style={{ color: colours.ink }}>
        {zone.label}
        {selected ? ` · ${shape}` : ""}
      </span>
      {selected && editable && onRemove && (
        <button
          type="button"
          className="cv-zone-remove nodrag"
          aria-label={t("zone.node.remove")}
          title={t("zone.node.remove")}
          onClick={(e) => {
            e.stopPropagation();
            onRemove();
          }}
        >
          ×
        </button>
      )}
      {showCorners &&
        Array.from({ length: corners }, (_, k) => {
          const p = local(zone.points[2 * k]!, zone.points[2 * k + 1]!);
          return (
            <button
              key={k}
              type="button"
              className="cv-zone-vertex nodrag"
              style={{
                left: p.x - HANDLE / 2,
                top: p.y - HANDLE / 2,
                width: HANDLE,
                height: HANDLE,
              }}
              aria-label={t("zone.node.vertex", { k: k + 1, n: corners })}
              title={t(
                corners > MIN_CORNERS
                  ? "zone.node.vertexTitle"
                  : "zone.node.vertexTitleLast",
              )}
              onPointerDown={handleDown(k)}
              onPointerMove={handleMove}
              onPointerUp={handleUp}
              // The press did the corner's work; its click is not the
              // zone's Alt+click on an edge, which would add it back.
              onClick={(e) => e.stopPropagation()}
            />
          );
        })}
    </div>
  );
}
