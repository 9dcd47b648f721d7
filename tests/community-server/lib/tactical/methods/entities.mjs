// Board requests that create, change and remove the board's entities:
// units, links, wings, objectives, accountability records, zones, orders,
// alerts, graphics and routes, and the layouts that move units. Creations
// and changes answer {op} with the op they sent.
import { badRequest } from "../../errors.mjs";
import {
  ALERT_CATEGORIES,
  ALERT_STATUSES,
  FORMATIONS,
  GRAPHIC_KINDS,
  INCIDENT_STATUSES,
  LINK_KINDS,
  make,
  OBJECTIVE_STATUSES,
  ORDER_STATUSES,
  ROUTE_KINDS,
  ROUTE_STATUSES,
  SEVERITIES,
  UNIT_ROLES,
  UNIT_STATUSES,
  WAYPOINT_STATUSES,
  ZONE_SHAPES,
} from "../records.mjs";
import {
  id,
  int,
  list,
  number,
  oneOf,
  optional,
  points,
  text,
} from "../../validate.mjs";

const label = (max = 120) => text({ min: 1, max });
const coordinate = number({ min: -1e7, max: 1e7 });
const ref = text({ max: 120, fallback: "" });

// The shared forms: make a record, change one, remove one.
function creator(list_, prefix, params, build) {
  return {
    params,
    run: (p, t) => ({
      op: t.put(list_, make[list_]({ ...build(p, t), id: t.nextId(prefix) })),
    }),
  };
}

function updater(list_, params, patch) {
  const change = (p, t) => {
    const current = t.need(list_, p.id);
    const next = {
      ...current,
      ...patch(p, t, current),
      revision: current.revision + 1,
    };
    return { op: t.put(list_, next), current, next };
  };
  return {
    params: { id: id(), ...params },
    change,
    run: (p, t) => ({ op: change(p, t).op }),
  };
}

const remover = (list_) => ({
  params: { id: id() },
  run: (p, t) => {
    t.need(list_, p.id);
    return { op: t.drop(p.id) };
  },
});

// An update whose status or assignment change is also told as its own op,
// for the mission log.
function withChangeOps(update, kind, key) {
  return {
    params: update.params,
    run: (p, t) => {
      const { op, current, next } = update.change(p, t);
      if (current.status !== next.status) {
        t.event({
          type: `${kind}StatusChanged`,
          [key]: next.id,
          fromStatus: current.status,
          toStatus: next.status,
        });
      }
      if (
        current.assignedUnitId !== next.assignedUnitId ||
        current.assignedWingId !== next.assignedWingId
      ) {
        t.event({
          type: `${kind}AssignmentChanged`,
          [key]: next.id,
          fromUnitId: current.assignedUnitId,
          fromWingId: current.assignedWingId,
          toUnitId: next.assignedUnitId,
          toWingId: next.assignedWingId,
        });
      }
      return { op };
    },
  };
}

function assignee(t, unitId, wingId) {
  if (unitId && wingId)
    throw badRequest("assignedUnitId, assignedWingId: at most one of them");
  if (unitId) t.need("units", unitId, "assignedUnitId");
  if (wingId) t.need("wings", wingId, "assignedWingId");
}

// When an objective's status last moved into a state, stamped on the way in.
function objectiveStamps(status, current, now) {
  const stamps = {};
  if (status === "active" && !current?.startedAt) stamps.startedAt = now;
  if (status === "complete") stamps.completedAt = now;
  if (status === "failed") stamps.failedAt = now;
  return stamps;
}

function severity(p) {
  const allowed = SEVERITIES[p.kind];
  if (!allowed.includes(p.severity))
    throw badRequest(
      `severity: one of ${allowed.map((s) => JSON.stringify(s)).join(", ")} for ${p.kind}`,
    );
}

const zoneParams = {
  label: text({ max: 120, fallback: "" }),
  shape: oneOf(ZONE_SHAPES),
  areaType: text({ max: 40, fallback: "" }),
  x: number({ fallback: 0 }),
  y: number({ fallback: 0 }),
  width: number({ min: 0, fallback: 0 }),
  height: number({ min: 0, fallback: 0 }),
  radius: number({ min: 0, fallback: 0 }),
  sides: int({ min: 0, max: 64, fallback: 0 }),
  points: points({ fallback: [] }),
};
const zoneFields = (p) => {
  const { boardId, id: _id, expectedRevision, ...fields } = p;
  return fields;
};

function graphicPoints(kind, pts) {
  if (kind === "marker" && pts.length !== 2)
    throw badRequest("points: a marker is one point");
  if (kind === "boundary" && pts.length < 4)
    throw badRequest("points: a boundary needs two points");
}

const waypoint = {
  id: text({ min: 1, max: 80 }),
  x: coordinate,
  y: coordinate,
  label: text({ max: 80, fallback: "" }),
  type: text({ max: 40, fallback: "regular" }),
  status: oneOf(WAYPOINT_STATUSES, { fallback: "pending" }),
  notes: text({ max: 500, fallback: "" }),
  etaSeconds: number({ min: -1e7, max: 1e7, fallback: null }),
  completedBy: text({ max: 120, fallback: null }),
  completedAt: text({ max: 64, fallback: null }),
};
const waypoints = list(waypoint, { max: 500 });

function routeOwner(t, unitId, wingId) {
  if (unitId) t.need("units", unitId, "unitId");
  if (wingId) t.need("wings", wingId, "wingId");
}

function routeWaypoint(route, waypointId) {
  const at = route.waypoints.findIndex((w) => w.id === waypointId);
  if (at < 0)
    throw badRequest(
      `waypointId: no waypoint ${waypointId} on route ${route.id}`,
    );
  return at;
}

// Where each unit goes in a formation, in the board's order of units.
function formationSpot(formation, i, n) {
  const gap = 160;
  switch (formation) {
    case "line":
      return { x: i * gap, y: 0 };
    case "column":
      return { x: 0, y: i * gap };
    case "wedge": {
      const side = i === 0 ? 0 : i % 2 === 1 ? -1 : 1;
      const rank = Math.ceil(i / 2);
      return { x: side * rank * gap, y: rank * gap };
    }
    case "grid": {
      const cols = Math.max(1, Math.ceil(Math.sqrt(n)));
      return { x: (i % cols) * gap, y: Math.floor(i / cols) * gap };
    }
    default: {
      const radius = Math.max(gap, (n * gap) / (2 * Math.PI));
      const a = (2 * Math.PI * i) / n;
      return {
        x: Math.round(Math.sin(a) * radius),
        y: Math.round(-Math.cos(a) * radius),
      };
    }
  }
}

// Layouts leave units that are already in place alone; a move asked for by
// hand is always told.
function moveUnits(t, spots, { always = false } = {}) {
  const ops = [];
  for (const [unit, spot] of spots) {
    if (!always && unit.x === spot.x && unit.y === spot.y) continue;
    const at = t.now();
    Object.assign(unit, {
      ...spot,
      revision: unit.revision + 1,
      updatedAt: at,
    });
    ops.push(
      t.event(
        {
          type: "moveNode",
          id: unit.id,
          x: spot.x,
          y: spot.y,
          revision: unit.revision,
        },
        at,
      ).op,
    );
  }
  return { ops };
}

// The command tree by breadth-first layers from the units no command link
// points at; units in a cycle only are laid out last.
function treeSpots(board) {
  const units = board.lists.units;
  const children = new Map(units.map((u) => [u.id, []]));
  const led = new Set();
  for (const c of board.lists.connections) {
    if (
      c.kind !== "command" ||
      !children.has(c.fromId) ||
      !children.has(c.toId)
    )
      continue;
    children.get(c.fromId).push(c.toId);
    led.add(c.toId);
  }
  const layer = new Map();
  let queue = units.filter((u) => !led.has(u.id)).map((u) => u.id);
  for (const u of queue) layer.set(u, 0);
  while (queue.length) {
    const next = [];
    for (const u of queue)
      for (const c of children.get(u))
        if (!layer.has(c)) {
          layer.set(c, layer.get(u) + 1);
          next.push(c);
        }
    queue = next;
  }
  const deepest = Math.max(0, ...layer.values());
  for (const u of units) if (!layer.has(u.id)) layer.set(u.id, deepest + 1);
  const across = new Map();
  return units.map((u) => {
    const depth = layer.get(u.id);
    const i = across.get(depth) ?? 0;
    across.set(depth, i + 1);
    return [u, { x: i * 180, y: depth * 140 }];
  });
}

export const entityMethods = {
  createUnit: creator(
    "units",
    "unit",
    { callsign: label(40), x: coordinate, y: coordinate },
    (p, t) => ({
      callsign: p.callsign.trim(),
      x: p.x,
      y: p.y,
      updatedAt: t.now(),
    }),
  ),
  moveNode: {
    params: { id: id(), x: coordinate, y: coordinate },
    run: (p, t) => {
      const unit = t.need("units", p.id);
      return {
        op: moveUnits(t, [[unit, { x: p.x, y: p.y }]], { always: true }).ops[0],
      };
    },
  },
  updateUnitMeta: updater(
    "units",
    { role: oneOf(UNIT_ROLES), status: oneOf(UNIT_STATUSES) },
    (p, t) => ({
      role: p.role,
      status: p.status,
      updatedAt: t.now(),
    }),
  ),
  setUnitRoster: updater(
    "units",
    { rosterUnitId: text({ max: 120 }) },
    (p, t) => {
      if (
        p.rosterUnitId &&
        !t.rosterUnits().some((u) => u.id === p.rosterUnitId)
      ) {
        throw badRequest(
          `rosterUnitId: ${p.rosterUnitId} is not a unit of this board's operation`,
        );
      }
      return { rosterUnitId: p.rosterUnitId, updatedAt: t.now() };
    },
  ),
  removeEntity: remover("units"),

  createConnection: {
    params: {
      fromId: id(),
      toId: id(),
      kind: oneOf(LINK_KINDS, { fallback: "command" }),
    },
    run: (p, t) => {
      t.need("units", p.fromId, "fromId");
      t.need("units", p.toId, "toId");
      if (p.fromId === p.toId)
        throw badRequest("toId: a unit cannot link to itself");
      const connection = make.connections({
        id: t.nextId("link"),
        fromId: p.fromId,
        toId: p.toId,
        kind: p.kind,
      });
      return { op: t.put("connections", connection) };
    },
  },
  removeConnection: remover("connections"),
  applyFormation: {
    params: { formation: oneOf(FORMATIONS) },
    run: (p, t) => {
      const units = t.board.lists.units;
      return moveUnits(
        t,
        units.map((u, i) => [u, formationSpot(p.formation, i, units.length)]),
      );
    },
  },
  treeLayout: { params: {}, run: (_p, t) => moveUnits(t, treeSpots(t.board)) },

  createWing: creator(
    "wings",
    "wing",
    { name: label(60), color: text({ min: 1, max: 32 }) },
    (p) => ({
      name: p.name.trim(),
      color: p.color,
    }),
  ),
  removeWing: remover("wings"),
  // A unit is in at most one wing; an empty wingId takes it out of its wing.
  assignUnitWing: {
    params: { wingId: text({ max: 120 }), unitId: id() },
    run: (p, t) => {
      t.need("units", p.unitId, "unitId");
      if (p.wingId) t.need("wings", p.wingId, "wingId");
      const ops = [];
      for (const wing of t.board.lists.wings) {
        const member = wing.memberIds.includes(p.unitId);
        const wanted = wing.id === p.wingId;
        if (member === wanted) continue;
        const memberIds = wanted
          ? [...wing.memberIds, p.unitId]
          : wing.memberIds.filter((m) => m !== p.unitId);
        ops.push(
          t.put("wings", { ...wing, memberIds, revision: wing.revision + 1 }),
        );
      }
      return { ops };
    },
  },

  createObjective: creator(
    "objectives",
    "obj",
    {
      label: label(),
      status: oneOf(OBJECTIVE_STATUSES, { fallback: "pending" }),
      priority: int({ min: 1, max: 5, fallback: 3 }),
    },
    (p, t) => ({
      label: p.label.trim(),
      status: p.status,
      priority: p.priority,
      createdAt: t.now(),
      ...objectiveStamps(p.status, null, t.now()),
    }),
  ),
  updateObjective: withChangeOps(
    updater(
      "objectives",
      {
        label: label(),
        status: oneOf(OBJECTIVE_STATUSES),
        priority: int({ min: 1, max: 5 }),
      },
      (p, t, current) => ({
        label: p.label.trim(),
        status: p.status,
        priority: p.priority,
        ...(p.status !== current.status
          ? objectiveStamps(p.status, current, t.now())
          : {}),
      }),
    ),
    "objective",
    "objectiveId",
  ),
  assignObjective: withChangeOps(
    updater(
      "objectives",
      { assignedUnitId: ref, assignedWingId: ref },
      (p, t) => {
        assignee(t, p.assignedUnitId, p.assignedWingId);
        return {
          assignedUnitId: p.assignedUnitId,
          assignedWingId: p.assignedWingId,
        };
      },
    ),
    "objective",
    "objectiveId",
  ),
  removeObjective: remover("objectives"),

  createIncident: {
    params: {
      kind: oneOf(Object.keys(SEVERITIES)),
      label: label(),
      severity: text({ min: 1, max: 40 }),
      count: int({ min: 1, max: 9999 }),
      zoneId: ref,
      notes: text({ max: 500, fallback: "" }),
    },
    run: (p, t) => {
      severity(p);
      if (p.zoneId) t.need("zones", p.zoneId, "zoneId");
      const incident = make.incidents({
        id: t.nextId("inc"),
        kind: p.kind,
        label: p.label.trim(),
        severity: p.severity,
        count: p.count,
        zoneId: p.zoneId,
        notes: p.notes,
        reportedAt: t.now(),
      });
      return { op: t.put("incidents", incident) };
    },
  },
  updateIncident: withChangeOps(
    updater(
      "incidents",
      {
        label: label(),
        severity: text({ min: 1, max: 40 }),
        count: int({ min: 1, max: 9999 }),
        status: oneOf(INCIDENT_STATUSES),
        assignedUnitId: ref,
        assignedWingId: ref,
        zoneId: ref,
        notes: text({ max: 500 }),
      },
      (p, t, current) => {
        severity({ kind: current.kind, severity: p.severity });
        assignee(t, p.assignedUnitId, p.assignedWingId);
        if (p.zoneId) t.need("zones", p.zoneId, "zoneId");
        const { boardId, id: _id, ...fields } = p;
        return { ...fields, label: p.label.trim() };
      },
    ),
    "incident",
    "incidentId",
  ),
  removeIncident: remover("incidents"),

  createZone: creator("zones", "zone", zoneParams, zoneFields),
  // The editor sends the revision it started from; the handler refuses a
  // stale one.
  updateZone: updater(
    "zones",
    {
      ...zoneParams,
      expectedRevision: int({
        min: 0,
        max: Number.MAX_SAFE_INTEGER,
        fallback: null,
      }),
    },
    zoneFields,
  ),
  removeZone: remover("zones"),

  createOrder: creator("orders", "order", { text: label(200) }, (p) => ({
    text: p.text.trim(),
  })),
  updateOrder: updater(
    "orders",
    { text: label(200), status: oneOf(ORDER_STATUSES) },
    (p) => ({
      text: p.text.trim(),
      status: p.status,
    }),
  ),
  removeOrder: remover("orders"),

  createAlert: creator(
    "alerts",
    "alert",
    { category: oneOf(ALERT_CATEGORIES), message: label(140) },
    (p) => ({
      category: p.category,
      message: p.message.trim(),
    }),
  ),
  updateAlert: updater("alerts", { status: oneOf(ALERT_STATUSES) }, (p) => ({
    status: p.status,
  })),
  removeAlert: remover("alerts"),

  createGraphic: {
    params: {
      kind: oneOf(GRAPHIC_KINDS),
      points: points({ minPairs: 1 }),
      label: text({ max: 120, fallback: "" }),
      color: text({ max: 32, fallback: "" }),
      refId: ref,
    },
    run: (p, t) => {
      graphicPoints(p.kind, p.points);
      if (p.refId) t.need("objectives", p.refId, "refId");
      const { boardId, ...fields } = p;
      return {
        op: t.put(
          "graphics",
          make.graphics({ ...fields, id: t.nextId("gfx"), createdAt: t.now() }),
        ),
      };
    },
  },
  updateGraphic: updater(
    "graphics",
    {
      points: points({ minPairs: 1 }),
      label: text({ max: 120 }),
      color: text({ max: 32 }),
    },
    (p, _t, current) => {
      graphicPoints(current.kind, p.points);
      return { points: p.points, label: p.label, color: p.color };
    },
  ),
  removeGraphic: remover("graphics"),

  createRoute: {
    params: {
      unitId: ref,
      wingId: optional(text({ max: 120, fallback: null })),
      kind: oneOf(ROUTE_KINDS),
      waypoints,
      color: text({ max: 32, fallback: "" }),
    },
    run: (p, t) => {
      routeOwner(t, p.unitId, p.wingId);
      const route = make.routes({
        id: t.nextId("route"),
        unitId: p.unitId,
        wingId: p.wingId || null,
        kind: p.kind,
        waypoints: p.waypoints.map((w) => make.waypoint(w)),
        color: p.color,
      });
      return { op: t.put("routes", route) };
    },
  },
  updateRoute: updater(
    "routes",
    {
      kind: oneOf(ROUTE_KINDS),
      status: oneOf(ROUTE_STATUSES),
      waypoints,
      priority: int({ min: 0, max: 100 }),
      color: text({ max: 32 }),
      style: text({ max: 40 }),
      visibility: text({ min: 1, max: 40 }),
    },
    (p) => {
      const { boardId, id: _id, ...fields } = p;
      return { ...fields, waypoints: p.waypoints.map((w) => make.waypoint(w)) };
    },
  ),
  // The waypoint is done; the next pending one becomes current, and a route
  // with none left is complete.
  advanceRoute: updater("routes", { waypointId: id() }, (p, t, route) => {
    const at = routeWaypoint(route, p.waypointId);
    const now = t.now();
    const list_ = route.waypoints.map((w, i) =>
      i === at
        ? { ...w, status: "complete", completedBy: t.actorId, completedAt: now }
        : { ...w },
    );
    const next = list_.findIndex((w, i) => i > at && w.status === "pending");
    for (const w of list_) if (w.status === "current") w.status = "pending";
    if (next >= 0) list_[next].status = "current";
    const status =
      next >= 0
        ? ["planning", "ready"].includes(route.status)
          ? "moving"
          : route.status
        : "complete";
    return { waypoints: list_, status };
  }),
  setRouteStatus: updater("routes", { status: oneOf(ROUTE_STATUSES) }, (p) => ({
    status: p.status,
  })),
  setCurrentRouteWaypoint: updater(
    "routes",
    { waypointId: id() },
    (p, _t, route) => {
      const at = routeWaypoint(route, p.waypointId);
      return {
        waypoints: route.waypoints.map((w, i) =>
          i === at
            ? { ...w, status: "current" }
            : w.status === "current"
              ? { ...w, status: "pending" }
              : { ...w },
        ),
      };
    },
  ),
  removeRoute: remover("routes"),
};
