/**
 * The board's canvas with its own node and edge state, following the board's
 * live copy by itself. A unit moved by someone else redraws this and the
 * moved node; the screen around it, its header and side panel, keep what
 * they drew, since a move changes nothing they show.
 */
import {
  Background,
  type Connection,
  type Edge,
  type EdgeChange,
  type Node,
  type NodeChange,
  type OnBeforeDelete,
  type OnMove,
  ReactFlow,
  applyEdgeChanges,
  applyNodeChanges,
  getNodesBounds,
  useStoreApi,
} from "@xyflow/react";
import {
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
  type MutableRefObject,
  type ReactNode,
  useCallback,
  useEffect,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
} from "react";
import type {
  TacticalSnapshot,
  TacticalUnit,
  TacticalZone,
} from "../../../base/tactical/model";
import { type Viewport, waypointsOf } from "../../../base/tactical/screen";
import {
  type Box,
  type Insets,
  planBounds,
} from "../../../base/tactical/screen/framing";
import type { TacticalStore } from "../../../base/tactical/store";
import type { ZoneEditing } from "./boardZones";
import {
  type UnitActions,
  carryCanvasState,
  useBoardEdges,
  useBoardNodes,
} from "./canvasNodes";
import { FarDetail } from "./FarDetail";
import { useFraming } from "./Framing";
import { useI18n } from "../../context";
import { LateMiniMap } from "./LateMiniMap";
import { EDGE_TYPES, NODE_TYPES } from "./nodes";
import { useLiveBoard } from "./steady";

// The canvas's options, made once: a new object per render would count as a
// change to the canvas.
const SNAP_GRID: [number, number] = [16, 16];
const PRO_OPTIONS = { hideAttribution: true };
const DELETE_KEYS = ["Delete", "Backspace"];
const minimapColor = (n: Node) =>
  n.type === "zone" ? "rgba(250, 204, 21, 0.25)" : "var(--cv-cyan)";
const NO_IDS: string[] = [];

// What the canvas's own panels take along its edges, in screen pixels: the
// layer checks at the top, the status strip at the bottom left and the
// overview at the bottom right. A fit keeps the plan clear of them.
const INSETS: Insets = { top: 56, right: 24, bottom: 88, left: 24 };
const INSETS_WITH_MAP: Insets = { ...INSETS, bottom: 136 };

// An arrow key moves a focused unit by a grid step, or by four with Shift.
const ARROWS: Record<string, [number, number]> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
};
const FREE_STEP = 5;
// A board with more nodes than this draws only those in view. Opened at a
// readable zoom, a busy board shows a tenth of its units; drawing the rest
// would cost its opening the layout and paint of thousands of elements no one
// sees, and each remote move a pass over every node's subscription. A smaller
// board keeps every node in the page, for the keyboard and screen readers.
export const DRAW_VISIBLE_ABOVE = 200;
// The overview, kept small enough to leave a 1280×800 board its corner.
const MINIMAP_STYLE = { width: 168, height: 112 };

/** What the screen may ask of the canvas. */
export interface CanvasControl {
  deselectZones(): void;
  /** Frames the plan again, easing over `duration` ms. */
  fit(duration?: number): void;
}

/** The canvas's selection: unit ids, and the selected zone's node id. */
export interface CanvasSelection {
  units: string[];
  zone: string | null;
}

export const NO_SELECTION: CanvasSelection = { units: NO_IDS, zone: null };

/** The canvas's callbacks, kept the same functions by the screen. */
export interface CanvasHandlers {
  onNodeDragStop(e: unknown, node: unknown, moved: Node[]): void;
  onConnect(c: Connection): void;
  onBeforeDelete: OnBeforeDelete;
  onPaneClick(): void;
  onNodeContextMenu(e: ReactMouseEvent, n: Node): void;
  onEdgeContextMenu(e: ReactMouseEvent, edge: Edge): void;
  onPaneContextMenu(e: ReactMouseEvent | MouseEvent): void;
  onMoveEnd: OnMove;
}

export function BoardCanvas({
  tactical,
  boardId,
  replayed,
  readOnly,
  deleteKeys,
  unitEditable,
  unitRemovable,
  zonesEditable,
  shownZone,
  editing,
  actions,
  handlers,
  control,
  onSelection,
  initialView,
  snapToGrid,
  connectable,
  minimap,
  overlays,
  children,
}: {
  tactical: TacticalStore;
  boardId: string;
  /** A replayed copy shown in place of the live board. */
  replayed: TacticalSnapshot | null;
  readOnly: boolean;
  /**
   * Delete and Backspace remove the canvas's own selection. Off while the
   * board's actions own them (a selected route), which the canvas would
   * otherwise swallow.
   */
  deleteKeys: boolean;
  /** Whether the caller may edit and move units, and delete them. */
  unitEditable?: boolean;
  unitRemovable?: boolean;
  zonesEditable: boolean;
  shownZone(zone: TacticalZone): TacticalZone;
  editing: MutableRefObject<ZoneEditing | null>;
  actions: UnitActions;
  handlers: CanvasHandlers;
  control: MutableRefObject<CanvasControl | null>;
  onSelection(selection: CanvasSelection): void;
  initialView: Viewport | null;
  snapToGrid: boolean;
  connectable: boolean;
  minimap: boolean;
  /** What is drawn at unit positions, as they stand now. */
  overlays(units: readonly TacticalUnit[]): ReactNode;
  /** Layers that show no unit positions. */
  children: ReactNode;
}) {
  const { t, locale } = useI18n();
  // The canvas's own spoken hints, in the page's language.
  const ariaLabels = useMemo(
    () => ({
      "node.a11yDescription.default": t("tac.flow.node"),
      "node.a11yDescription.keyboardDisabled": t("tac.flow.nodeMovable"),
      "node.a11yDescription.ariaLiveMessage": (move: {
        direction: string;
        x: number;
        y: number;
      }) =>
        t("tac.flow.moved", {
          direction: t(`tac.flow.direction.${move.direction}`),
          x: String(move.x),
          y: String(move.y),
        }),
      "edge.a11yDescription.default": t("tac.flow.edge"),
      "minimap.ariaLabel": t("tac.overview"),
      "handle.ariaLabel": t("tac.flow.handle"),
    }),
    // The texts change with the language; `t` itself stays the same.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [t, locale],
  );
  const live = useLiveBoard(tactical, boardId);
  const snapshot = replayed ?? live;
  const derivedNodes = useBoardNodes({
    snapshot,
    readOnly,
    unitEditable,
    unitRemovable,
    zonesEditable,
    shownZone,
    editing,
    actions,
  });
  const derivedEdges = useBoardEdges(snapshot);
  const [flowNodes, setFlowNodes] = useState<Node[]>([]);
  const [flowEdges, setFlowEdges] = useState<Edge[]>([]);

  // The canvas keeps what it measured, selected and is dragging across board
  // changes. Carried over while rendering, not in an effect after it: a board
  // change then costs one render and one commit, not two.
  const [nodesFrom, setNodesFrom] = useState<Node[] | null>(null);
  if (nodesFrom !== derivedNodes) {
    setNodesFrom(derivedNodes);
    setFlowNodes((prev) =>
      carryCanvasState(
        prev,
        derivedNodes,
        (n, o) => ({
          ...n,
          // A size the node is made with is its size; others, the canvas measured.
          measured: n.measured ?? o.measured,
          selected: o.selected,
          dragging: o.dragging,
          position: o.dragging ? o.position : n.position,
        }),
        // A node left where a drag dropped it goes back to its board place.
        (n, o) =>
          !!o.dragging ||
          (o.position.x === n.position.x && o.position.y === n.position.y),
      ),
    );
  }
  const [edgesFrom, setEdgesFrom] = useState<Edge[] | null>(null);
  if (edgesFrom !== derivedEdges) {
    setEdgesFrom(derivedEdges);
    setFlowEdges((prev) =>
      carryCanvasState(prev, derivedEdges, (e, o) => ({
        ...e,
        selected: o.selected,
      })),
    );
  }

  // The plan's bounds as drawn: its nodes, and every route's waypoints.
  const plan = useRef<() => Box | null>(() => null);
  plan.current = () =>
    planBounds(
      flowNodes.length > 0 ? [getNodesBounds(flowNodes)] : [],
      (snapshot?.routes ?? []).flatMap(waypointsOf),
    );
  const framing = useFraming({
    plan: () => plan.current(),
    initialView,
    insets: minimap ? INSETS_WITH_MAP : INSETS,
  });
  const { onMoveEnd: movedTo } = handlers;
  const { moved: viewMoved, fit } = framing;
  const onMoveEnd: OnMove = useCallback(
    (e, v) => {
      viewMoved(!!e);
      movedTo(e, v);
    },
    [viewMoved, movedTo],
  );

  useImperativeHandle(
    control,
    () => ({
      deselectZones: () =>
        setFlowNodes((ns) =>
          ns.map((n) =>
            n.type === "zone" && n.selected ? { ...n, selected: false } : n,
          ),
        ),
      fit,
    }),
    [fit],
  );

  // Arrow keys on a focused unit move it on the board, as a drag does. The
  // canvas's own arrow moves would only shift the selection on this screen.
  const store = useStoreApi();
  const shown = useRef(flowNodes);
  shown.current = flowNodes;
  const { onNodeDragStop } = handlers;
  const onKeyDownCapture = useCallback(
    (e: ReactKeyboardEvent<HTMLDivElement>) => {
      const step = ARROWS[e.key];
      const el = e.target as HTMLElement;
      if (!step || e.altKey || e.ctrlKey || e.metaKey) return;
      if (!el.classList?.contains("react-flow__node-unit")) return;
      const node = shown.current.find((n) => n.id === el.dataset.id);
      if (!node) return;
      e.preventDefault();
      e.stopPropagation();
      // Locked, replayed or without the right to move units: it stays.
      if (!node.draggable) return;
      const grid = snapToGrid ? SNAP_GRID[0] : FREE_STEP;
      const by = grid * (e.shiftKey ? 4 : 1);
      const snap = (v: number) =>
        snapToGrid ? Math.round(v / grid) * grid : v;
      const position = {
        x: snap(node.position.x + step[0] * by),
        y: snap(node.position.y + step[1] * by),
      };
      const moved = { ...node, position };
      store.setState({
        ariaLiveMessage: ariaLabels["node.a11yDescription.ariaLiveMessage"]({
          direction: e.key.slice("Arrow".length).toLowerCase(),
          x: position.x,
          y: position.y,
        }),
      });
      onNodeDragStop(e, moved, [moved]);
    },
    [onNodeDragStop, snapToGrid, store, ariaLabels],
  );

  // The screen hears of the selection only when it changes.
  const unitKey = flowNodes
    .filter((n) => n.selected && n.type === "unit")
    .map((n) => n.id)
    .join("\n");
  const zone =
    flowNodes.find((n) => n.selected && n.type === "zone")?.id ?? null;
  useEffect(() => {
    onSelection({ units: unitKey ? unitKey.split("\n") : NO_IDS, zone });
  }, [unitKey, zone, onSelection]);

  const [changes] = useState(() => ({
    onNodesChange: (c: NodeChange[]) =>
      setFlowNodes((ns) => applyNodeChanges(c, ns)),
    onEdgesChange: (c: EdgeChange[]) =>
      setFlowEdges((es) => applyEdgeChanges(c, es)),
  }));

  return (
    <ReactFlow
      nodes={flowNodes}
      edges={flowEdges}
      nodeTypes={NODE_TYPES}
      edgeTypes={EDGE_TYPES}
      {...changes}
      {...handlers}
      onMoveEnd={onMoveEnd}
      onKeyDownCapture={onKeyDownCapture}
      deleteKeyCode={readOnly || !deleteKeys ? null : DELETE_KEYS}
      defaultViewport={initialView ?? undefined}
      snapToGrid={snapToGrid}
      snapGrid={SNAP_GRID}
      zoomOnDoubleClick={false}
      nodesConnectable={connectable}
      minZoom={0.1}
      maxZoom={4}
      proOptions={PRO_OPTIONS}
      ariaLabelConfig={ariaLabels}
      onlyRenderVisibleElements={flowNodes.length > DRAW_VISIBLE_ABOVE}
    >
      <Background gap={16} color="var(--cv-border)" />
      <FarDetail />
      {minimap && (
        <LateMiniMap
          style={MINIMAP_STYLE}
          pannable
          zoomable
          bgColor="var(--cv-panel)"
          // The veil over what lies outside the view, in the theme's own
          // ground colour, so a light board is not greyed.
          maskColor="color-mix(in srgb, var(--cv-bg) 60%, transparent)"
          ariaLabel={t("tac.overview")}
          nodeColor={minimapColor}
        />
      )}
      {children}
      {overlays(snapshot?.units ?? NO_UNITS)}
    </ReactFlow>
  );
}

const NO_UNITS: readonly TacticalUnit[] = [];
