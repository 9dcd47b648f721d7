/**
 * Graphics on the canvas: markers and boundaries drawn with the shared
 * sketch, their placing mode (armed from "+ Graphic…"), dragging a graphic
 * or a boundary corner, and the small editor for label and colour.
 */
import { BeneathUnits } from "./portals";
import {
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  useRef,
  useState,
} from "react";
import {
  type BoardGraphic,
  GRAPHIC_DRAG_PX,
  cornerAt,
  draggedPoints,
  flatPoints,
  graphicAt,
} from "../../../base/tactical/graphics";
import type { TacticalStore } from "../../../base/tactical/store";
import { useI18n } from "../../context";

type Point = { x: number; y: number };

export const GRAPHIC_COLORS = [
  "#facc15",
  "#f87171",
  "#4ade80",
  "#22d3ee",
  "#e879f9",
];

const inkOf = (g: BoardGraphic) =>
  g.color || (g.kind === "marker" ? "var(--cv-warning)" : "var(--cv-cyan)");

export function GraphicsLayer({
  graphics,
  labelOf,
  archivedThrough,
}: {
  graphics: readonly BoardGraphic[];
  labelOf(g: BoardGraphic): string;
  archivedThrough: string;
}) {
  return (
    <BeneathUnits>
      <svg className="cv-tac-layer" data-testid="tac-graphics-layer">
        {graphics.map((g) => {
          const ink = inkOf(g);
          const label = labelOf(g);
          const first = g.points[0]!;
          const opacity =
            archivedThrough && g.createdAt && g.createdAt <= archivedThrough
              ? 0.3
              : 1;
          return (
            <g
              key={g.id}
              data-testid={`tac-graphic-${g.kind}`}
              opacity={opacity}
            >
              {g.kind === "marker" ? (
                <rect
                  x={first.x - 6}
                  y={first.y - 6}
                  width={12}
                  height={12}
                  transform={`rotate(45 ${first.x} ${first.y})`}
                  fill={ink}
                />
              ) : (
                <polyline
                  points={g.points.map((q) => `${q.x},${q.y}`).join(" ")}
                  fill="none"
                  stroke={ink}
                  strokeWidth={2.5}
                  strokeLinejoin="round"
                />
              )}
              {label && (
                <text
                  x={g.kind === "marker" ? first.x + 10 : first.x}
                  y={g.kind === "marker" ? first.y + 4 : first.y - 8}
                  fill={ink}
                  className="cv-tac-graphic-label"
                >
                  {label}
                </text>
              )}
            </g>
          );
        })}
      </svg>
    </BeneathUnits>
  );
}

import type { GraphicPlacing } from "../../../base/tactical/screen/controller";
export type { GraphicPlacing };

interface Drag {
  graphic: BoardGraphic;
  corner: number;
  start: Point;
  screen: Point;
  moved: boolean;
}

/**
 * The placing mode's pointer: a press on a graphic may become a drag;
 * a click places, removes (Shift: edits) or adds a boundary point.
 */
export function useGraphicPlacing({
  tactical,
  boardId,
  graphics,
  placing,
  onDone,
}: {
  tactical: TacticalStore;
  boardId: string;
  graphics: readonly BoardGraphic[];
  placing: GraphicPlacing | null;
  onDone(): void;
}) {
  const [points, setPoints] = useState<Point[]>([]);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [editing, setEditing] = useState<BoardGraphic | null>(null);
  // The click that ends a drag places nothing.
  const swallowClick = useRef(false);

  const down = (e: ReactPointerEvent<HTMLElement>, p: Point) => {
    if (e.button !== 0 || e.shiftKey) return;
    const hit = graphicAt(graphics, p);
    if (!hit) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    setDrag({
      graphic: hit,
      corner: cornerAt(hit, p),
      start: p,
      screen: { x: e.clientX, y: e.clientY },
      moved: false,
    });
  };

  const [offset, setOffset] = useState<Point>({ x: 0, y: 0 });
  const move = (e: ReactPointerEvent<HTMLElement>, p: Point) => {
    if (!drag) return;
    const far =
      Math.hypot(e.clientX - drag.screen.x, e.clientY - drag.screen.y) >=
      GRAPHIC_DRAG_PX;
    if (!drag.moved && !far) return;
    if (!drag.moved) setDrag({ ...drag, moved: true });
    setOffset({ x: p.x - drag.start.x, y: p.y - drag.start.y });
  };

  const up = () => {
    const d = drag;
    setDrag(null);
    if (!d?.moved) return;
    swallowClick.current = true;
    const next = draggedPoints(d.graphic, d.corner, offset.x, offset.y);
    setOffset({ x: 0, y: 0 });
    const same = next.every(
      (q, i) =>
        q.x === d.graphic.points[i]!.x && q.y === d.graphic.points[i]!.y,
    );
    if (same) return;
    void tactical.send("updateGraphic", {
      boardId,
      id: d.graphic.id,
      points: flatPoints(next),
      label: d.graphic.label,
      color: d.graphic.color,
    });
  };

  const click = (e: ReactMouseEvent<HTMLElement>, p: Point) => {
    if (swallowClick.current) {
      swallowClick.current = false;
      return;
    }
    if (!placing) return;
    const hit = graphicAt(graphics, p);
    if (hit) {
      if (e.shiftKey) setEditing(hit);
      else void tactical.send("removeGraphic", { boardId, id: hit.id });
      return;
    }
    const at = { x: Math.round(p.x), y: Math.round(p.y) };
    if (placing.graphic === "marker") {
      void tactical.send("createGraphic", {
        boardId,
        kind: "marker",
        points: flatPoints([at]),
        refId: placing.refId,
      });
      onDone();
      return;
    }
    setPoints((cur) => [...cur, at]);
  };

  const doubleClick = () => {
    if (placing?.graphic !== "boundary") return;
    // The double-click's own two clicks added the same point twice.
    const distinct = points.filter(
      (q, i) => i === 0 || q.x !== points[i - 1]!.x || q.y !== points[i - 1]!.y,
    );
    if (distinct.length < 2) return;
    void tactical.send("createGraphic", {
      boardId,
      kind: "boundary",
      points: flatPoints(distinct),
    });
    setPoints([]);
    onDone();
  };

  const drawn = graphics.map((g) =>
    drag?.moved && g.id === drag.graphic.id
      ? {
          ...g,
          points: draggedPoints(g, drag.corner, offset.x, offset.y),
        }
      : g,
  );

  return {
    /** The graphics as drawn now, a dragged one at its new place. */
    drawn,
    /** The boundary being placed. */
    draft: placing?.graphic === "boundary" ? points : [],
    dragging: !!drag,
    editing,
    down,
    move,
    up,
    click,
    doubleClick,
    /** Escape during a drag leaves the graphic where it was. */
    abandonDrag: () => {
      setDrag(null);
      setOffset({ x: 0, y: 0 });
    },
    closeEditor: () => setEditing(null),
    reset: () => {
      setPoints([]);
      setDrag(null);
      setEditing(null);
    },
  };
}

export function GraphicEditor({
  graphic,
  onSave,
  onClose,
}: {
  graphic: BoardGraphic;
  onSave(label: string, color: string): void;
  onClose(): void;
}) {
  const { t } = useI18n();
  const [label, setLabel] = useState(graphic.label);
  const [color, setColor] = useState(graphic.color);
  const save = () => {
    const trimmed = label.trim();
    if (trimmed !== graphic.label || color !== graphic.color)
      onSave(trimmed, color);
    onClose();
  };
  return (
    <div
      className="cv-tac-graphic-editor"
      role="dialog"
      aria-label={t("tac.graphic")}
      data-testid="tac-graphic-editor"
    >
      <strong>{t("tac.graphic")}</strong>
      <input
        autoFocus
        className="cv-input"
        aria-label={t("tac.graphic.label")}
        placeholder={t("tac.graphic.label")}
        maxLength={120}
        value={label}
        onChange={(e) => setLabel(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") save();
          if (e.key === "Escape") onClose();
        }}
      />
      <span
        className="cv-tac-inline"
        role="group"
        aria-label={t("tac.graphic.colour")}
      >
        <button
          type="button"
          className={`cv-tac-dot cv-tac-dot-default${color === "" ? " is-on" : ""}`}
          aria-label={t("tac.graphic.kindDefault")}
          title={t("tac.graphic.kindDefault")}
          aria-pressed={color === ""}
          onClick={() => setColor("")}
        />
        {GRAPHIC_COLORS.map((c) => (
          <button
            key={c}
            type="button"
            className={`cv-tac-dot${c === color ? " is-on" : ""}`}
            style={{ background: c }}
            aria-label={t("tac.colour", { colour: c })}
            aria-pressed={c === color}
            onClick={() => setColor(c)}
          />
        ))}
      </span>
      <button type="button" className="cv-button" onClick={save}>
        {t("tac.save")}
      </button>
    </div>
  );
}
