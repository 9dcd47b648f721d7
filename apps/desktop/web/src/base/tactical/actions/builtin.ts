/**
 * The board's own actions on units, routes, waypoints, zones, sketches,
 * objectives, links and the board itself. Each is disabled while the board
 * cannot be edited (offline or replaying), and otherwise says why it cannot
 * run when its target is not in a state it acts on.
 */
import type { TacticalRoute, TacticalSnapshot, TacticalZone } from "../model";
import { cycleZone } from "../zones/geometry";
import { shapeName } from "../zones/names";
import type { ActionRegistry } from "./registry";
import {
  type ActionContext,
  type ActionResult,
  type Confirmation,
  kindLabel,
  ROUTE_KINDS,
  type TacticalAction,
} from "./types";

export const READ_ONLY_REASON = "Read-only during replay";

type Waypoint = Record<string, unknown> & {
  id: string;
  x: number;
  y: number;
  status: string;
};

interface Def {
  id: string;
  kinds: readonly string[];
  label: string;
  group: string;
  order: number;
  capability?: string | readonly string[];
  multi?: boolean;
  destructive?: Confirmation;
  hotkey?: string;
  visible?: (ctx: ActionContext) => boolean;
  /** Why the action cannot run now, or null when it can. */
  blocked?: (ctx: ActionContext) => string | null;
  run: (ctx: ActionContext) => ActionResult | Promise<ActionResult>;
}

function action(d: Def): TacticalAction {
  const blocked = d.blocked ?? (() => null);
  return {
    id: d.id,
    objectKinds: d.kinds,
    label: d.label,
    group: d.group,
    order: d.order,
    targeting: d.multi ? "multi" : undefined,
    capability: d.capability,
    destructive: d.destructive !== undefined,
    confirmation: d.destructive,
    defaultHotkey: d.hotkey,
    isVisible: d.visible ?? (() => true),
    isEnabled: (ctx) => ctx.canEdit && blocked(ctx) === null,
    disabledReason: (ctx) =>
      ctx.canEdit ? (blocked(ctx) ?? "") : READ_ONLY_REASON,
    execute: d.run,
  };
}

const OK: ActionResult = { ok: true };
const fail = (message: string): ActionResult => ({ ok: false, message });

const send = (
  ctx: ActionContext,
  name: Parameters<ActionContext["connection"]["send"]>[0],
  args: Record<string, unknown>,
) => ctx.connection.send(name, { boardId: ctx.boardId, ...args });

const first = (ctx: ActionContext) => ctx.targets[0];

function routeOf(ctx: ActionContext): TacticalRoute | undefined {
  const t = first(ctx);
  const id = t?.kind === "waypoint" ? t.routeId : t?.id;
  return ctx.snapshot.routes.find((r) => r.id === id);
}

const waypointsOf = (route: TacticalRoute) => route.waypoints as Waypoint[];

function waypointOf(
  ctx: ActionContext,
): { route: TacticalRoute; index: number; waypoint: Waypoint } | null {
  const route = routeOf(ctx);
  if (!route) return null;
  const index = waypointsOf(route).findIndex((w) => w.id === first(ctx)?.id);
  return index < 0
    ? null
    : { route, index, waypoint: waypointsOf(route)[index]! };
}

const zoneOf = (ctx: ActionContext): TacticalZone | undefined =>
  ctx.snapshot.zones.find((z) => z.id === first(ctx)?.id);

const objectiveOf = (ctx: ActionContext) =>
  ctx.snapshot.objectives.find((o) => o.id === first(ctx)?.id);

export const newWaypointId = () => `wp-${crypto.randomUUID()}`;

/** A waypoint as a fresh one: pending, nothing completed. */
const reset = (w: Waypoint): Waypoint => ({
  ...w,
  status: "pending",
  completedBy: null,
  completedAt: null,
});

/** Every field of a route as "updateRoute" sends it, with some replaced. */
const routeUpdate = (route: TacticalRoute, patch: Record<string, unknown>) => ({
  id: route.id,
  kind: route.kind,
  status: route.status,
  waypoints: route.waypoints,
  priority: route.priority ?? 3,
  color: route.color ?? "",
  style: route.style ?? "",
  visibility: route.visibility ?? "all",
  ...patch,
});

const routeCreate = (route: TacticalRoute, waypoints: Waypoint[]) => ({
  unitId: route.unitId ?? "",
  ...(route.wingId ? { wingId: route.wingId } : {}),
  kind: route.kind,
  color: route.color ?? "",
  waypoints,
});

const withRoute = (
  ctx: ActionContext,
  run: (route: TacticalRoute) => Promise<unknown> | unknown,
) => {
  const route = routeOf(ctx);
  if (!route) return fail("Route not found");
  return Promise.resolve(run(route)).then(() => OK);
};

const withWaypoint = (
  ctx: ActionContext,
  run: (
    w: NonNullable<ReturnType<typeof waypointOf>>,
  ) => Promise<unknown> | unknown,
) => {
  if (!routeOf(ctx)) return fail("Route not found");
  const found = waypointOf(ctx);
  if (!found) return fail("Waypoint not found");
  return Promise.resolve(run(found)).then(() => OK);
};

// ---- units -------------------------------------------------------------------

const UNIT_STATUSES: [string, string][] = [
  ["ready", "Ready"],
  ["standby", "Standby"],
  ["down", "Down"],
];
const UNIT_ROLES: [string, string][] = [
  ["member", "Member"],
  ["wing_leader", "Wing leader"],
  ["commander", "Commander"],
];

function unitActions(): TacticalAction[] {
  const units = (ctx: ActionContext) =>
    ctx.snapshot.units.filter((u) => ctx.targets.some((t) => t.id === u.id));
  return [
    ...UNIT_STATUSES.map(([status, label], i) =>
      action({
        id: `unit.status.${status}`,
        kinds: ["unit"],
        label,
        group: "Status",
        order: 100 + i,
        capability: "tactical.unit.edit",
        multi: true,
        blocked: (ctx) =>
          units(ctx).some((u) => u.status !== status)
            ? null
            : `Already ${status}`,
        run: async (ctx) => {
          for (const u of units(ctx).filter((u) => u.status !== status))
            await send(ctx, "updateUnitMeta", {
              id: u.id,
              role: u.role,
              status,
            });
          return OK;
        },
      }),
    ),
    ...UNIT_ROLES.map(([role, label], i) =>
      action({
        id: `unit.role.${role}`,
        kinds: ["unit"],
        label,
        group: "Role",
        order: 110 + i,
        capability: "tactical.unit.edit",
        multi: true,
        blocked: (ctx) =>
          units(ctx).some((u) => u.role !== role)
            ? null
            : `Already ${label.toLowerCase()}`,
        run: async (ctx) => {
          for (const u of units(ctx).filter((u) => u.role !== role))
            await send(ctx, "updateUnitMeta", {
              id: u.id,
              role,
              status: u.status,
            });
          return OK;
        },
      }),
    ),
    action({
      id: "unit.plotRoute",
      kinds: ["unit"],
      label: "Plot route…",
      group: "Route",
      order: 120,
      capability: "tactical.route.create",
      blocked: (ctx) =>
        ctx.ui.startRouteDraw ? null : "Route drawing unavailable here",
      run: (ctx) => {
        ctx.ui.startRouteDraw?.({ unitId: first(ctx)!.id });
        return OK;
      },
    }),
    action({
      id: "unit.remove",
      kinds: ["unit"],
      label: "Delete unit",
      group: "Danger",
      order: 190,
      capability: "tactical.unit.delete",
      multi: true,
      destructive: "always",
      run: async (ctx) => {
        for (const t of ctx.targets)
          await send(ctx, "removeEntity", { id: t.id });
        return OK;
      },
    }),
  ];
}

// ---- routes ------------------------------------------------------------------

const finished = (route: TacticalRoute) =>
  route.status === "complete" || route.status === "aborted";
const currentIndex = (route: TacticalRoute) =>
  waypointsOf(route).findIndex((w) => w.status === "current");

function nextToReach(route: TacticalRoute): Waypoint | undefined {
  const ws = waypointsOf(route);
  return (
    ws.find((w) => w.status === "current") ??
    ws.find((w) => w.status === "pending")
  );
}

function skipTarget(route: TacticalRoute): Waypoint | undefined {
  const ws = waypointsOf(route);
  const at = currentIndex(route);
  return ws.slice(at + 1).find((w) => w.status === "pending");
}

function rollBackTarget(route: TacticalRoute): Waypoint | undefined {
  const ws = waypointsOf(route);
  const at = currentIndex(route);
  const before = ws.slice(0, at < 0 ? ws.length : at);
  return before
    .reverse()
    .find((w) => w.status === "complete" || w.status === "skipped");
}

const ADVANCE = "tactical.route.advance";
const ROUTE_EDIT = "tactical.route.edit";

function routeActions(): TacticalAction[] {
  const status = (
    id: string,
    label: string,
    order: number,
    to: string,
    more: Partial<Def> = {},
  ) =>
    action({
      id,
      kinds: ["route"],
      label,
      group: "Execution",
      order,
      capability: ADVANCE,
      run: (ctx) =>
        withRoute(ctx, (r) =>
          send(ctx, "setRouteStatus", { id: r.id, status: to }),
        ),
      ...more,
    });
  return [
    action({
      id: "route.advanceWaypoint",
      kinds: ["route"],
      label: "Reached waypoint",
      group: "Execution",
      order: 200,
      capability: ADVANCE,
      hotkey: "a",
      blocked: (ctx) => {
        const r = routeOf(ctx);
        return r && !finished(r) && nextToReach(r)
          ? null
          : "No waypoint left to reach";
      },
      run: (ctx) => {
        const r = routeOf(ctx);
        if (!r) return fail("Route not found");
        const w = nextToReach(r);
        if (!w) return fail("No waypoint to reach");
        return send(ctx, "advanceRoute", { id: r.id, waypointId: w.id }).then(
          () => OK,
        );
      },
    }),
    status("route.hold", "Hold", 201, "holding", {
      hotkey: "h",
      visible: (ctx) => {
        const r = routeOf(ctx);
        return !r || !(r.status === "holding" || finished(r));
      },
    }),
    status("route.resume", "Resume", 202, "moving", {
      hotkey: "shift+h",
      visible: (ctx) => routeOf(ctx)?.status === "holding",
    }),
    action({
      id: "route.skipWaypoint",
      kinds: ["route"],
      label: "Skip current waypoint",
      group: "Execution",
      order: 203,
      capability: ADVANCE,
      blocked: (ctx) => {
        const r = routeOf(ctx);
        return r && skipTarget(r) ? null : "No waypoint to skip to";
      },
      run: (ctx) =>
        withRoute(ctx, (r) => {
          const w = skipTarget(r);
          return (
            w &&
            send(ctx, "setCurrentRouteWaypoint", { id: r.id, waypointId: w.id })
          );
        }),
    }),
    action({
      id: "route.rollBackWaypoint",
      kinds: ["route"],
      label: "Roll back one waypoint",
      group: "Execution",
      order: 204,
      capability: ADVANCE,
      blocked: (ctx) => {
        const r = routeOf(ctx);
        return r && rollBackTarget(r) ? null : "Nothing to roll back to";
      },
      run: (ctx) =>
        withRoute(ctx, (r) => {
          const w = rollBackTarget(r);
          return (
            w &&
            send(ctx, "setCurrentRouteWaypoint", { id: r.id, waypointId: w.id })
          );
        }),
    }),
    status("route.abort", "Abort route", 205, "aborted", {
      destructive: "lowPrecisionSurfaces",
      visible: (ctx) => routeOf(ctx)?.status !== "aborted",
    }),
    action({
      id: "route.reverse",
      kinds: ["route"],
      label: "Reverse direction",
      group: "Edit",
      order: 210,
      capability: ROUTE_EDIT,
      blocked: (ctx) =>
        (routeOf(ctx)?.waypoints.length ?? 0) >= 2
          ? null
          : "Needs at least two waypoints",
      run: (ctx) =>
        withRoute(ctx, (r) =>
          send(
            ctx,
            "updateRoute",
            routeUpdate(r, {
              waypoints: [...waypointsOf(r)].reverse().map(reset),
              status: "planning",
            }),
          ),
        ),
    }),
    action({
      id: "route.duplicate",
      kinds: ["route"],
      label: "Duplicate",
      group: "Edit",
      order: 215,
      capability: "tactical.route.create",
      run: (ctx) =>
        withRoute(ctx, (r) =>
          send(
            ctx,
            "createRoute",
            routeCreate(
              r,
              waypointsOf(r).map((w) => ({
                ...reset(w),
                id: newWaypointId(),
                x: w.x + 24,
                y: w.y + 24,
              })),
            ),
          ),
        ),
    }),
    action({
      id: "route.mergeMode",
      kinds: ["route"],
      label: "Merge into… (click target route)",
      group: "Edit",
      order: 216,
      capability: [ROUTE_EDIT, "tactical.route.delete"],
      blocked: (ctx) =>
        !ctx.snapshot.routes.some((r) => r.id !== first(ctx)?.id)
          ? "No other route to merge into"
          : ctx.ui.startMergeRoute
            ? null
            : "Merge unavailable here",
      run: (ctx) =>
        withRoute(ctx, (r) => {
          ctx.ui.startMergeRoute?.(r.id);
        }),
    }),
    ...ROUTE_KINDS.map((kind, i) =>
      action({
        id: `route.kind.${kind}`,
        kinds: ["route"],
        label: kindLabel(kind),
        group: "Set kind",
        order: 220 + i,
        capability: ROUTE_EDIT,
        blocked: (ctx) =>
          routeOf(ctx)?.kind === kind ? `Already ${kind}` : null,
        run: (ctx) =>
          withRoute(ctx, (r) =>
            send(ctx, "updateRoute", routeUpdate(r, { kind })),
          ),
      }),
    ),
    action({
      id: "route.remove",
      kinds: ["route"],
      label: "Delete route",
      group: "Danger",
      order: 290,
      capability: "tactical.route.delete",
      destructive: "always",
      hotkey: "delete",
      run: (ctx) =>
        withRoute(ctx, async (r) => {
          await send(ctx, "removeRoute", { id: r.id });
          ctx.ui.selectRoute?.(null);
        }),
    }),
  ];
}

// ---- waypoints ---------------------------------------------------------------

function waypointActions(): TacticalAction[] {
  const at = (ctx: ActionContext) => waypointOf(ctx);
  return [
    action({
      id: "waypoint.reached",
      kinds: ["waypoint"],
      label: "Reached",
      group: "Execution",
      order: 300,
      capability: ADVANCE,
      blocked: (ctx) => {
        const s = at(ctx)?.waypoint.status;
        return s === "current" || s === "pending"
          ? null
          : "Not an upcoming waypoint";
      },
      run: (ctx) =>
        withWaypoint(ctx, ({ route, waypoint }) =>
          send(ctx, "advanceRoute", { id: route.id, waypointId: waypoint.id }),
        ),
    }),
    action({
      id: "waypoint.setCurrent",
      kinds: ["waypoint"],
      label: "Make current (skip / roll back)",
      group: "Execution",
      order: 301,
      capability: ADVANCE,
      blocked: (ctx) =>
        at(ctx)?.waypoint.status === "current"
          ? "Already the current waypoint"
          : null,
      run: (ctx) =>
        withWaypoint(ctx, ({ route, waypoint }) =>
          send(ctx, "setCurrentRouteWaypoint", {
            id: route.id,
            waypointId: waypoint.id,
          }),
        ),
    }),
    action({
      id: "waypoint.insertAfter",
      kinds: ["waypoint"],
      label: "Insert waypoint after",
      group: "Edit",
      order: 310,
      capability: ROUTE_EDIT,
      run: (ctx) =>
        withWaypoint(ctx, ({ route, index, waypoint }) => {
          const ws = waypointsOf(route);
          const next = ws[index + 1];
          const x = next ? (waypoint.x + next.x) / 2 : waypoint.x + 48;
          const y = next ? (waypoint.y + next.y) / 2 : waypoint.y;
          const added = {
            id: newWaypointId(),
            x,
            y,
            label: "",
            type: "regular",
            status: "pending",
            notes: "",
            etaSeconds: null,
            completedBy: null,
            completedAt: null,
          };
          return send(
            ctx,
            "updateRoute",
            routeUpdate(route, {
              waypoints: [
                ...ws.slice(0, index + 1),
                added,
                ...ws.slice(index + 1),
              ],
            }),
          );
        }),
    }),
    action({
      id: "waypoint.setEta",
      kinds: ["waypoint"],
      label: "Set T+ time…",
      group: "Edit",
      order: 312,
      capability: ROUTE_EDIT,
      blocked: (ctx) =>
        ctx.ui.promptWaypointEta ? null : "T+ editor unavailable here",
      run: (ctx) =>
        withWaypoint(ctx, ({ route, waypoint }) => {
          ctx.ui.promptWaypointEta?.(route.id, waypoint.id);
        }),
    }),
    action({
      id: "waypoint.splitRoute",
      kinds: ["waypoint"],
      label: "Split route here",
      group: "Edit",
      order: 313,
      capability: [ROUTE_EDIT, "tactical.route.create"],
      blocked: (ctx) => {
        const w = at(ctx);
        return w && w.index > 0 && w.index < w.route.waypoints.length - 1
          ? null
          : "Split needs an interior waypoint";
      },
      run: (ctx) =>
        withWaypoint(ctx, async ({ route, index }) => {
          const ws = waypointsOf(route);
          await send(
            ctx,
            "updateRoute",
            routeUpdate(route, { waypoints: ws.slice(0, index + 1) }),
          );
          const tail = ws.slice(index).map(reset);
          tail[0] = { ...tail[0]!, id: newWaypointId() };
          await send(ctx, "createRoute", routeCreate(route, tail));
        }),
    }),
    action({
      id: "waypoint.forkRoute",
      kinds: ["waypoint"],
      label: "Fork route from here",
      group: "Edit",
      order: 314,
      capability: "tactical.route.create",
      run: (ctx) =>
        withWaypoint(ctx, ({ route, waypoint }) =>
          send(
            ctx,
            "createRoute",
            routeCreate(route, [
              { ...reset(waypoint), id: newWaypointId() },
              {
                id: newWaypointId(),
                x: waypoint.x + 60,
                y: waypoint.y - 40,
                label: "",
                type: "regular",
                status: "pending",
                notes: "",
                etaSeconds: null,
                completedBy: null,
                completedAt: null,
              },
            ]),
          ),
        ),
    }),
    action({
      id: "waypoint.delete",
      kinds: ["waypoint"],
      label: "Delete waypoint",
      group: "Danger",
      order: 390,
      capability: ROUTE_EDIT,
      destructive: "lowPrecisionSurfaces",
      blocked: (ctx) =>
        (routeOf(ctx)?.waypoints.length ?? 0) > 2
          ? null
          : "A route keeps at least two waypoints",
      run: (ctx) =>
        withWaypoint(ctx, ({ route, waypoint }) =>
          send(
            ctx,
            "updateRoute",
            routeUpdate(route, {
              waypoints: waypointsOf(route).filter((w) => w.id !== waypoint.id),
            }),
          ),
        ),
    }),
  ];
}

// ---- zones -------------------------------------------------------------------

const zoneFields = (z: TacticalZone) => ({
  label: z.label,
  shape: z.shape,
  areaType: z.areaType,
  x: z.x,
  y: z.y,
  width: z.width,
  height: z.height,
  radius: z.radius,
  sides: z.sides,
  points: z.points,
});

function zoneActions(): TacticalAction[] {
  const shape = (direction: 1 | -1) =>
    action({
      id: direction > 0 ? "zone.shape.next" : "zone.shape.prev",
      kinds: ["zone"],
      label: direction > 0 ? "Next shape" : "Previous shape",
      group: "Edit",
      order: direction > 0 ? 380 : 381,
      capability: "tactical.zone.edit",
      run: async (ctx) => {
        const zone = zoneOf(ctx);
        if (!zone) return fail("Zone not found");
        const next = cycleZone(zone, direction);
        const ok = await send(ctx, "updateZone", {
          ...next,
          expectedRevision: zone.revision,
        });
        return ok === false
          ? fail("Zone edit rejected")
          : { ok: true, message: shapeName(next.shape, next.sides) };
      },
    });
  return [
    shape(1),
    shape(-1),
    action({
      id: "zone.duplicate",
      kinds: ["zone"],
      label: "Duplicate",
      group: "Edit",
      order: 400,
      capability: "tactical.zone.create",
      run: async (ctx) => {
        const zone = zoneOf(ctx);
        if (!zone) return fail("Zone not found");
        const fields = zoneFields(zone);
        await send(
          ctx,
          "createZone",
          zone.shape === "freeform"
            ? {
                ...fields,
                x: zone.x + 24,
                y: zone.y + 24,
                points: zone.points.map((v) => v + 24),
              }
            : fields,
        );
        return OK;
      },
    }),
    action({
      id: "zone.remove",
      kinds: ["zone"],
      label: "Delete zone",
      group: "Danger",
      order: 490,
      capability: "tactical.zone.delete",
      destructive: "always",
      run: async (ctx) => {
        const zone = zoneOf(ctx);
        if (!zone) return fail("Zone not found");
        await send(ctx, "removeZone", { id: zone.id });
        return OK;
      },
    }),
  ];
}

// ---- sketches, objectives, links --------------------------------------------

const removeBy = (
  id: string,
  kind: string,
  label: string,
  order: number,
  capability: string,
  method: "removeStroke" | "removeConnection" | "removeObjective",
  confirmation: Confirmation,
) =>
  action({
    id,
    kinds: [kind],
    label,
    group: "Danger",
    order,
    capability,
    destructive: confirmation,
    run: (ctx) => send(ctx, method, { id: first(ctx)!.id }).then(() => OK),
  });

const OBJECTIVE_STATUSES = [
  "pending",
  "active",
  "complete",
  "blocked",
  "failed",
];

function objectiveActions(): TacticalAction[] {
  const update = (ctx: ActionContext, patch: Record<string, unknown>) => {
    const o = objectiveOf(ctx);
    if (!o) return fail("Objective not found");
    return send(ctx, "updateObjective", {
      id: o.id,
      label: o.label,
      status: o.status,
      priority: o.priority,
      ...patch,
    }).then(() => OK);
  };
  return [
    ...OBJECTIVE_STATUSES.map((status, i) =>
      action({
        id: `objective.status.${status}`,
        kinds: ["objective"],
        label: status.charAt(0).toUpperCase() + status.slice(1),
        group: "Status",
        order: 600 + i,
        capability: "tactical.objective.edit",
        blocked: (ctx) =>
          objectiveOf(ctx)?.status === status ? `Already ${status}` : null,
        run: (ctx) => update(ctx, { status }),
      }),
    ),
    ...[1, 2, 3, 4, 5].map((n) =>
      action({
        id: `objective.priority.${n}`,
        kinds: ["objective"],
        label: `P ${n}`,
        group: "Priority",
        order: 610 + n,
        capability: "tactical.objective.edit",
        blocked: (ctx) =>
          objectiveOf(ctx)?.priority === n ? `Already P ${n}` : null,
        run: (ctx) => update(ctx, { priority: n }),
      }),
    ),
    removeBy(
      "objective.remove",
      "objective",
      "Delete objective",
      690,
      "tactical.objective.delete",
      "removeObjective",
      "always",
    ),
  ];
}

// ---- the board ---------------------------------------------------------------

const hasArchive = (s: TacticalSnapshot) =>
  !!s.board.annotationsArchivedThrough;

function canvasActions(): TacticalAction[] {
  const create = (
    id: string,
    label: string,
    order: number,
    capability: string,
    run: Def["run"],
  ) =>
    action({
      id,
      kinds: ["canvas"],
      label,
      group: "Create",
      order,
      capability,
      run,
    });
  const ping = (id: string, label: string, order: number, kind?: string) =>
    action({
      id,
      kinds: ["canvas"],
      label,
      group: "Comms",
      order,
      capability: "tactical.ping.send",
      blocked: (ctx) => (ctx.point ? null : "No position"),
      run: (ctx) =>
        ctx.point
          ? send(ctx, "ping", {
              x: ctx.point.x,
              y: ctx.point.y,
              ...(kind ? { kind } : {}),
            }).then(() => OK)
          : fail("No position"),
    });
  return [
    action({
      id: "canvas.undo",
      kinds: ["canvas"],
      label: "Undo",
      group: "History",
      order: 780,
      capability: "tactical.history.undo",
      hotkey: "ctrl+z",
      run: (ctx) => send(ctx, "undo", {}).then(() => OK),
    }),
    action({
      id: "canvas.redo",
      kinds: ["canvas"],
      label: "Redo",
      group: "History",
      order: 781,
      capability: "tactical.history.undo",
      hotkey: "ctrl+shift+z",
      run: (ctx) => send(ctx, "redo", {}).then(() => OK),
    }),
    action({
      id: "canvas.annotations.archive",
      kinds: ["canvas"],
      label: "Archive completed annotations",
      group: "Edit",
      order: 570,
      capability: "tactical.annotation.clear",
      run: (ctx) =>
        send(ctx, "setAnnotationArchive", { archived: true }).then(() => OK),
    }),
    action({
      id: "canvas.annotations.unarchive",
      kinds: ["canvas"],
      label: "Restore archived annotations",
      group: "Edit",
      order: 571,
      capability: "tactical.annotation.clear",
      visible: (ctx) => hasArchive(ctx.snapshot),
      run: (ctx) =>
        send(ctx, "setAnnotationArchive", { archived: false }).then(() => OK),
    }),
    create(
      "canvas.createUnit",
      "New unit here",
      800,
      "tactical.unit.create",
      (ctx) => {
        const at = ctx.point ?? { x: 120, y: 120 };
        return send(ctx, "createUnit", {
          callsign: `U ${ctx.snapshot.units.length + 1}`,
          x: at.x,
          y: at.y,
        }).then(() => OK);
      },
    ),
    create(
      "canvas.createObjective",
      "New objective",
      801,
      "tactical.objective.create",
      (ctx) =>
        send(ctx, "createObjective", {
          label: "New objective",
          status: "pending",
          priority: 3,
        }).then(() => OK),
    ),
    create(
      "canvas.createZone",
      "New zone here",
      802,
      "tactical.zone.create",
      (ctx) => {
        const at = ctx.point ?? { x: 140, y: 100 };
        return send(ctx, "createZone", {
          label: "Staging",
          shape: "rect",
          areaType: "staging",
          x: at.x,
          y: at.y,
          width: 260,
          height: 180,
          radius: 0,
          sides: 0,
          points: [],
        }).then(() => OK);
      },
    ),
    action({
      id: "canvas.plotRoute",
      kinds: ["canvas"],
      label: "Plot route for selected unit…",
      group: "Create",
      order: 803,
      capability: "tactical.route.create",
      blocked: (ctx) =>
        ctx.selectedUnitIds.length > 0 ? null : "Select a unit first",
      run: (ctx) => {
        const unitId = ctx.selectedUnitIds[0];
        if (!unitId) return fail("Select a unit first");
        ctx.ui.startRouteDraw?.({ unitId });
        return OK;
      },
    }),
    ping("canvas.ping", "Ping here", 810),
    ping("canvas.mark.enemy", "Enemy here!", 811, "enemy"),
    ping("canvas.mark.look", "Look here!", 812, "look"),
    ping("canvas.mark.pickup", "Need pickup", 813, "pickup"),
    action({
      id: "canvas.clearSketches",
      kinds: ["canvas"],
      label: "Clear all sketches",
      group: "Danger",
      order: 890,
      capability: "tactical.annotation.clear",
      destructive: "always",
      blocked: (ctx) =>
        ctx.snapshot.strokes.length > 0 ? null : "No sketches on this board",
      run: (ctx) => send(ctx, "clearStrokes", {}).then(() => OK),
    }),
  ];
}

/** The built-in providers, in the order they are registered. */
export const BUILTIN_PROVIDERS: readonly (readonly [
  string,
  () => TacticalAction[],
])[] = [
  ["builtin.unit", unitActions],
  ["builtin.route", routeActions],
  ["builtin.waypoint", waypointActions],
  ["builtin.zone", zoneActions],
  [
    "builtin.stroke",
    () => [
      removeBy(
        "stroke.remove",
        "stroke",
        "Erase sketch stroke",
        590,
        "tactical.annotation.delete",
        "removeStroke",
        "lowPrecisionSurfaces",
      ),
    ],
  ],
  [
    "builtin.workingStroke",
    () => [
      action({
        id: "workingStroke.promote",
        kinds: ["workingStroke"],
        label: "Promote to Mission",
        group: "Create",
        order: 320,
        capability: "tactical.annotation.create",
        run: (ctx) =>
          send(ctx, "promoteWorkingStroke", { id: first(ctx)!.id }).then(
            () => OK,
          ),
      }),
    ],
  ],
  ["builtin.objective", objectiveActions],
  [
    "builtin.connection",
    () => [
      removeBy(
        "connection.remove",
        "connection",
        "Delete link",
        790,
        "tactical.link.delete",
        "removeConnection",
        "lowPrecisionSurfaces",
      ),
    ],
  ],
  ["builtin.canvas", canvasActions],
];

export function registerBuiltinActions(registry: ActionRegistry): void {
  for (const [key, provider] of BUILTIN_PROVIDERS)
    registry.register(key, provider);
}
