/**
 * What the board's screen draws inside and over its canvas: the sketches,
 * graphics and routes under the units, the pings, callouts, drafts and
 * measurement over them, the pane that takes the pointer while a tool draws,
 * the hint of the tool in use, the welcome of an empty board and the cards
 * along the canvas's foot.
 */
import {
  type ReactNode,
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  useMemo,
  useRef,
} from "react";
import type { TacticalAuthority } from "../../../base/tactical/authority";
import {
  type BoardGraphic,
  graphicLabel,
} from "../../../base/tactical/graphics";
import type {
  TacticalCallout,
  TacticalPing,
  TacticalRoute,
  TacticalSnapshot,
  TacticalUnit,
  WorkingStroke,
} from "../../../base/tactical/model";
import type { RadarLink } from "../../../base/tactical/radar/link";
import {
  ROUTE_STYLES,
  distanceToSegment,
  snapTo,
  snapUnit,
} from "../../../base/tactical/screen";
import {
  type BoardScreenController,
  type Layers,
  type MeasureEnd,
  SKETCH_COLORS,
  type ToolMode,
} from "../../../base/tactical/screen/controller";
import type { TacticalStore } from "../../../base/tactical/store";
import { drawnBox, drawnZone } from "../../../base/tactical/zones/geometry";
import { useI18n } from "../../context";
import { ErrorBoundary } from "../../kit/ErrorBoundary";
import { RouteCard, StatusStrip } from "../panels/CanvasCards";
import type { PanelProps } from "../panels/shared";
import { FollowLayer } from "../radar/FollowLayer";
import { Spinner } from "./boardChrome";
import { GraphicsLayer, type useGraphicPlacing } from "./boardGraphics";
import { type useBoardRoutes, uuid } from "./boardRoutes";
import {
  type Measure,
  OverlayLayer,
  type RouteView,
  RoutesLayer,
  type Stroke,
} from "./layers";
import { useCapabilities, useScreen } from "./useScreen";

type Obj = Record<string, unknown>;
type Point = { x: number; y: number };
type GraphicPlacing = ReturnType<typeof useGraphicPlacing>;

/** A replayed past stands in for the live board. */
export function useReplaying(screen: BoardScreenController): boolean {
  const caps = useCapabilities(screen);
  const replay = useScreen(screen, (s) => s.replay);
  return caps.replaying && !!replay;
}

/** The board's sketches as drawn: the shared ones and the working layers shown. */
export function useBoardStrokes({
  snapshot,
  layers,
  working,
  replaying,
}: {
  snapshot: TacticalSnapshot | null;
  layers: Layers;
  /** This board's working strokes, of every layer. */
  working: readonly WorkingStroke[] | undefined;
  replaying: boolean;
}): Stroke[] {
  const storedStrokes = snapshot?.strokes;
  const archivedThrough = snapshot?.board.annotationsArchivedThrough ?? "";
  return useMemo(() => {
    if (!storedStrokes) return [];
    const archived = archivedThrough;
    const shared = layers.mission
      ? storedStrokes.map((s) => {
          const o = s as Obj;
          const createdAt = typeof o.createdAt === "string" ? o.createdAt : "";
          return {
            id: s.id,
            color: typeof o.color === "string" ? o.color : SKETCH_COLORS[0],
            points: Array.isArray(o.points) ? (o.points as number[]) : [],
            opacity:
              !replaying && archived && createdAt && createdAt <= archived
                ? 0.3
                : 0.85,
          };
        })
      : [];
    // The past had no one sketching in it: a replay shows shared strokes only.
    const mine = (replaying ? [] : (working ?? []))
      .filter((w) => layers[w.layer])
      .map((w) => ({
        id: w.id,
        color: w.color,
        points: w.points,
        opacity: 0.85,
      }));
    return [...shared, ...mine];
  }, [storedStrokes, archivedThrough, layers, working, replaying]);
}

/** Under the units: the board's graphics, then its sketches and routes. */
export function BoardLayers({
  screen,
  snapshot,
  graphics,
  routes,
  strokes,
  editable,
  reducedMotion,
  handlers,
}: {
  screen: BoardScreenController;
  snapshot: TacticalSnapshot;
  graphics: readonly BoardGraphic[];
  routes: readonly RouteView[];
  strokes: readonly Stroke[];
  /** Routes may be edited here, tools aside. */
  editable: boolean;
  reducedMotion: boolean;
  handlers: ReturnType<typeof useBoardRoutes>["handlers"];
}) {
  const mode = useScreen(screen, (s) => s.mode);
  const selectedRouteId = useScreen(screen, (s) => s.selectedRouteId);
  return (
    <>
      <GraphicsLayer
        graphics={graphics}
        labelOf={(g) => graphicLabel(g, snapshot)}
        archivedThrough={snapshot.board.annotationsArchivedThrough ?? ""}
      />
      <RoutesLayer
        routes={routes}
        strokes={strokes}
        selectedRouteId={mode.kind === "merge" ? mode.routeId : selectedRouteId}
        editable={editable && mode.kind === "none"}
        reducedMotion={reducedMotion}
        {...handlers}
      />
    </>
  );
}

/**
 * Over the units: the pings and callouts of the present, the draft of the
 * route, sketch, boundary or zone being drawn, the measurement, and where
 * the radar follows them, the units' live positions.
 */
export function BoardOverlays({
  screen,
  units,
  pointer,
  graphicDraft,
  pings,
  callouts,
  nameOf,
  radar,
  boardId,
}: {
  screen: BoardScreenController;
  units: readonly TacticalUnit[];
  pointer: Point | null;
  graphicDraft: Point[];
  pings: readonly TacticalPing[];
  callouts: readonly TacticalCallout[];
  nameOf(id: string): string;
  /** Left out over a replayed past. */
  radar: RadarLink | null;
  boardId: string;
}) {
  const mode = useScreen(screen, (s) => s.mode);
  const draft = useScreen(screen, (s) => s.draft);
  const ends = useScreen(screen, (s) => s.ends);
  const sketchColor = useScreen(screen, (s) => s.sketchColor);

  const measure = ((): Measure | null => {
    if (mode.kind !== "measure" || ends.length === 0) return null;
    const endPoint = (e: MeasureEnd): Point | null =>
      "unitId" in e ? (units.find((u) => u.id === e.unitId) ?? null) : e;
    return {
      a: endPoint(ends[0]),
      b: ends[1] ? endPoint(ends[1]) : pointer,
    };
  })();
  const routeDraft =
    mode.kind === "route"
      ? {
          points: pointer ? [...draft, pointer] : draft,
          color:
            ROUTE_STYLES.find((s) => s.kind === mode.routeKind)?.color ??
            "var(--cv-cyan)",
          dash: "6 4",
          width: 2.5,
        }
      : mode.kind === "sketch"
        ? { points: draft, color: sketchColor, width: 3 }
        : mode.kind === "graphic" && graphicDraft.length > 0
          ? {
              points: pointer ? [...graphicDraft, pointer] : graphicDraft,
              color: "var(--cv-cyan)",
              dash: "6 4",
              width: 2.5,
            }
          : null;
  const zoneDraft =
    mode.kind === "zone" && draft.length === 2
      ? {
          x: Math.min(draft[0].x, draft[1].x),
          y: Math.min(draft[0].y, draft[1].y),
          width: Math.abs(draft[1].x - draft[0].x),
          height: Math.abs(draft[1].y - draft[0].y),
        }
      : null;
  return (
    <>
      <OverlayLayer
        pings={pings}
        callouts={callouts}
        units={units}
        nameOf={nameOf}
        measure={measure}
        drawing={routeDraft}
        zoneBox={zoneDraft}
      />
      {/* Live positions have no place over a replayed past. */}
      {radar && <FollowLayer link={radar} boardId={boardId} units={units} />}
    </>
  );
}

const capturing = (mode: ToolMode) =>
  mode.kind === "route" ||
  mode.kind === "sketch" ||
  mode.kind === "measure" ||
  mode.kind === "zone" ||
  mode.kind === "graphic";

/**
 * The pane over the canvas that takes the pointer while a tool draws: a
 * route's points, a sketch (a click without a drag erases the sketch under
 * it), a zone's box, a measurement's ends or a graphic.
 */
export function CaptureLayer({
  screen,
  tactical,
  boardId,
  shown,
  strokes,
  graphic,
  toBoard,
  liveUnits,
  snapToGrid,
  onPointer,
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  boardId: string;
  /** The board the tools act on is loaded. */
  shown: boolean;
  strokes: readonly Stroke[];
  graphic: GraphicPlacing;
  toBoard(e: { clientX: number; clientY: number }): Point;
  liveUnits(): readonly TacticalUnit[];
  snapToGrid: boolean;
  onPointer(p: Point): void;
}) {
  const mode = useScreen(screen, (s) => s.mode);
  const draft = useScreen(screen, (s) => s.draft);
  const penLayer = useScreen(screen, (s) => s.penLayer);
  const sketchColor = useScreen(screen, (s) => s.sketchColor);
  const dispatch = screen.dispatch;
  const endMode = () => dispatch({ type: "endMode" });
  // Kept while the pane comes and goes, as the screen keeps its tools.
  const press = useRef<{ start: Point; points: Point[] } | null>(null);

  if (!capturing(mode) || !shown) return null;

  const snapPoint = (p: Point) => ({
    x: snapTo(p.x, snapToGrid),
    y: snapTo(p.y, snapToGrid),
  });

  const finishRoute = (
    points: Point[],
    m: Extract<ToolMode, { kind: "route" }>,
  ) => {
    const distinct = points.filter(
      (p, i) =>
        i === 0 || Math.hypot(p.x - points[i - 1].x, p.y - points[i - 1].y) > 2,
    );
    if (distinct.length < 2) return false;
    void tactical.send("createRoute", {
      boardId,
      unitId: m.unitId,
      ...(m.wingId ? { wingId: m.wingId } : {}),
      kind: m.routeKind,
      color: "",
      waypoints: distinct.map((p) => ({
        id: `wp-${uuid()}`,
        x: Math.round(p.x),
        y: Math.round(p.y),
        status: "pending",
        type: "regular",
      })),
    });
    return true;
  };

  const eraseStrokeAt = (p: Point) => {
    const hit = [...strokes].reverse().find((s) => {
      for (let i = 0; i + 3 < s.points.length; i += 2) {
        const a = { x: s.points[i], y: s.points[i + 1] };
        const b = { x: s.points[i + 2], y: s.points[i + 3] };
        if (distanceToSegment(p, a, b) <= 8) return true;
      }
      return false;
    });
    if (!hit) return;
    if (hit.id.startsWith("wstk-"))
      void tactical.send("removeWorkingStroke", { boardId, id: hit.id });
    else void tactical.send("removeStroke", { boardId, id: hit.id });
  };

  const onDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    const p = toBoard(e);
    if (mode.kind === "graphic") return graphic.down(e, p);
    if (mode.kind === "sketch" || mode.kind === "zone") {
      e.currentTarget.setPointerCapture(e.pointerId);
      press.current = { start: p, points: [p] };
      dispatch({ type: "draft", points: [p] });
    }
  };
  const onMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    const p = toBoard(e);
    onPointer(p);
    if (mode.kind === "graphic") graphic.move(e, p);
    if (press.current) {
      press.current.points.push(p);
      dispatch({
        type: "draft",
        points:
          mode.kind === "sketch"
            ? [...press.current.points]
            : [press.current.start, p],
      });
    }
  };
  const onUp = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (mode.kind === "graphic") return graphic.up();
    const held = press.current;
    press.current = null;
    if (!held) return;
    const p = toBoard(e);
    dispatch({ type: "draft", points: [] });
    if (mode.kind === "zone") {
      void tactical.send("createZone", {
        boardId,
        ...drawnZone(mode.areaType, drawnBox(held.start, p)),
      });
      endMode();
      return;
    }
    if (mode.kind === "sketch") {
      const moved = held.points.some(
        (q) => Math.hypot(q.x - held.start.x, q.y - held.start.y) > 3,
      );
      if (!moved) {
        eraseStrokeAt(p);
        return;
      }
      const flat = held.points.flatMap((q) => [
        Math.round(q.x),
        Math.round(q.y),
      ]);
      if (penLayer === "mission")
        void tactical.send("createStroke", {
          boardId,
          color: sketchColor,
          points: flat,
        });
      else
        void tactical.createWorkingStroke(boardId, penLayer, sketchColor, flat);
    }
  };
  const onClick = (e: ReactMouseEvent<HTMLDivElement>) => {
    const p = toBoard(e);
    if (mode.kind === "graphic") graphic.click(e, p);
    else if (mode.kind === "route")
      dispatch({ type: "addDraftPoint", point: snapPoint(p) });
    else if (mode.kind === "measure") {
      const unit = snapUnit(liveUnits(), p);
      const end: MeasureEnd = unit ? { unitId: unit.id } : p;
      dispatch({ type: "measureEnd", end });
    }
  };
  const onDoubleClick = () => {
    if (mode.kind === "graphic") graphic.doubleClick();
    if (mode.kind !== "route") return;
    if (finishRoute(draft, mode)) endMode();
  };

  return (
    <div
      className="cv-tac-capture"
      data-testid="tac-capture"
      data-draft-points={draft.length}
      onPointerDown={onDown}
      onPointerMove={onMove}
      onPointerUp={onUp}
      onClick={onClick}
      onDoubleClick={onDoubleClick}
    />
  );
}

/** What the tool in use waits for. */
export function ToolHint({ screen }: { screen: BoardScreenController }) {
  const { t } = useI18n();
  const mode = useScreen(screen, (s) => s.mode);
  const hint =
    mode.kind === "measure"
      ? t("tac.hint.measure")
      : mode.kind === "zone"
        ? t("zone.draw.hint", { type: t(`zone.area.${mode.areaType}`) })
        : mode.kind === "route"
          ? t("tac.hint.route")
          : mode.kind === "merge"
            ? t("tac.hint.merge")
            : null;
  if (!hint) return null;
  return (
    <p className="cv-tac-hint" role="status">
      {hint}
    </p>
  );
}

/**
 * What the canvas shows until a board is drawn: a spinner while the list or
 * the board loads, that there are no boards, or a failed load with a retry.
 */
export function CanvasStatus({
  listed,
  empty,
  loadError,
  board,
  onRetry,
  children,
}: {
  listed: boolean;
  /** There are no boards. */
  empty: boolean;
  loadError: string | null;
  /** The board chosen, once it is loaded. */
  board: TacticalSnapshot | null;
  onRetry(): void;
  children(board: TacticalSnapshot): ReactNode;
}) {
  const { t } = useI18n();
  if (!listed) return <Spinner />;
  if (empty) return <p className="cv-tac-empty">{t("tac.noBoards")}</p>;
  if (loadError)
    return (
      <div className="cv-tac-empty" role="alert" data-testid="tac-load-error">
        <p>{t(loadError)}</p>
        <button
          type="button"
          className="cv-button cv-button-primary"
          data-testid="tac-retry"
          onClick={onRetry}
        >
          {t("tac.retry")}
        </button>
      </div>
    );
  if (!board) return <Spinner />;
  return children(board);
}

/** An empty board says how to begin. */
export function BoardWelcome() {
  const { t } = useI18n();
  return (
    <div className="cv-tac-welcome" data-testid="tac-welcome">
      <h3>{t("tac.welcome.title")}</h3>
      <p>{t("tac.welcome.force")}</p>
      <p>{t("tac.welcome.objectives")}</p>
    </div>
  );
}

/** The canvas's foot: the status strip, and the card of the route in focus. */
export function CanvasFootCards({
  screen,
  panel,
  route,
  authority,
  selectedUnitIds,
}: {
  screen: BoardScreenController;
  panel: PanelProps;
  route: TacticalRoute | null;
  authority: TacticalAuthority | null;
  selectedUnitIds: string[];
}) {
  const replaying = useReplaying(screen);
  return (
    // A fault in a card costs the row, not the canvas.
    <ErrorBoundary
      area="tactical-cards"
      variant="row"
      resetKeys={[panel.snapshot.boardId, route?.id]}
    >
      <div className="cv-tac-bottom">
        <StatusStrip {...panel} />
        {route && !replaying && (
          <RouteCard
            {...panel}
            route={route}
            authority={authority}
            selectedUnitIds={selectedUnitIds}
          />
        )}
      </div>
    </ErrorBoundary>
  );
}
