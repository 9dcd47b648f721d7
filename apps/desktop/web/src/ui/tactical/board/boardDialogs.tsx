/**
 * The board screen's dialogs and what closes them: the action menus and
 * their confirmations, a graphic's editor, a waypoint's T+ field, the
 * shortcut reference and the mission templates, and Escape, which closes the
 * innermost of whatever is open.
 */
import { type ReactNode, useEffect, useRef } from "react";
import { type Escapable, escapeTarget } from "../../../base/tactical/screen";
import type { BoardScreenController } from "../../../base/tactical/screen/controller";
import type {
  TacticalSnapshot,
  TacticalZone,
} from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import { storeConnection } from "../../../base/tactical/templates/connection";
import {
  type TemplateFiles,
  TemplatesDialog,
} from "../templates/TemplatesDialog";
import { ZoneEditorStrip, readOnlyReasonKey } from "../menus";
import { ZoneStripDock } from "./ZoneStripDock";
import { Shortcuts } from "./boardChrome";
import { GraphicEditor, type useGraphicPlacing } from "./boardGraphics";
import type { useBoardRoutes } from "./boardRoutes";
import type { useZoneEditing } from "./boardZones";
import { useReplaying } from "./canvasLayers";
import { TPlusField } from "./canvasOverlays";
import { useScreen } from "./useScreen";

type GraphicPlacing = ReturnType<typeof useGraphicPlacing>;
type BoardRoutes = ReturnType<typeof useBoardRoutes>;

/** The dialogs over the canvas. */
export function CanvasDialogs({
  screen,
  tactical,
  boardId,
  menus,
  graphic,
  routes,
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  boardId: string;
  /** The open action menu or confirmation, if any. */
  menus: ReactNode;
  graphic: GraphicPlacing;
  routes: Pick<BoardRoutes, "routeById" | "sendRoute">;
}) {
  const shortcuts = useScreen(screen, (s) => s.shortcuts);
  return (
    <>
      {menus}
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
          const r = routes.routeById(edit.routeId);
          if (!r) return;
          routes.sendRoute(
            r.route,
            r.waypoints.map((w) =>
              w.id === edit.waypointId ? { ...w, etaSeconds: eta } : w,
            ),
          );
        }}
      />
      {shortcuts && (
        <Shortcuts
          onClose={() => screen.dispatch({ type: "shortcuts", open: false })}
        />
      )}
    </>
  );
}

/** The selected zone's editor strip, read-only with its reason where edits cannot reach the zone. */
export function SelectedZoneStrip({
  screen,
  zone,
  zoneEdits,
  editable,
  online,
  onDelete,
  onClose,
}: {
  screen: BoardScreenController;
  zone: TacticalZone;
  zoneEdits: ReturnType<typeof useZoneEditing>;
  editable: boolean;
  online: boolean;
  onDelete(): void;
  onClose(): void;
}) {
  const replaying = useReplaying(screen);
  return (
    <ZoneStripDock zone={zoneEdits.shown(zone)}>
      <ZoneEditorStrip
        zone={zoneEdits.shown(zone)}
        readOnlyReason={readOnlyReasonKey({
          replaying,
          online,
          canEdit: editable,
        })}
        onStep={(edited) => zoneEdits.buffer.step(edited, zone)}
        onRelease={zoneEdits.release}
        onDelete={onDelete}
        onClose={onClose}
      />
    </ZoneStripDock>
  );
}

/** The mission templates: a board made from one opens at once. */
export function BoardTemplates({
  screen,
  tactical,
  files,
  snapshot,
  onCreated,
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  files: TemplateFiles;
  snapshot: TacticalSnapshot | null;
  onCreated(boardId: string): void;
}) {
  const open = useScreen(screen, (s) => s.templatesOpen);
  if (!open) return null;
  const close = () => screen.dispatch({ type: "templates", open: false });
  return (
    <TemplatesDialog
      connection={storeConnection(tactical)}
      files={files}
      snapshot={snapshot}
      onClose={close}
      onCreated={(id) => {
        close();
        onCreated(id);
      }}
    />
  );
}

const isTextField = (t: EventTarget | null) =>
  t instanceof HTMLElement &&
  (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName));

/**
 * Escape closes the innermost of what is open (a text field keeps its
 * Escape), and "?" shows the shortcut reference. What is open is read at the
 * key, so the listener is added once.
 */
export function useEscapeKeys({
  screen,
  replaying,
  menu,
  graphic,
  zoneSelected,
  closeMenu,
  deselectZones,
}: {
  screen: BoardScreenController;
  replaying: boolean;
  menu: "context" | "radial" | null;
  graphic: GraphicPlacing;
  zoneSelected: boolean;
  closeMenu(): void;
  deselectZones(): void;
}) {
  const { mode, shortcuts, templatesOpen, tPlus, selectedRouteId } = useScreen(
    screen,
    (s) => s,
  );
  const dispatch = screen.dispatch;
  const endMode = () => dispatch({ type: "endMode" });
  const open: Partial<Record<Escapable, boolean>> = {
    shortcuts,
    templates: templatesOpen,
    radial: menu === "radial",
    contextMenu: menu === "context",
    tPlus: !!tPlus,
    graphicEditor: !!graphic.editing,
    graphicPlacing: mode.kind === "graphic",
    zoneSelection: zoneSelected,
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
    templates: () => dispatch({ type: "templates", open: false }),
    radial: closeMenu,
    contextMenu: closeMenu,
    tPlus: () => dispatch({ type: "editTPlus", edit: null }),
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
    routeSelection: () => dispatch({ type: "selectRoute", id: null }),
    sketch: endMode,
    replay: () => dispatch({ type: "replay", replay: null }),
  };
  const keys = useRef({ open, close, dispatch });
  keys.current = { open, close, dispatch };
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
  }, [screen]);
}
