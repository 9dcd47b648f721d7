/**
 * The board's drawn layers in board coordinates: routes, sketches and
 * graphics beneath the units; pings, the measuring line, callouts and the
 * lines being drawn above them.
 */
import { type ReactFlowState, useReactFlow, useStore } from "@xyflow/react";
import { AboveUnits, BeneathUnits } from "./portals";
import { useI18n } from "../../context";
import {
  Fragment,
  type PointerEvent as ReactPointerEvent,
  type RefObject,
  memo,
  useCallback,
  useMemo,
  useRef,
} from "react";
import type {
  TacticalCallout,
  TacticalPing,
  TacticalRoute,
  TacticalUnit,
} from "../../../base/tactical/model";
import {
  WAYPOINT_COLORS,
  type Waypoint,
  doneCount,
  measureLabel,
  routeFinished,
  routeStyle,
  segmentAt,
  waypointTitle,
} from "../../../base/tactical/screen";

type Point = { x: number; y: number };

/** A waypoint being dragged: where the press began and where the waypoint stood. */
interface WaypointDrag {
  routeId: string;
  index: number;
  start: Point;
  origin: Point;
}

const dragged = (d: WaypointDrag, p: Point): Point => ({
  x: d.origin.x + p.x - d.start.x,
  y: d.origin.y + p.y - d.start.y,
});

export interface Stroke {
  id: string;
  color: string;
  points: number[];
  opacity: number;
}

const polyline = (points: readonly Point[]) =>
  points.map((p) => `${p.x},${p.y}`).join(" ");

const flatPairs = (flat: readonly number[]) => {
  const out: Point[] = [];
  for (let i = 0; i + 1 < flat.length; i += 2)
    out.push({ x: flat[i], y: flat[i + 1] });
  return out;
};

function arrowHead(a: Point, b: Point, size: number): string {
  const angle = Math.atan2(b.y - a.y, b.x - a.x);
  const left = angle + Math.PI - 0.45;
  const right = angle + Math.PI + 0.45;
  return polyline([
    { x: b.x + size * Math.cos(left), y: b.y + size * Math.sin(left) },
    b,
    { x: b.x + size * Math.cos(right), y: b.y + size * Math.sin(right) },
  ]);
}

export interface RouteView {
  route: TacticalRoute;
  waypoints: Waypoint[];
}

interface RouteHandlers {
  onSelect(routeId: string): void;
  onMoveWaypoint(
    routeId: string,
    index: number,
    at: Point,
    done: boolean,
  ): void;
  onInsertWaypoint(routeId: string, afterIndex: number, at: Point): void;
  onRemoveWaypoint(routeId: string, index: number): void;
  onContextMenu(e: ReactPointerEvent | React.MouseEvent, target: string): void;
}

// Every moving dash repaints the board beneath it on every frame: a board
// with more routes under way than this holds their dashes still, but for the
// selected route's, so a busy board costs a frame only what changed.
export const MAX_FLOWING_ROUTES = 12;

// A board with more routes than this draws only those near the view: each
// route is a dozen elements, and a busy board's hundreds of them would cost
// its opening their layout and paint, in view or not.
export const DRAW_NEAR_ROUTES_ABOVE = 60;

/**
 * The routes near the canvas's view, by id, or null for all of them: a
 * route counts while its waypoints' box comes within half a view of it, so
 * a pan redraws the layer only when it brings a route near or takes one far
 * away, not on every frame.
 */
function useRoutesNearView(
  routes: readonly RouteView[],
  on: boolean,
): ReadonlySet<string> | null {
  const boxes = useMemo(
    () =>
      on
        ? routes.map(({ route, waypoints }) => {
            let x0 = Infinity;
            let y0 = Infinity;
            let x1 = -Infinity;
            let y1 = -Infinity;
            for (const w of waypoints) {
              x0 = Math.min(x0, w.x);
              y0 = Math.min(y0, w.y);
              x1 = Math.max(x1, w.x);
              y1 = Math.max(y1, w.y);
            }
            return { id: route.id, x0, y0, x1, y1 };
          })
        : [],
    [routes, on],
  );
  const near = useCallback(
    (s: ReactFlowState): string | null => {
      // Without a size of its own the canvas has no view to keep to.
      if (!on || !s.width || !s.height) return null;
      const [tx, ty, k] = s.transform;
      const w = s.width / k;
      const h = s.height / k;
      const left = -tx / k - w / 2;
      const top = -ty / k - h / 2;
      const right = left + 2 * w;
      const bottom = top + 2 * h;
      let key = "";
      for (const b of boxes)
        if (b.x1 >= left && b.x0 <= right && b.y1 >= top && b.y0 <= bottom)
          key += b.id + "\n";
      return key;
    },
    [boxes, on],
  );
  const key = useStore(near);
  return useMemo(() => (key === null ? null : new Set(key.split("\n"))), [key]);
}

export const RoutesLayer = memo(function RoutesLayer({
  routes,
  strokes,
  selectedRouteId,
  editable,
  reducedMotion,
  ...handlers
}: {
  routes: readonly RouteView[];
  strokes: readonly Stroke[];
  selectedRouteId: string | null;
  editable: boolean;
  reducedMotion: boolean;
} & RouteHandlers) {
  // The handlers change with every render of the screen; the routes read the
  // latest through one stable holder, so only a changed route redraws.
  const live = useRef<RouteHandlers>(handlers);
  live.current = handlers;
  const drag = useRef<WaypointDrag | null>(null);
  const under = routes.filter((v) => !routeFinished(v.route.status)).length;
  const flowing = !reducedMotion && under <= MAX_FLOWING_ROUTES;
  const near = useRoutesNearView(
    routes,
    routes.length > DRAW_NEAR_ROUTES_ABOVE,
  );
  return (
    <BeneathUnits>
      <svg className="cv-tac-layer" data-testid="tac-routes-layer">
        {strokes.map((s) => (
          <polyline
            key={s.id}
            data-testid="tac-stroke"
            points={polyline(flatPairs(s.points))}
            fill="none"
            stroke={s.color}
            strokeWidth={3}
            strokeLinecap="round"
            strokeLinejoin="round"
            opacity={s.opacity}
          />
        ))}
        {(near
          ? routes.filter(
              (v) => near.has(v.route.id) || v.route.id === selectedRouteId,
            )
          : routes
        ).map((view) => (
          <RouteShape
            key={view.route.id}
            view={view}
            selected={view.route.id === selectedRouteId}
            editable={editable}
            reducedMotion={reducedMotion}
            flows={
              flowing || (!reducedMotion && view.route.id === selectedRouteId)
            }
            live={live}
            drag={drag}
          />
        ))}
      </svg>
    </BeneathUnits>
  );
});

const RouteShape = memo(function RouteShape({
  view: { route, waypoints },
  selected,
  editable,
  reducedMotion,
  flows,
  live,
  drag,
}: {
  view: RouteView;
  selected: boolean;
  editable: boolean;
  reducedMotion: boolean;
  /** Whether its dashes move while it is under way. */
  flows: boolean;
  live: RefObject<RouteHandlers>;
  drag: RefObject<WaypointDrag | null>;
}) {
  const { screenToFlowPosition } = useReactFlow();
  const at = (e: { clientX: number; clientY: number }) =>
    screenToFlowPosition({ x: e.clientX, y: e.clientY }, { snapToGrid: false });
  const st = routeStyle(
    route.kind,
    typeof route.color === "string" ? route.color : "",
  );
  const finished = routeFinished(route.status);
  const points = polyline(waypoints);
  const done = doneCount(waypoints);
  const mission = !route.unitId && !route.wingId;
  const last = waypoints.length - 1;
  return (
    <g
      key={route.id}
      data-testid="tac-route"
      data-route-id={route.id}
      data-route-kind={st.kind}
      data-waypoints={waypoints.length}
      opacity={finished ? 0.35 : 0.9}
    >
      {mission && (
        <polyline
          points={points}
          fill="none"
          stroke={st.color}
          strokeWidth={st.width + 10}
          opacity={0.12}
        />
      )}
      <polyline
        points={points}
        fill="none"
        stroke={st.color}
        strokeWidth={st.double ? st.width + 3 : st.width}
        strokeDasharray={st.dash ?? undefined}
        strokeLinejoin="round"
      />
      {st.double && (
        <polyline
          points={points}
          fill="none"
          stroke="var(--cv-bg)"
          strokeWidth={1.2}
        />
      )}
      {done > 1 && (
        <polyline
          points={polyline(waypoints.slice(0, done))}
          fill="none"
          stroke="var(--cv-success)"
          strokeWidth={st.width}
          opacity={0.55}
        />
      )}
      {!finished && flows && (
        <polyline
          className="cv-tac-route-flow"
          points={points}
          fill="none"
          stroke="#fff"
          strokeWidth={1}
          strokeDasharray="2 12"
          opacity={0.6}
        />
      )}
      {st.arrow && last >= 1 && (
        <polyline
          points={arrowHead(waypoints[last - 1], waypoints[last], 12)}
          fill="none"
          stroke={st.color}
          strokeWidth={st.width}
          strokeLinejoin="round"
        />
      )}
      {/* A wide transparent line takes the clicks: select, or insert on the selected route. */}
      <polyline
        className="cv-tac-hit nopan nodrag"
        data-testid="tac-route-hit"
        points={points}
        fill="none"
        stroke="transparent"
        strokeWidth={14}
        onClick={(e) => {
          e.stopPropagation();
          if (selected && editable) {
            const p = at(e);
            const i = segmentAt(waypoints, p, 20);
            if (i !== null) live.current.onInsertWaypoint(route.id, i, p);
          } else live.current.onSelect(route.id);
        }}
        onContextMenu={(e) =>
          live.current.onContextMenu(e, `route:${route.id}`)
        }
      />
      {/* No group per waypoint: a busy board has hundreds, and each element
          is laid out and painted. */}
      {waypoints.map((w, i) => (
        <Fragment key={w.id}>
          {w.label && (
            <text
              x={w.x}
              y={w.y - 10}
              textAnchor="middle"
              className="cv-tac-wp-label"
            >
              {w.label}
            </text>
          )}
          <circle
            data-testid="tac-waypoint"
            data-index={i}
            className={`cv-tac-wp nopan nodrag${w.status === "current" && !reducedMotion ? " is-current" : ""}${selected && editable ? " is-editable" : ""}`}
            cx={w.x}
            cy={w.y}
            r={selected ? 6 : 4}
            fill={
              w.status === "pending"
                ? "var(--cv-bg)"
                : (WAYPOINT_COLORS[w.status] ?? WAYPOINT_COLORS.pending)
            }
            stroke={WAYPOINT_COLORS[w.status] ?? WAYPOINT_COLORS.pending}
            strokeWidth={2}
            onPointerDown={(e) => {
              if (!selected || !editable || e.button !== 0) return;
              e.stopPropagation();
              e.currentTarget.setPointerCapture(e.pointerId);
              drag.current = {
                routeId: route.id,
                index: i,
                start: at(e),
                origin: { x: w.x, y: w.y },
              };
            }}
            onPointerMove={(e) => {
              const d = drag.current;
              if (d)
                live.current.onMoveWaypoint(
                  d.routeId,
                  d.index,
                  dragged(d, at(e)),
                  false,
                );
            }}
            onPointerUp={(e) => {
              const d = drag.current;
              drag.current = null;
              // The waypoint moves by the pointer's travel, so a press
              // that does not move leaves it where it was.
              if (d)
                live.current.onMoveWaypoint(
                  d.routeId,
                  d.index,
                  dragged(d, at(e)),
                  true,
                );
            }}
            onClick={(e) => {
              e.stopPropagation();
              if (!selected) live.current.onSelect(route.id);
            }}
            onDoubleClick={(e) => {
              e.stopPropagation();
              if (selected && editable)
                live.current.onRemoveWaypoint(route.id, i);
            }}
            onContextMenu={(e) =>
              live.current.onContextMenu(e, `waypoint:${route.id}:${w.id}`)
            }
          >
            <title>{waypointTitle(w, i, selected && editable)}</title>
          </circle>
        </Fragment>
      ))}
    </g>
  );
});

export interface Measure {
  a: Point | null;
  b: Point | null;
}

export function OverlayLayer({
  pings,
  callouts,
  units,
  nameOf,
  measure,
  drawing,
  zoneBox,
}: {
  pings: readonly TacticalPing[];
  callouts: readonly TacticalCallout[];
  units: readonly TacticalUnit[];
  nameOf(id: string): string;
  measure: Measure | null;
  drawing: {
    points: Point[];
    color: string;
    dash?: string;
    width: number;
  } | null;
  zoneBox: { x: number; y: number; width: number; height: number } | null;
}) {
  const { t } = useI18n();
  const MARKS: Record<string, { glyph: string; text: string; color: string }> =
    {
      enemy: {
        glyph: "⚠",
        text: t("tac.ping.enemy"),
        color: "var(--cv-danger)",
      },
      look: {
        glyph: "👁",
        text: t("tac.ping.look"),
        color: "var(--cv-warning)",
      },
      pickup: {
        glyph: "⬆",
        text: t("tac.ping.pickup"),
        color: "var(--cv-cyan)",
      },
    };
  return (
    <AboveUnits>
      <svg className="cv-tac-layer cv-tac-overlay" aria-hidden="true">
        {zoneBox && (
          <rect
            x={zoneBox.x}
            y={zoneBox.y}
            width={zoneBox.width}
            height={zoneBox.height}
            fill="none"
            stroke="var(--cv-warning)"
            strokeDasharray="6 4"
          />
        )}
        {drawing && drawing.points.length > 0 && (
          <polyline
            data-testid="tac-drawing"
            points={polyline(drawing.points)}
            fill="none"
            stroke={drawing.color}
            strokeWidth={drawing.width}
            strokeDasharray={drawing.dash}
            strokeLinecap="round"
          />
        )}
        {pings.map((p) => {
          const mark = MARKS[p.kind];
          return (
            <g key={p.id} data-testid="tac-ping" className="cv-tac-ping">
              <circle
                cx={p.x}
                cy={p.y}
                r={18}
                fill="none"
                stroke={mark?.color ?? "var(--cv-cyan)"}
                strokeWidth={2}
              />
              <text
                x={p.x}
                y={p.y - 24}
                textAnchor="middle"
                fill={mark?.color ?? "var(--cv-text-strong)"}
                className="cv-tac-ping-text"
              >
                {mark
                  ? `${mark.glyph} ${mark.text} — ${nameOf(p.byId)}`
                  : nameOf(p.byId)}
              </text>
            </g>
          );
        })}
        {measure?.a && measure.b && (
          <g data-testid="tac-measure">
            <line
              x1={measure.a.x}
              y1={measure.a.y}
              x2={measure.b.x}
              y2={measure.b.y}
              stroke="var(--cv-warning)"
              strokeWidth={2}
              strokeDasharray="4 4"
            />
            <text
              x={(measure.a.x + measure.b.x) / 2}
              y={(measure.a.y + measure.b.y) / 2 - 8}
              textAnchor="middle"
              fill="var(--cv-warning)"
              className="cv-tac-measure-text"
              data-testid="tac-measure-label"
            >
              {measureLabel(measure.a, measure.b)}
            </text>
          </g>
        )}
      </svg>
      {callouts.map((c) => {
        const u = units.find((x) => x.id === c.unitId);
        if (!u) return null;
        return (
          <div
            key={c.id}
            className="cv-tac-callout"
            data-testid="tac-callout"
            style={{ transform: `translate(${u.x + 48}px, ${u.y - 58}px)` }}
          >
            <strong>{nameOf(c.byId)}</strong> {c.text}
          </div>
        );
      })}
    </AboveUnits>
  );
}
