/**
 * The Tactical section: one board at a time, with its two header rows, the
 * canvas of units, links, routes, zones and sketches, the short-lived pings
 * and callouts, the overlays and the side panel's tabs.
 */
import { ReactFlowProvider, useReactFlow } from "@xyflow/react";
import "@xyflow/react/dist/style.css";
import "./board.css";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { can } from "../../../base/tactical/authority";
import type {
  TacticalSnapshot,
  TacticalUnit,
} from "../../../base/tactical/model";
import { NOTICE_LIFETIME_MS } from "../../../base/tactical/notices";
import { useI18n } from "../../context";
import {
  REFIT_DELAY_MS,
  boardTabs,
  nextRole,
  nextStatus,
  placementFor,
  shownTab,
  waypointsOf,
} from "../../../base/tactical/screen";
import type { TacticalStore } from "../../../base/tactical/store";
import type { DownloadOutcome } from "../../../platform/host/bridge";
import type { Settings } from "../../../base/settings/record";
import type { Clock } from "../../../base/env";
import { ErrorBoundary } from "../../kit/ErrorBoundary";
import { BoardTabs } from "./BoardTabs";
import type { TemplateFiles } from "../templates/TemplatesDialog";
import { PAGE_TEMPLATE_FILES } from "../templates/files";
import { useBoardActions } from "./boardActions";
import { type ZoneEditing, useZoneEditing } from "./boardZones";
import { useStableHandlers } from "./stableHandlers";
import {
  BoardScreenController,
  type TPlusEdit,
  initialScreenState,
} from "../../../base/tactical/screen/controller";
import { useCapabilities, useScreen } from "./useScreen";
import { BoardTools } from "./BoardTools";
import { BoardPickerRow } from "./BoardPicker";
import { CanvasTopPanels, RouteChip } from "./canvasOverlays";
import { useSteadyAcrossMoves, useSteadyTactical } from "./steady";
import type { UnitActions } from "./canvasNodes";
import {
  BoardCanvas,
  type CanvasControl,
  type CanvasSelection,
  NO_SELECTION,
} from "./BoardCanvas";
import { useGraphicPlacing } from "./boardGraphics";
import { graphicsOf } from "../../../base/tactical/graphics";
import { useZoneKeys } from "../menus";
import { cardRoute } from "../../../base/tactical/mission/rules";
import type { CatalogSource } from "../../catalog/useCatalog";
import type { RadarLink } from "../../../base/tactical/radar/link";
import { useBoardOpening } from "./boardOpening";
import { useBoardRoutes } from "./boardRoutes";
import { useCanvasGestures } from "./canvasGestures";
import {
  BoardLayers,
  BoardOverlays,
  BoardWelcome,
  CanvasFootCards,
  CanvasStatus,
  CaptureLayer,
  ToolHint,
  useBoardStrokes,
} from "./canvasLayers";
import {
  BoardTemplates,
  CanvasDialogs,
  SelectedZoneStrip,
  useEscapeKeys,
} from "./boardDialogs";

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
    selectedRouteId,
    layers,
    headerMenu,
    shortcuts,
    tPlus: tPlusEdit,
    callsign,
    replay,
  } = ui;
  const setSelectedRouteId = useCallback(
    (id: string | null) => dispatch({ type: "selectRoute", id }),
    [dispatch],
  );
  const setTPlusEdit = (edit: TPlusEdit | null) =>
    dispatch({ type: "editTPlus", edit });
  const setCallsign = (text: string) => dispatch({ type: "callsign", text });
  const endMode = () => dispatch({ type: "endMode" });
  const [pointer, setPointer] = useState<Point | null>(null);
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

  const {
    boards,
    listed,
    loadedId,
    initialView,
    loadError,
    snapshots,
    setSnapshots,
    select,
    reloadBoards,
  } = useBoardOpening({
    screen,
    tactical,
    clock,
    online,
    selectedId,
    boardsRev: state.tacticalBoardsRev,
    focus,
    onReset: () => {
      boardRoutes.clearPreviews();
      graphic.reset();
      setSelection(NO_SELECTION);
    },
  });

  // ---- derived drawing ---------------------------------------------------------

  // Unit positions as they stand now: the screen's copy is held through moves.
  const current = (): TacticalSnapshot | null =>
    replaying
      ? replay.snapshot
      : (tactical.getState().tacticalBoards.get(boardId) ?? null);
  const liveUnits = (): readonly TacticalUnit[] => current()?.units ?? [];
  const strokes = useBoardStrokes({
    snapshot,
    layers,
    working: state.tacticalWorkingStrokes.get(boardId),
    replaying,
  });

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

  // ---- the canvas's pointer ----------------------------------------------------

  const toBoard = (e: { clientX: number; clientY: number }) =>
    // The grid holds nodes; a pointer's place is taken as it is, or a
    // sketch would step along the grid.
    flow.screenToFlowPosition(
      { x: e.clientX, y: e.clientY },
      { snapToGrid: false },
    );
  const gestures = useCanvasGestures({
    screen,
    tactical,
    clock,
    boardId,
    snapshot,
    readOnly,
    zonesEditable,
    actions,
    zoneEdits,
    toBoard,
  });
  const boardRoutes = useBoardRoutes({
    screen,
    tactical,
    boardId,
    snapshot,
    onContextMenu: gestures.contextMenu,
  });
  const { routes, routeById } = boardRoutes;

  useEscapeKeys({
    screen,
    replaying,
    menu: menu?.kind ?? null,
    graphic,
    zoneSelected: !!selection.zone,
    closeMenu: actions.close,
    deselectZones,
  });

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

  // A board already drawn stays while the link comes back, read-only: taking
  // it down and drawing it again costs a large board seconds.
  if (!online && !snapshot)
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
  const selectedRoute = selectedRouteId ? routeById(selectedRouteId) : null;
  const shown = !!snapshot && loadedId === selectedId;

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
          {...gestures.pane}
        >
          <CanvasStatus
            listed={listed}
            empty={boards.length === 0}
            loadError={loadError}
            board={shown ? snapshot : null}
            onRetry={() => select(selectedId)}
          >
            {(board) => (
              // A fault in the drawing costs the canvas, not the header and
              // panels; another board or the replay's end tries it again.
              <ErrorBoundary
                area="tactical-canvas"
                resetKeys={[loadedId, replaying]}
              >
                <BoardCanvas
                  key={loadedId}
                  tactical={tactical}
                  boardId={board.boardId}
                  replayed={replaying ? replay.snapshot : null}
                  readOnly={readOnly}
                  unitEditable={allowed("tactical.unit.edit")}
                  unitRemovable={allowed("tactical.unit.delete")}
                  deleteKeys={!selectedRouteId}
                  zonesEditable={zonesEditable}
                  shownZone={shownZone}
                  editing={editing}
                  actions={unitActions}
                  handlers={gestures.handlers}
                  control={canvas}
                  onSelection={onSelection}
                  initialView={initialView}
                  snapToGrid={settings.tacticalSnapToGrid}
                  connectable={!readOnly && allowed("tactical.link.create")}
                  minimap={settings.tacticalMinimap}
                  overlays={(units) => (
                    <BoardOverlays
                      screen={screen}
                      units={units}
                      pointer={pointer}
                      graphicDraft={graphic.draft}
                      pings={pings}
                      callouts={callouts}
                      nameOf={nameOf}
                      radar={replaying ? null : (radar ?? null)}
                      boardId={board.boardId}
                    />
                  )}
                >
                  <BoardLayers
                    screen={screen}
                    snapshot={board}
                    graphics={graphic.drawn}
                    routes={routes}
                    strokes={strokes}
                    editable={!readOnly && allowed("tactical.route.edit")}
                    reducedMotion={settings.reducedMotion}
                    handlers={boardRoutes.handlers}
                  />
                </BoardCanvas>
              </ErrorBoundary>
            )}
          </CanvasStatus>
          <CaptureLayer
            screen={screen}
            tactical={tactical}
            boardId={boardId}
            shown={shown}
            strokes={strokes}
            graphic={graphic}
            toBoard={toBoard}
            liveUnits={liveUnits}
            snapToGrid={settings.tacticalSnapToGrid}
            onPointer={setPointer}
          />
          {shown &&
            snapshot &&
            snapshot.units.length === 0 &&
            snapshot.zones.length === 0 && <BoardWelcome />}
          <ToolHint screen={screen} />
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
              <SelectedZoneStrip
                screen={screen}
                zone={selectedZoneStored}
                zoneEdits={zoneEdits}
                editable={zonesEditable}
                online={online}
                onDelete={() =>
                  actions.remove([{ kind: "zone", id: selectedZoneStored.id }])
                }
                onClose={deselectZones}
              />
            )}
          </CanvasTopPanels>
          <RouteChip
            screen={screen}
            tactical={tactical}
            boardId={boardId}
            route={selectedRoute}
          />
          <CanvasDialogs
            screen={screen}
            tactical={tactical}
            boardId={boardId}
            menus={actions.element}
            graphic={graphic}
            routes={boardRoutes}
          />
          {panel && (
            <CanvasFootCards
              screen={screen}
              panel={panel}
              route={focusRoute}
              authority={authority}
              selectedUnitIds={selectedUnitIds}
            />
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
      <BoardTemplates
        screen={screen}
        tactical={tactical}
        files={templateFiles}
        snapshot={snapshot}
        onCreated={(id) => void reloadBoards().then(() => select(id))}
      />
    </section>
  );
}
