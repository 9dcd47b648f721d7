/**
 * The board's routes as drawn: each route's waypoints, or the preview that
 * stands in for them while an edit is on its way, and the edits the routes
 * layer makes (a waypoint moved, inserted or removed, one route merged into
 * another).
 */
import { useEffect, useMemo, useRef, useState } from "react";
import type {
  TacticalRoute,
  TacticalSnapshot,
} from "../../../base/tactical/model";
import {
  type Waypoint,
  waypointsOf,
  withoutWaypoint,
} from "../../../base/tactical/screen";
import type { BoardScreenController } from "../../../base/tactical/screen/controller";
import type { TacticalStore } from "../../../base/tactical/store";
import type { RouteView } from "./layers";
import { useStableHandlers } from "./stableHandlers";
import { useScreen } from "./useScreen";

type Obj = Record<string, unknown>;
type Point = { x: number; y: number };

export const uuid = () =>
  typeof crypto !== "undefined" && "randomUUID" in crypto
    ? crypto.randomUUID()
    : Math.random().toString(36).slice(2);

type Previews = ReadonlyMap<
  string,
  { waypoints: Waypoint[]; revision: number }
>;

export function useBoardRoutes({
  screen,
  tactical,
  boardId,
  snapshot,
  onContextMenu,
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  boardId: string;
  snapshot: TacticalSnapshot | null;
  onContextMenu(e: React.MouseEvent, target: string): void;
}) {
  const mode = useScreen(screen, (s) => s.mode);
  const dispatch = screen.dispatch;
  const setSelectedRouteId = (id: string | null) =>
    dispatch({ type: "selectRoute", id });
  const [previews, setPreviews] = useState<Previews>(new Map());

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

  const mergeInto = (sourceId: string, targetId: string) => {
    dispatch({ type: "endMode" });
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
  };

  // The routes layer takes handlers that keep their identity, so a remote
  // unit move does not redraw it.
  const handlers = useStableHandlers({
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
    onContextMenu,
  });

  return {
    routes,
    routeById,
    sendRoute,
    handlers,
    /** Another board drops what was being previewed on this one. */
    clearPreviews: () => setPreviews(new Map()),
  };
}
