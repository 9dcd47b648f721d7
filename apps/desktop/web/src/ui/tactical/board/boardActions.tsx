/**
 * The board's actions on its four surfaces: the context menu at a right
 * click, the radial menu at a held right button or the radial hotkey, the
 * action hotkeys, and the palette while the screen is mounted. Every
 * surface builds its context from the board as it is now, so a menu left
 * open acts on the current copy, not the one it was opened on.
 */
import { type ReactNode, useEffect, useRef, useState } from "react";
import type { TacticalAuthority } from "../../../base/tactical/authority";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import type {
  ActionContext,
  ActionResult,
  ActionTarget,
  ActionUi,
  TacticalAction,
} from "../../../base/tactical/actions/types";
import {
  ContextMenu,
  RadialMenu,
  installTacticalPaletteSource,
  menuTargets,
  objectsAt,
  tacticalActions,
  useTacticalActionKeys,
} from "../menus";

type Point = { x: number; y: number };

export interface OpenActionMenu {
  kind: "context" | "radial";
  /** Window pixels of the gesture. */
  at: Point;
  /** Board coordinates of the gesture, when there was one. */
  point?: Point;
  targets: ActionTarget[];
  below: ActionTarget[];
}

export interface BoardActionsOptions {
  tactical: TacticalStore;
  snapshot: TacticalSnapshot | null;
  /** The board as it stands now, unit positions included. */
  current?(): TacticalSnapshot | null;
  /** Writes may reach the board shown: online, and not a replay. */
  canEdit: boolean;
  authority: TacticalAuthority | null;
  selectedUnitIds: readonly string[];
  selectedRouteId: string | null;
  ui: ActionUi;
  pieHotkey?: string;
  reducedMotion: boolean;
  /** Something else holds the keyboard (a dialog, an editor, a drawing mode). */
  keysBlocked: boolean;
  /** The radial menu is not offered now (read-only, sketching, drawing a route). */
  radialBlocked: boolean;
}

export function useBoardActions(o: BoardActionsOptions) {
  const registry = tacticalActions();
  const [menu, setMenu] = useState<OpenActionMenu | null>(null);
  const mouse = useRef<Point>({ x: 0, y: 0 });
  const boardId = o.snapshot?.boardId ?? "";
  const workingStrokes = o.tactical
    .getState()
    .tacticalWorkingStrokes.get(boardId);

  const context = (
    snapshot: TacticalSnapshot,
    targets: ActionTarget[],
    point?: Point,
  ): ActionContext => ({
    boardId: snapshot.boardId,
    snapshot,
    targets,
    selectedUnitIds: [...o.selectedUnitIds],
    point,
    canEdit: o.canEdit,
    authority: o.authority,
    connection: o.tactical,
    ui: o.ui,
    workingStrokes: workingStrokes ? [...workingStrokes] : [],
  });

  /** The selected route, else the selected units; null when nothing is selected. */
  const selectionTargets = (): ActionTarget[] =>
    o.selectedRouteId
      ? [{ kind: "route", id: o.selectedRouteId }]
      : o.selectedUnitIds.map((id) => ({ kind: "unit", id }));

  const board = () => o.current?.() ?? o.snapshot;
  const contexts = () => {
    const now = board();
    if (!now) return null;
    const chosen = selectionTargets();
    return {
      selection: chosen.length ? context(now, chosen) : null,
      canvas: context(now, [{ kind: "canvas", id: now.boardId }]),
    };
  };

  const latest = useRef(contexts);
  latest.current = contexts;

  // The palette reads the screen's contexts only while the screen is mounted.
  useEffect(
    () =>
      installTacticalPaletteSource(() => {
        const c = latest.current();
        if (!c) return [];
        return [
          ...(c.selection
            ? [{ scope: "selection" as const, ctx: c.selection }]
            : []),
          { scope: "canvas" as const, ctx: c.canvas },
        ];
      }),
    [],
  );

  // Requests on the open board carry the client's own verdict on them.
  useEffect(() => {
    if (!boardId) return;
    o.tactical.setTacticalAuthorityPredictionProvider(
      o.tactical.predictionFor(boardId),
    );
    return () => o.tactical.setTacticalAuthorityPredictionProvider(null);
  }, [o.tactical, boardId]);

  useEffect(() => {
    const track = (e: MouseEvent) => {
      mouse.current = { x: e.clientX, y: e.clientY };
    };
    window.addEventListener("mousemove", track);
    return () => window.removeEventListener("mousemove", track);
  }, []);

  // Menus close on every board change.
  useEffect(() => setMenu(null), [boardId]);

  const onResult = (action: TacticalAction, result: ActionResult) => {
    if (!result.ok)
      o.tactical.pushTacticalNotice(action.label, result.message, "error");
  };

  const c = contexts();
  useTacticalActionKeys({
    registry,
    selection: c?.selection ?? null,
    canvas: c?.canvas ?? null,
    pieHotkey: o.pieHotkey,
    enabled: !!c && !o.keysBlocked && !menu,
    openRadial: (ctx) => {
      if (o.radialBlocked) return;
      setMenu({
        kind: "radial",
        at: { ...mouse.current },
        targets: ctx.targets,
        below: [],
      });
    },
    onResult,
  });

  /**
   * Opens a menu at a gesture: on the pressed object, or on the first
   * object the board finds under the point; the rest is offered as below.
   */
  const openAt = (
    kind: OpenActionMenu["kind"],
    at: Point,
    point: Point,
    pressed: ActionTarget | null,
  ) => {
    const now = board();
    if (!now) return;
    if (kind === "radial" && o.radialBlocked) return;
    const under = objectsAt(now, point, {
      workingStrokes: workingStrokes ?? [],
    });
    const { targets, below } = menuTargets(under, pressed, o.selectedUnitIds);
    if (targets.length === 0) return;
    setMenu({ kind, at, point, targets, below });
  };

  let element: ReactNode = null;
  const shown = menu && board();
  if (menu && shown) {
    const props = {
      registry,
      ctx: context(shown, menu.targets, menu.point),
      below: menu.below,
      at: menu.at,
      onClose: () => setMenu(null),
      onRetarget: (target: ActionTarget) =>
        setMenu({
          ...menu,
          targets: [target],
          below: menu.below.filter(
            (t) => t.kind !== target.kind || t.id !== target.id,
          ),
        }),
      onResult,
    };
    element =
      menu.kind === "context" ? (
        <ContextMenu key={menuKey(menu)} {...props} />
      ) : (
        <RadialMenu
          key={menuKey(menu)}
          {...props}
          reducedMotion={o.reducedMotion}
        />
      );
  }

  /**
   * Runs each target kind's remove action as the keyboard does: at once,
   * for every target it is enabled on.
   */
  const remove = (targets: readonly ActionTarget[]) => {
    const now = board();
    if (!now || targets.length === 0) return;
    const byId = new Map(registry.actions().map((a) => [a.id, a]));
    for (const kind of ["unit", "zone", "connection"] as const) {
      const mine = targets.filter((t) => t.kind === kind);
      const action = byId.get(`${kind}.remove`);
      if (!action || mine.length === 0) continue;
      const groups =
        action.targeting === "multi" ? [mine] : mine.map((t) => [t]);
      for (const group of groups) {
        const ctx = context(now, group);
        const hit = registry
          .applicable(ctx)
          .find((a) => a.action.id === action.id);
        if (hit?.enabled)
          void Promise.resolve(action.execute(ctx)).then((r) =>
            onResult(action, r),
          );
      }
    }
  };

  return { menu, openAt, close: () => setMenu(null), remove, element };
}

// A new target is a new menu: its focus and confirmations start over.
const menuKey = (m: OpenActionMenu) =>
  `${m.kind}:${m.targets.map((t) => `${t.kind}:${t.id}`).join(",")}`;

/** The object a canvas element names ("unit:…", "zone:…", "link:…", "route:…", "waypoint:route:id"); the board is none. */
export function pressedTarget(name: string): ActionTarget | null {
  const [kind, id, sub] = name.split(":");
  if (!id) return null;
  if (kind === "unit" || kind === "zone" || kind === "route")
    return { kind, id };
  if (kind === "link") return { kind: "connection", id };
  if (kind === "waypoint" && sub) return { kind, id: sub, routeId: id };
  return null;
}
