/**
 * What the canvas does with the pointer and keys outside the drawing tools:
 * drags and links sent to the board, Delete through the board's remove
 * actions, menus at a right click or a held press, a ping at a double click
 * on bare board, and the view kept for the next visit.
 */
import type { Connection, Edge, Node } from "@xyflow/react";
import {
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  useEffect,
  useMemo,
  useRef,
} from "react";
import type { Clock } from "../../../base/env";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import {
  LongPress,
  VIEWPORT_DEBOUNCE_MS,
  type Viewport,
} from "../../../base/tactical/screen";
import type { BoardScreenController } from "../../../base/tactical/screen/controller";
import type { TacticalStore } from "../../../base/tactical/store";
import { pressedTarget, type useBoardActions } from "./boardActions";
import type { useZoneEditing } from "./boardZones";
import { useStableHandlers } from "./stableHandlers";
import { useScreen } from "./useScreen";

type Point = { x: number; y: number };

export function useCanvasGestures({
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
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  clock: Clock;
  boardId: string;
  snapshot: TacticalSnapshot | null;
  readOnly: boolean;
  zonesEditable: boolean;
  actions: ReturnType<typeof useBoardActions>;
  zoneEdits: ReturnType<typeof useZoneEditing>;
  toBoard(e: { clientX: number; clientY: number }): Point;
}) {
  const linkKind = useScreen(screen, (s) => s.linkKind);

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

  // Double-click on empty board pings there.
  const onDoubleClick = (e: ReactMouseEvent<HTMLDivElement>) => {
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

  // The canvas's callbacks stay the same functions across renders, so a
  // remote change to one unit does not redraw every node and edge wrapper.
  const handlers = useStableHandlers({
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
      screen.dispatch({ type: "selectRoute", id: null });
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

  /**
   * The canvas's own presses, captured: its pane keeps them to itself. A held
   * right press opens the radial menu.
   */
  const pane = {
    onDoubleClick,
    onPointerDownCapture: (e: ReactPointerEvent) => {
      if (e.button === 2) longPress.press(e.clientX, e.clientY);
    },
    onMouseDownCapture: (e: ReactMouseEvent) => {
      // A press the pointer events missed (a second right press
      // before its release was told) still counts.
      if (e.button === 2 && !longPress.pressed())
        longPress.press(e.clientX, e.clientY);
    },
    onPointerMoveCapture: (e: ReactPointerEvent) =>
      longPress.move(e.clientX, e.clientY),
    onPointerUpCapture: () => longPress.release(),
    onMouseUpCapture: () => longPress.release(),
  };

  return { handlers, contextMenu, pane };
}
