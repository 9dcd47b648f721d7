/**
 * The Tactical section: one board at a time, with its two header rows, the
 * canvas of units, links, routes, zones and sketches, the short-lived pings
 * and callouts, the overlays and the side panel's tabs.
 */
import {
  type Connection,
  type Edge,
  type Node,
  ReactFlowProvider,
  useReactFlow,
} from "@xyflow/react";
import "@xyflow/react/dist/style.css";
import "./board.css";
import {
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { can } from "../../../base/tactical/authority";
import type {
  TacticalRoute,
  TacticalSnapshot,
  TacticalUnit,
} from "../../../base/tactical/model";
import { NOTICE_LIFETIME_MS } from "../../../base/tactical/notices";
import { useI18n } from "../../context";
import {
  BoardOpener,
  type Escapable,
  LAST_BOARD_KEY,
  LongPress,
  REFIT_DELAY_MS,
  ROUTE_STYLES,
  VIEWPORT_DEBOUNCE_MS,
  type Viewport,
  type Waypoint,
  boardTabs,
  distanceToSegment,
  escapeTarget,
  nextRole,
  nextStatus,
  pickBoard,
  placementFor,
  shownTab,
  snapTo,
  snapUnit,
  waypointsOf,
  withoutWaypoint,
} from "../../../base/tactical/screen";
import type { TacticalStore } from "../../../base/tactical/store";
import type { DownloadOutcome } from "../../../platform/host/bridge";
import type { Settings } from "../../../base/settings/record";
import type { Clock } from "../../../base/env";
import { ErrorBoundary } from "../../kit/ErrorBoundary";
import {
  type Measure,
  OverlayLayer,
  type RouteView,
  RoutesLayer,
  type Stroke,
} from "./layers";
import { BoardTabs } from "./BoardTabs";
import { storeConnection } from "../../../base/tactical/templates/connection";
import {
  type TemplateFiles,
  TemplatesDialog,
} from "../templates/TemplatesDialog";
import { PAGE_TEMPLATE_FILES } from "../templates/files";
import { pressedTarget, useBoardActions } from "./boardActions";
import { type ZoneEditing, useZoneEditing } from "./boardZones";
import { ZoneStripDock } from "./ZoneStripDock";
import { useStableHandlers } from "./stableHandlers";
import {
  BoardScreenController,
  type MeasureEnd,
  SKETCH_COLORS,
  type TPlusEdit,
  type ToolMode,
  initialScreenState,
} from "../../../base/tactical/screen/controller";
import { useCapabilities, useScreen } from "./useScreen";
import { BoardTools } from "./BoardTools";
import { BoardPickerRow } from "./BoardPicker";
import { CanvasTopPanels, RouteChip, TPlusField } from "./canvasOverlays";
import { useSteadyAcrossMoves, useSteadyTactical } from "./steady";
import type { UnitActions } from "./canvasNodes";
import {
  BoardCanvas,
  type CanvasControl,
  type CanvasSelection,
  NO_SELECTION,
} from "./BoardCanvas";
import {
  GraphicEditor,
  GraphicsLayer,
  useGraphicPlacing,
} from "./boardGraphics";
import { graphicLabel, graphicsOf } from "../../../base/tactical/graphics";
import { drawnBox, drawnZone } from "../../../base/tactical/zones/geometry";
import { ZoneEditorStrip, readOnlyReasonKey, useZoneKeys } from "../menus";
import { Shortcuts, Spinner } from "./boardChrome";
import { RouteCard, StatusStrip } from "../panels/CanvasCards";
import { cardRoute } from "../../../base/tactical/mission/rules";
import type { CatalogSource } from "../../catalog/useCatalog";
import type { RadarLink } from "../../../base/tactical/radar/link";
import { FollowLayer } from "../radar/FollowLayer";

type Obj = Record<string, unknown>;
type Point = { x: number; y: number };

export interface TacticalFocus {
  boardId: string;
  nonce: number;
}

export interface TacticalViewProps {
  tactical: TacticalStore;
  online: boolean;
  settings: Settings;
  clock: Clock;
  nameOf(id: string): string;
  focus: TacticalFocus | null;
  onOpenOperations(): void;
  onOpenChannel(channelId: string): void;
  /** Where mission template files are read from and saved to. */
  templateFiles?: TemplateFiles;
  /** Saves a file the board offers (the after-action report). */
  offerDownload?(name: string, data: Blob): Promise<DownloadOutcome>;
  selfId?: string;
  catalog?: CatalogSource | null;
  radar?: RadarLink;
}

const readStored = () => {
  try {
    return globalThis.localStorage?.getItem(LAST_BOARD_KEY) ?? null;
  } catch {
    return null;
  }
};
const writeStored = (id: string) => {
  try {
    globalThis.localStorage?.setItem(LAST_BOARD_KEY, id);
  } catch {
    // A full or closed store only loses the remembered board.
  }
};

const isTextField = (t: EventTarget | null) =>
  t instanceof HTMLElement &&
  (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName));

const uuid = () =>
  typeof crypto !== "undefined" && "randomUUID" in crypto
    ? crypto.randomUUID()
    : Math.random().toString(36).slice(2);

export function TacticalView(props: TacticalViewProps) {
  return (
    <ReactFlowProvider>
      <TacticalScreen {...props} />
    </ReactFlowProvider>
  );
}

function TacticalScreen({
  tactical,
  online,
  settings,
  clock,
  nameOf,
  focus,
  templateFiles = PAGE_TEMPLATE_FILES,
  offerDownload,
  selfId,
  catalog,
  radar,
}: TacticalViewProps) {
  const { t } = useI18n();
  const [tab, setTab] = useState("objectives");
  // The radar shows positions and the logs the board's sequence; the other
  // tabs, the header and the screen itself keep still through unit moves.
  const followMoves =
    tab === "radar" || tab === "missionLog" || tab === "history";
  const state = useSteadyTactical(tactical, followMoves);
  const flow = useReactFlow();
  const [boards, setBoards] = useState<{ id: string; name: string }[]>([]);
  const [listed, setListed] = useState(false);
  const [screen] = useState(
    () =>
      new BoardScreenController(
        initialScreenState({ linkKind: settings.tacticalDefaultLink }),
      ),
  );
  const ui = useScreen(screen, (x) => x);
  const caps = useCapabilities(screen);
  const dispatch = screen.dispatch;
  const {
    boardId: selectedId,
    mode,
    draft,
    ends,
    selectedRouteId,
    layers,
    penLayer,
    sketchColor,
    linkKind,
    headerMenu,
    shortcuts,
    templatesOpen,
    tPlus: tPlusEdit,
    callsign,
    replay,
  } = ui;
  const setSelectedRouteId = useCallback(
    (id: string | null) => dispatch({ type: "selectRoute", id }),
    [dispatch],
  );
  const setTemplatesOpen = (open: boolean) =>
    dispatch({ type: "templates", open });
  const setTPlusEdit = (edit: TPlusEdit | null) =>
    dispatch({ type: "editTPlus", edit });
  const setCallsign = (text: string) => dispatch({ type: "callsign", text });
  const endMode = () => dispatch({ type: "endMode" });
  const [loadedId, setLoadedId] = useState<string | null>(null);
  const [initialView, setInitialView] = useState<Viewport | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [snapshots, setSnapshots] = useState<Obj[]>([]);
  const [pointer, setPointer] = useState<Point | null>(null);
  const [previews, setPreviews] = useState<
    ReadonlyMap<string, { waypoints: Waypoint[]; revision: number }>
  >(new Map());
  const [selection, setSelection] = useState<CanvasSelection>(NO_SELECTION);
  const canvas = useRef<CanvasControl | null>(null);

  // A replayed copy stands in for the live board, read-only, until the
  // Activity tab leaves replay or another board opens.
  const replaying = caps.replaying && !!replay;
  const snapshot: TacticalSnapshot | null = replaying
    ? replay.snapshot
    : (selectedId && state.tacticalBoards.get(selectedId)) || null;
  const boardId = selectedId ?? "";
  const authority = selectedId
    ? (state.authority.get(selectedId) ?? null)
    : null;
  const allowed = useCallback((c: string) => can(authority, c), [authority]);
  // The briefing lock holds the board still for everyone who may not lift it;
  // a replay is never edited.
  const lockedForMe =
    !!snapshot?.board.locked && !allowed("tactical.board.lock");
  useLayoutEffect(
    () => dispatch({ type: "context", online, authority, lockedForMe }),
    [dispatch, online, authority, lockedForMe],
  );
  const readOnly = lockedForMe || replaying;

  // ---- opening boards --------------------------------------------------------

  const opener = useMemo(
    () =>
      new BoardOpener({
        // The caller's authority is read beside the board: arriving after the
        // canvas's first draw, it would change what may be dragged and
        // linked, and so redraw every node of a large board again.
        load: async (id) => {
          const authority = tactical.loadAuthority(id).catch(() => null);
          const board = await tactical.loadTacticalBoard(id);
          await authority;
          return board;
        },
        viewport: (id) => tactical.send("getViewport", { boardId: id }),
        timers: clock,
        done: (id, outcome) => {
          if (outcome.kind === "error") {
            setLoadError(outcome.text);
            return;
          }
          setInitialView(outcome.viewport);
          setLoadedId(id);
          void (
            tactical.send("listSnapshots", { boardId: id }) as Promise<Obj[]>
          ).then(setSnapshots);
        },
      }),
    [tactical, clock],
  );
  useEffect(() => () => opener.cancel(), [opener]);

  const resetTransient = () => {
    setPreviews(new Map());
    graphic.reset();
    setSnapshots([]);
    setLoadError(null);
    setSelection(NO_SELECTION);
  };

  const select = (id: string | null) => {
    resetTransient();
    dispatch({ type: "openBoard", boardId: id });
    setLoadedId(null);
    if (!id) {
      opener.cancel();
      return;
    }
    writeStored(id);
    void opener.open(id);
  };
  const selectRef = useRef(select);
  selectRef.current = select;
  const selectedRef = useRef(selectedId);
  selectedRef.current = selectedId;

  const reloadBoards = useCallback(async () => {
    const list = (await tactical.listTacticalBoards()).map((b) => ({
      id: String(b.id ?? ""),
      name: typeof b.name === "string" ? b.name : "",
    }));
    setBoards(list);
    setListed(true);
    return list;
  }, [tactical]);

  useEffect(() => {
    if (!online) return;
    let live = true;
    void reloadBoards().then((list) => {
      if (!live) return;
      const next = pickBoard(
        list.map((b) => b.id),
        selectedRef.current,
        readStored(),
      );
      if (next !== selectedRef.current) selectRef.current(next);
    });
    return () => {
      live = false;
    };
  }, [online, state.tacticalBoardsRev, reloadBoards]);

  // The dock or the palette asks for a board.
  useEffect(() => {
    if (focus?.boardId) selectRef.current(focus.boardId);
  }, [focus?.boardId, focus?.nonce]);

  // ---- derived drawing ---------------------------------------------------------

  // Unit positions as they stand now: the screen's copy is held through moves.
  const current = (): TacticalSnapshot | null =>
    replaying
      ? replay.snapshot
      : (tactical.getState().tacticalBoards.get(boardId) ?? null);
  const liveUnits = (): readonly TacticalUnit[] => current()?.units ?? [];
  // A route's drawing is redone only when the route or its preview changes.
  const routeViews = useRef(new WeakMap<object, RouteView>());
  const storedRoutes = snapshot?.routes;
  const routes: RouteView[] = useMemo(
    () =>
      (storedRoutes ?? [])
        .map((route) => {
          const preview = previews.get(route.id);
          const key = preview ?? route;
          const known = routeViews.current.get(key);
          if (known?.route === route) return known;
          const view = {
            route,
            waypoints: preview ? preview.waypoints : waypointsOf(route),
          };
          routeViews.current.set(key, view);
          return view;
        })
        .filter((r) => r.waypoints.length > 0),
    [storedRoutes, previews],
  );

  // A preview stays until the route's next revision arrives.
  useEffect(() => {
    if (!snapshot || previews.size === 0) return;
    const stale = [...previews].filter(([id, p]) => {
      const r = snapshot.routes.find((x) => x.id === id);
      return !r || r.revision > p.revision;
    });
    if (stale.length)
      setPreviews((m) => {
        const next = new Map(m);
        for (const [id] of stale) next.delete(id);
        return next;
      });
  }, [snapshot, previews]);

  const storedStrokes = snapshot?.strokes;
  const archivedThrough = snapshot?.board.annotationsArchivedThrough ?? "";
  const strokes: Stroke[] = useMemo(() => {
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
    const working = (
      replaying ? [] : (state.tacticalWorkingStrokes.get(boardId) ?? [])
    )
      .filter((w) => layers[w.layer])
      .map((w) => ({
        id: w.id,
        color: w.color,
        points: w.points,
        opacity: 0.85,
      }));
    return [...shared, ...working];
  }, [
    storedStrokes,
    archivedThrough,
    layers,
    state.tacticalWorkingStrokes,
    boardId,
    replaying,
  ]);

  const zoneEdits = useZoneEditing({ tactical, snapshot, clock });
  const editing = useRef<ZoneEditing | null>(null);
  const graphicList = useMemo(
    () => (snapshot && layers.mission ? graphicsOf(snapshot) : []),
    [snapshot, layers.mission],
  );
  const graphic = useGraphicPlacing({
    tactical,
    boardId,
    graphics: graphicList,
    placing: mode.kind === "graphic" ? mode.placing : null,
    onDone: endMode,
  });
  const shownZone = zoneEdits.shown;
  const zonesEditable =
    online && !readOnly && can(authority, "tactical.zone.edit");

  // The unit buttons act on the board shown when pressed.
  const liveBoard = useRef(boardId);
  liveBoard.current = snapshot?.boardId ?? boardId;
  const unitActions: UnitActions = useMemo(
    () => ({
      onStatus: (u) =>
        void tactical.send("updateUnitMeta", {
          boardId: liveBoard.current,
          id: u.id,
          role: u.role,
          status: nextStatus(u.status),
        }),
      onRole: (u) =>
        void tactical.send("updateUnitMeta", {
          boardId: liveBoard.current,
          id: u.id,
          role: nextRole(u.role),
          status: u.status,
        }),
      onRemove: (u) =>
        void tactical.send("removeEntity", {
          boardId: liveBoard.current,
          id: u.id,
        }),
    }),
    [tactical],
  );
  const selectedUnitIds = selection.units;
  const selectedZoneStored = selection.zone
    ? (snapshot?.zones.find((z) => `zone:${z.id}` === selection.zone) ?? null)
    : null;
  const deselectZones = () => {
    void zoneEdits.buffer.flush();
    canvas.current?.deselectZones();
  };

  const actions = useBoardActions({
    tactical,
    snapshot,
    current,
    canEdit: caps.canEdit,
    authority,
    selectedUnitIds,
    selectedRouteId,
    ui: {
      startRouteDraw: ({ unitId }) => {
        dispatch({ type: "drawRoute", unitId });
      },
      selectRoute: setSelectedRouteId,
      startMergeRoute: (routeId) => dispatch({ type: "merge", routeId }),
      promptWaypointEta: (routeId, waypointId) => {
        const route = snapshot?.routes.find((r) => r.id === routeId);
        const w = route && waypointsOf(route).find((x) => x.id === waypointId);
        if (w)
          setTPlusEdit({
            routeId,
            waypointId,
            text: w.etaSeconds === null ? "" : String(Math.round(w.etaSeconds)),
          });
      },
    },
    pieHotkey: settings.tacticalPieHotkey,
    reducedMotion: settings.reducedMotion,
    keysBlocked: shortcuts || !!tPlusEdit || !!headerMenu,
    radialBlocked: readOnly || mode.kind === "sketch" || mode.kind === "route",
  });
  const menu = actions.menu;
  editing.current = {
    editable: zonesEditable,
    toBoard: (clientX: number, clientY: number) =>
      flow.screenToFlowPosition(
        { x: clientX, y: clientY },
        { snapToGrid: false },
      ),
    release: zoneEdits.release,
    gesture: zoneEdits.gesture,
    remove: (id: string) => actions.remove([{ kind: "zone", id }]),
  };

  useZoneKeys({
    zone: selectedZoneStored,
    editable: zonesEditable,
    blocked: shortcuts || !!tPlusEdit || !!menu || !!headerMenu,
    buffer: zoneEdits.buffer,
    onDeselect: deselectZones,
  });

  // ---- requests ----------------------------------------------------------------

  const addUnit = () => {
    if (!snapshot) return;
    const at = placementFor(liveUnits());
    const name = callsign.trim() || `U ${snapshot.units.length + 1}`;
    void tactical.createUnit(boardId, name, at.x, at.y);
    setCallsign("");
  };

  const refitLater = () =>
    clock.setTimeout(() => canvas.current?.fit(300), REFIT_DELAY_MS);

  /** Delete or Backspace: the selection goes through the registry's remove actions, unconfirmed as keys are. */
  const removeSelection = (nodes: readonly Node[], edges: readonly Edge[]) => {
    if (readOnly) return;
    const zones = nodes.filter((n) => n.type === "zone");
    actions.remove([
      ...nodes
        .filter((n) => n.type === "unit")
        .map((n) => ({ kind: "unit" as const, id: n.id })),
      ...(zonesEditable
        ? zones.map((n) => ({
            kind: "zone" as const,
            id: n.id.slice("zone:".length),
          }))
        : []),
      ...edges.map((e) => ({ kind: "connection" as const, id: e.id })),
    ]);
  };

  const viewportTimer = useRef<ReturnType<Clock["setTimeout"]> | null>(null);
  const onMoveEnd = (_: unknown, v: Viewport) => {
    if (viewportTimer.current !== null)
      clock.clearTimeout(viewportTimer.current);
    const id = boardId;
    viewportTimer.current = clock.setTimeout(() => {
      viewportTimer.current = null;
      void tactical.send("setViewport", { boardId: id, viewport: v });
    }, VIEWPORT_DEBOUNCE_MS);
  };
  useEffect(
    () => () => {
      if (viewportTimer.current !== null)
        clock.clearTimeout(viewportTimer.current);
    },
    [clock],
  );

  const sendRoute = (route: TacticalRoute, waypoints: Waypoint[]) => {
    setPreviews((m) =>
      new Map(m).set(route.id, { waypoints, revision: route.revision }),
    );
    void (
      tactical.send("updateRoute", {
        boardId,
        id: route.id,
        kind: route.kind,
        status: route.status,
        waypoints,
        priority: (route as Obj).priority ?? 3,
        color: (route as Obj).color ?? "",
        style: (route as Obj).style ?? "",
        visibility: (route as Obj).visibility || "all",
      }) as Promise<boolean>
    ).then((ok) => {
      if (!ok)
        setPreviews((m) => {
          const next = new Map(m);
          next.delete(route.id);
          return next;
        });
    });
  };
  const routeById = (id: string) =>
    routes.find((r) => r.route.id === id) ?? null;

  const onMoveWaypoint = (
    routeId: string,
    index: number,
    at: Point,
    done: boolean,
  ) => {
    const r = routeById(routeId);
    if (!r) return;
    const original = waypointsOf(r.route);
    const p = { x: Math.round(at.x), y: Math.round(at.y) };
    const next = r.waypoints.map((w, i) => (i === index ? { ...w, ...p } : w));
    if (!done) {
      setPreviews((m) =>
        new Map(m).set(routeId, {
          waypoints: next,
          revision: r.route.revision,
        }),
      );
      return;
    }
    const unchanged =
      original[index] && original[index].x === p.x && original[index].y === p.y;
    if (unchanged) {
      setPreviews((m) => {
        const n = new Map(m);
        n.delete(routeId);
        return n;
      });
      return;
    }
    sendRoute(r.route, next);
  };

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

  // ---- the canvas's pointer ----------------------------------------------------

  const toBoard = (e: { clientX: number; clientY: number }) =>
    // The grid holds nodes; a pointer's place is taken as it is, or a
    // sketch would step along the grid.
    flow.screenToFlowPosition(
      { x: e.clientX, y: e.clientY },
      { snapToGrid: false },
    );
  const snapPoint = (p: Point) => ({
    x: snapTo(p.x, settings.tacticalSnapToGrid),
    y: snapTo(p.y, settings.tacticalSnapToGrid),
  });

  const measureOver = (units: readonly TacticalUnit[]): Measure | null => {
    if (mode.kind !== "measure" || ends.length === 0) return null;
    const endPoint = (e: MeasureEnd): Point | null =>
      "unitId" in e ? (units.find((u) => u.id === e.unitId) ?? null) : e;
    return {
      a: endPoint(ends[0]),
      b: ends[1] ? endPoint(ends[1]) : pointer,
    };
  };

  const press = useRef<{ start: Point; points: Point[] } | null>(null);
  const onCaptureDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    const p = toBoard(e);
    if (mode.kind === "graphic") return graphic.down(e, p);
    if (mode.kind === "sketch" || mode.kind === "zone") {
      e.currentTarget.setPointerCapture(e.pointerId);
      press.current = { start: p, points: [p] };
      dispatch({ type: "draft", points: [p] });
    }
  };
  const onCaptureMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    const p = toBoard(e);
    setPointer(p);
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
  const onCaptureUp = (e: ReactPointerEvent<HTMLDivElement>) => {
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
  const onCaptureClick = (e: ReactMouseEvent<HTMLDivElement>) => {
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
  const onCaptureDoubleClick = () => {
    if (mode.kind === "graphic") graphic.doubleClick();
    if (mode.kind !== "route") return;
    if (finishRoute(draft, mode)) endMode();
  };

  // Double-click on empty board pings there.
  const onCanvasDoubleClick = (e: ReactMouseEvent<HTMLDivElement>) => {
    const target = e.target as HTMLElement;
    if (!target.classList?.contains("react-flow__pane") || !snapshot) return;
    // A ping is of the present: none from a replayed past.
    if (!screen.capabilities().canEdit) return;
    const p = toBoard(e);
    void tactical.pingTactical(boardId, Math.round(p.x), Math.round(p.y));
  };

  // ---- menus: one way in, for the right button and the held press --------------

  /** Opens a menu at a gesture, on the element pressed ("unit:…", "zone:…", "link:…", "route:…", "waypoint:…", "board"). */
  const openMenu = (
    kind: "context" | "radial",
    at: { x: number; y: number },
    target: string,
  ) =>
    actions.openAt(
      kind,
      at,
      toBoard({ clientX: at.x, clientY: at.y }),
      pressedTarget(target),
    );
  const menuOpener = useRef(openMenu);
  menuOpener.current = openMenu;
  const longPress = useMemo(
    () =>
      new LongPress(clock, (x, y) =>
        menuOpener.current("radial", { x, y }, "board"),
      ),
    [clock],
  );
  const contextMenu = (
    e: React.MouseEvent | ReactPointerEvent,
    target: string,
  ) => {
    e.preventDefault();
    const at = { x: e.clientX, y: e.clientY };
    longPress.context(() => menuOpener.current("context", at, target));
  };

  // ---- keys --------------------------------------------------------------------

  const open: Partial<Record<Escapable, boolean>> = {
    shortcuts,
    templates: templatesOpen,
    radial: menu?.kind === "radial",
    contextMenu: menu?.kind === "context",
    tPlus: !!tPlusEdit,
    graphicEditor: !!graphic.editing,
    graphicPlacing: mode.kind === "graphic",
    zoneSelection: !!selection.zone,
    merge: mode.kind === "merge",
    routeDrawing: mode.kind === "route",
    zoneDrawing: mode.kind === "zone",
    measuring: mode.kind === "measure",
    routeSelection: !!selectedRouteId,
    sketch: mode.kind === "sketch",
    replay: replaying,
  };
  const close: Partial<Record<Escapable, () => void>> = {
    shortcuts: () => dispatch({ type: "shortcuts", open: false }),
    templates: () => setTemplatesOpen(false),
    radial: actions.close,
    contextMenu: actions.close,
    tPlus: () => setTPlusEdit(null),
    graphicEditor: graphic.closeEditor,
    graphicPlacing: () => {
      if (graphic.dragging) return graphic.abandonDrag();
      graphic.reset();
      endMode();
    },
    zoneSelection: deselectZones,
    merge: endMode,
    routeDrawing: endMode,
    zoneDrawing: endMode,
    measuring: endMode,
    routeSelection: () => setSelectedRouteId(null),
    sketch: endMode,
    replay: () => dispatch({ type: "replay", replay: null }),
  };
  const keys = useRef({ open, close, boardId, readOnly, allowed, dispatch });
  keys.current = { open, close, boardId, readOnly, allowed, dispatch };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const k = keys.current;
      if (isTextField(e.target)) return;
      if (e.key === "Escape") {
        const target = escapeTarget(k.open);
        if (target) {
          e.preventDefault();
          k.close[target]?.();
        }
      } else if (e.key === "?") k.dispatch({ type: "shortcuts" });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [tactical]);

  // Notices that are not persistent leave on their own, each when its time
  // is up, whether or not another notice comes after it.
  useEffect(() => {
    const timers = state.tacticalNotices
      .filter((n) => !n.persistent)
      .map((n) =>
        clock.setTimeout(
          () => tactical.dismissExpiredNotices(),
          Math.max(0, n.at + NOTICE_LIFETIME_MS - clock.now()),
        ),
      );
    return () => timers.forEach((id) => clock.clearTimeout(id));
  }, [state.tacticalNotices, tactical, clock]);

  // The canvas's callbacks stay the same functions across renders, so a
  // remote change to one unit does not redraw every node and edge wrapper.
  const canvasHandlers = useStableHandlers({
    onNodeDragStop: (_: unknown, __: unknown, moved: Node[]) => {
      if (!screen.capabilities().canEdit) return;
      for (const n of moved)
        if (n.type === "zone")
          zoneEdits.moved(n.id.slice("zone:".length), n.position);
        else if (n.type === "unit")
          void tactical.moveUnit(
            boardId,
            n.id,
            Math.round(n.position.x),
            Math.round(n.position.y),
          );
    },
    onConnect: (c: Connection) => {
      if (!screen.capabilities().canEdit) return;
      if (c.source && c.target && c.source !== c.target)
        void tactical.send("createConnection", {
          boardId,
          fromId: c.source,
          toId: c.target,
          kind: linkKind,
        });
    },
    onBeforeDelete: async ({
      nodes,
      edges,
    }: {
      nodes: Node[];
      edges: Edge[];
    }) => {
      removeSelection(nodes, edges);
      // The board's events remove them, once the server agrees.
      return false;
    },
    onPaneClick: () => {
      setSelectedRouteId(null);
      actions.close();
    },
    onNodeContextMenu: (e: ReactMouseEvent, n: Node) =>
      contextMenu(e, n.type === "zone" ? n.id : `unit:${n.id}`),
    onEdgeContextMenu: (e: ReactMouseEvent, edge: Edge) =>
      contextMenu(e, `link:${edge.id}`),
    onPaneContextMenu: (e: ReactMouseEvent | MouseEvent) =>
      contextMenu(e as React.MouseEvent, "board"),
    onMoveEnd,
  });

  // The routes layer and the side panel take props that keep their identity
  // while what they show stays, so a remote unit move redraws neither.
  const routeHandlers = useStableHandlers({
    onSelect: (id: string) => {
      if (mode.kind === "merge") {
        mergeInto(mode.routeId, id);
        return;
      }
      setSelectedRouteId(id);
    },
    onMoveWaypoint,
    onInsertWaypoint: (routeId: string, after: number, p: Point) => {
      const r = routeById(routeId);
      if (!r) return;
      const next = [...r.waypoints];
      next.splice(after + 1, 0, {
        id: `wp-${uuid()}`,
        x: Math.round(p.x),
        y: Math.round(p.y),
        label: "",
        type: "regular",
        status: "pending",
        etaSeconds: null,
      });
      sendRoute(r.route, next);
    },
    onRemoveWaypoint: (routeId: string, index: number) => {
      const r = routeById(routeId);
      const next = r && withoutWaypoint(r.waypoints, index);
      if (r && next) sendRoute(r.route, next);
    },
    onContextMenu: contextMenu,
  });
  const panelSnapshot = useSteadyAcrossMoves(snapshot, followMoves);
  const tabs = useMemo(
    () => boardTabs(panelSnapshot, allowed),
    [panelSnapshot, allowed],
  );
  const missionAllowed = useCallback(
    (c: string) => allowed(c) && !readOnly,
    [allowed, readOnly],
  );
  const onSelection = useCallback(
    (next: CanvasSelection) =>
      setSelection((was) =>
        was.zone === next.zone &&
        was.units.length === next.units.length &&
        was.units.every((id, i) => id === next.units[i])
          ? was
          : next,
      ),
    [],
  );
  const panelHandlers = useStableHandlers({
    onWingRoute: (wingId: string) =>
      dispatch({ type: "drawRoute", unitId: "", wingId }),
  });
  const mission = useMemo(
    () =>
      panelSnapshot && {
        tactical,
        snapshot: panelSnapshot,
        allowed: missionAllowed,
        nameOf,
        clock,
        selfId,
        authority,
        catalog,
        selectedUnitIds,
        selectedRouteId,
        onSelectRoute: setSelectedRouteId,
        onWingRoute: panelHandlers.onWingRoute,
        canEdit: caps.canEdit,
      },
    [
      panelSnapshot,
      tactical,
      missionAllowed,
      nameOf,
      clock,
      selfId,
      authority,
      catalog,
      selectedUnitIds,
      selectedRouteId,
      setSelectedRouteId,
      panelHandlers,
      caps.canEdit,
    ],
  );

  // ---- drawing -----------------------------------------------------------------

  if (!online)
    return (
      <section className="cv-tac" aria-label={t("tac.title")}>
        <p className="cv-tac-empty">{t("tac.offline")}</p>
      </section>
    );

  // Pings and callouts are of the present, so a replay leaves them out.
  const live = selectedId && !replaying ? selectedId : null;
  const pings = live ? (state.tacticalPings.get(live) ?? []) : [];
  const callouts = live ? (state.tacticalCallouts.get(live) ?? []) : [];
  const broadcasts = selectedId
    ? (state.tacticalBroadcasts.get(selectedId) ?? [])
    : [];
  const notices = state.tacticalNotices;
  const panel = snapshot && {
    tactical,
    snapshot,
    allowed: missionAllowed,
    nameOf,
    clock,
    selfId,
    canEdit: caps.canEdit,
  };
  const focusRoute = snapshot
    ? cardRoute(snapshot, selectedRouteId, selectedUnitIds)
    : null;
  const capturing =
    mode.kind === "route" ||
    mode.kind === "sketch" ||
    mode.kind === "measure" ||
    mode.kind === "zone" ||
    mode.kind === "graphic";
  const selectedRoute = selectedRouteId ? routeById(selectedRouteId) : null;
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
        : mode.kind === "graphic" && graphic.draft.length > 0
          ? {
              points: pointer ? [...graphic.draft, pointer] : graphic.draft,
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

  return (
    <section
      className="cv-tac"
      aria-label={t("tac.title")}
      data-testid="tactical"
    >
      <header className="cv-tac-head">
        <BoardPickerRow
          screen={screen}
          tactical={tactical}
          clock={clock}
          boards={boards}
          snapshot={snapshot}
          authority={authority}
          allowed={allowed}
          templatesShown={listed && (!selectedId || !!loadError)}
          panel={panel || null}
          onSelect={select}
          onReloadBoards={reloadBoards}
        />
        {selectedId && snapshot && panel && (
          <BoardTools
            screen={screen}
            tactical={tactical}
            snapshot={snapshot}
            clock={clock}
            panel={panel}
            selectedUnitIds={selectedUnitIds}
            snapshots={snapshots}
            onSnapshots={setSnapshots}
            onAddUnit={addUnit}
            onRefit={refitLater}
            onGraphicReset={graphic.reset}
            onCloned={(made: Obj | null) =>
              void reloadBoards().then(() => {
                const id = made && (made.boardId ?? made.id);
                if (typeof id === "string") select(id);
              })
            }
            replayed={replaying ? replay.snapshot : null}
          />
        )}
      </header>

      <div className="cv-tac-body">
        <div
          className={`cv-tac-canvas${settings.tacticalMinimap ? " has-minimap" : ""}`}
          data-phase={snapshot?.board.phase}
          onDoubleClick={onCanvasDoubleClick}
          // Captured: the canvas's pane keeps its presses to itself.
          onPointerDownCapture={(e) => {
            if (e.button === 2) longPress.press(e.clientX, e.clientY);
          }}
          onMouseDownCapture={(e) => {
            // A press the pointer events missed (a second right press
            // before its release was told) still counts.
            if (e.button === 2 && !longPress.pressed())
              longPress.press(e.clientX, e.clientY);
          }}
          onPointerMoveCapture={(e) => longPress.move(e.clientX, e.clientY)}
          onPointerUpCapture={() => longPress.release()}
          onMouseUpCapture={() => longPress.release()}
        >
          {!listed ? (
            <Spinner />
          ) : boards.length === 0 ? (
            <p className="cv-tac-empty">{t("tac.noBoards")}</p>
          ) : loadError ? (
            <div
              className="cv-tac-empty"
              role="alert"
              data-testid="tac-load-error"
            >
              <p>{t(loadError)}</p>
              <button
                type="button"
                className="cv-button cv-button-primary"
                data-testid="tac-retry"
                onClick={() => select(selectedId)}
              >
                {t("tac.retry")}
              </button>
            </div>
          ) : !snapshot || loadedId !== selectedId ? (
            <Spinner />
          ) : (
            // A fault in the drawing costs the canvas, not the header and
            // panels; another board or the replay's end tries it again.
            <ErrorBoundary
              area="tactical-canvas"
              resetKeys={[loadedId, replaying]}
            >
              <BoardCanvas
                key={loadedId}
                tactical={tactical}
                boardId={snapshot.boardId}
                replayed={replaying ? replay.snapshot : null}
                readOnly={readOnly}
                unitEditable={allowed("tactical.unit.edit")}
                unitRemovable={allowed("tactical.unit.delete")}
                deleteKeys={!selectedRouteId}
                zonesEditable={zonesEditable}
                shownZone={shownZone}
                editing={editing}
                actions={unitActions}
                handlers={canvasHandlers}
                control={canvas}
                onSelection={onSelection}
                initialView={initialView}
                snapToGrid={settings.tacticalSnapToGrid}
                connectable={!readOnly && allowed("tactical.link.create")}
                minimap={settings.tacticalMinimap}
                overlays={(units) => (
                  <>
                    <OverlayLayer
                      pings={pings}
                      callouts={callouts}
                      units={units}
                      nameOf={nameOf}
                      measure={measureOver(units)}
                      drawing={routeDraft}
                      zoneBox={zoneDraft}
                    />
                    {/* Live positions have no place over a replayed past. */}
                    {radar && !replaying && (
                      <FollowLayer
                        link={radar}
                        boardId={snapshot.boardId}
                        units={units}
                      />
                    )}
                  </>
                )}
              >
                <GraphicsLayer
                  graphics={graphic.drawn}
                  labelOf={(g) => graphicLabel(g, snapshot)}
                  archivedThrough={
                    snapshot.board.annotationsArchivedThrough ?? ""
                  }
                />
                <RoutesLayer
                  routes={routes}
                  strokes={strokes}
                  selectedRouteId={
                    mode.kind === "merge" ? mode.routeId : selectedRouteId
                  }
                  editable={
                    !readOnly &&
                    mode.kind === "none" &&
                    allowed("tactical.route.edit")
                  }
                  reducedMotion={settings.reducedMotion}
                  {...routeHandlers}
                />
              </BoardCanvas>
            </ErrorBoundary>
          )}
          {capturing && snapshot && loadedId === selectedId && (
            <div
              className="cv-tac-capture"
              data-testid="tac-capture"
              data-draft-points={draft.length}
              onPointerDown={onCaptureDown}
              onPointerMove={onCaptureMove}
              onPointerUp={onCaptureUp}
              onClick={onCaptureClick}
              onDoubleClick={onCaptureDoubleClick}
            />
          )}
          {snapshot &&
            loadedId === selectedId &&
            snapshot.units.length === 0 &&
            snapshot.zones.length === 0 && (
              <div className="cv-tac-welcome" data-testid="tac-welcome">
                <h3>{t("tac.welcome.title")}</h3>
                <p>{t("tac.welcome.force")}</p>
                <p>{t("tac.welcome.objectives")}</p>
              </div>
            )}
          {hint && (
            <p className="cv-tac-hint" role="status">
              {hint}
            </p>
          )}
          <CanvasTopPanels
            screen={screen}
            tactical={tactical}
            snapshot={snapshot}
            boardId={boardId}
            broadcasts={broadcasts}
            notices={notices}
            panel={panel || null}
            nameOf={nameOf}
          >
            {selectedZoneStored && (
              <ZoneStripDock zone={zoneEdits.shown(selectedZoneStored)}>
                <ZoneEditorStrip
                  zone={zoneEdits.shown(selectedZoneStored)}
                  readOnlyReason={readOnlyReasonKey({
                    replaying,
                    online,
                    canEdit: zonesEditable,
                  })}
                  onStep={(edited) =>
                    zoneEdits.buffer.step(edited, selectedZoneStored)
                  }
                  onRelease={zoneEdits.release}
                  onDelete={() =>
                    actions.remove([
                      { kind: "zone", id: selectedZoneStored.id },
                    ])
                  }
                  onClose={deselectZones}
                />
              </ZoneStripDock>
            )}
          </CanvasTopPanels>
          <RouteChip
            screen={screen}
            tactical={tactical}
            boardId={boardId}
            route={selectedRoute}
          />
          {actions.element}
          {graphic.editing && (
            <GraphicEditor
              key={graphic.editing.id}
              graphic={graphic.editing}
              onClose={graphic.closeEditor}
              onSave={(label, color) =>
                void tactical.send("updateGraphic", {
                  boardId,
                  id: graphic.editing!.id,
                  points: graphic.editing!.points.flatMap((q) => [q.x, q.y]),
                  label,
                  color,
                })
              }
            />
          )}
          <TPlusField
            screen={screen}
            onEta={(edit, eta) => {
              const r = routeById(edit.routeId);
              if (!r) return;
              sendRoute(
                r.route,
                r.waypoints.map((w) =>
                  w.id === edit.waypointId ? { ...w, etaSeconds: eta } : w,
                ),
              );
            }}
          />
          {shortcuts && (
            <Shortcuts
              onClose={() => dispatch({ type: "shortcuts", open: false })}
            />
          )}
          {panel && (
            <ErrorBoundary
              area="tactical-cards"
              variant="row"
              resetKeys={[panel.snapshot.boardId, focusRoute?.id]}
            >
              <div className="cv-tac-bottom">
                <StatusStrip {...panel} />
                {focusRoute && !replaying && (
                  <RouteCard
                    {...panel}
                    route={focusRoute}
                    authority={authority}
                    selectedUnitIds={selectedUnitIds}
                  />
                )}
              </div>
            </ErrorBoundary>
          )}
        </div>
        {panelSnapshot && mission && (
          <ErrorBoundary
            area="tactical-panel"
            resetKeys={[panelSnapshot.boardId, tab]}
          >
            <BoardTabs
              tabs={tabs}
              current={shownTab(tabs, tab)}
              onTab={setTab}
              snapshot={panelSnapshot}
              nameOf={nameOf}
              tactical={tactical}
              offerDownload={offerDownload}
              onReplay={(r) => dispatch({ type: "replay", replay: r })}
              mission={mission}
              radar={radar}
            />
          </ErrorBoundary>
        )}
      </div>
      {templatesOpen && (
        <TemplatesDialog
          connection={storeConnection(tactical)}
          files={templateFiles}
          snapshot={snapshot}
          onClose={() => setTemplatesOpen(false)}
          onCreated={(id) => {
            setTemplatesOpen(false);
            void reloadBoards().then(() => select(id));
          }}
        />
      )}
    </section>
  );

  function mergeInto(sourceId: string, targetId: string) {
    endMode();
    if (sourceId === targetId) return;
    const source = routeById(sourceId);
    const target = routeById(targetId);
    if (!source || !target) return;
    void (
      tactical.send("updateRoute", {
        boardId,
        id: target.route.id,
        kind: target.route.kind,
        status: target.route.status,
        waypoints: [...target.waypoints, ...source.waypoints],
        priority: (target.route as Obj).priority ?? 3,
        color: (target.route as Obj).color ?? "",
        style: (target.route as Obj).style ?? "",
        visibility: (target.route as Obj).visibility || "all",
      }) as Promise<boolean>
    ).then((ok) => {
      if (ok) void tactical.send("removeRoute", { boardId, id: sourceId });
    });
    setSelectedRouteId(targetId);
  }
}
