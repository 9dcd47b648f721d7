// The tactical board's records: the values each field may take, complete
// records with every field the pages read, and which list of a board holds
// which entity (with the op that upserts it).

export const PHASES = [
  "planning",
  "briefing",
  "formingUp",
  "enRoute",
  "objective",
  "extraction",
  "debrief",
];
export const ROUTE_KINDS = [
  "movement",
  "assault",
  "recon",
  "escort",
  "extraction",
  "fallback",
  "patrol",
  "search",
  "supply",
  "medical",
  "air",
  "armor",
  "artillery",
  "holding",
];
export const ROUTE_STATUSES = [
  "planning",
  "ready",
  "moving",
  "engaged",
  "holding",
  "complete",
  "aborted",
];
export const WAYPOINT_STATUSES = [
  "pending",
  "current",
  "complete",
  "skipped",
  "failed",
];
export const UNIT_ROLES = ["member", "wing_leader", "commander"];
export const UNIT_STATUSES = ["ready", "standby", "down"];
export const OBJECTIVE_STATUSES = [
  "pending",
  "active",
  "complete",
  "blocked",
  "failed",
];
export const SEVERITIES = {
  casualty: ["immediate", "urgent", "delayed", "minor", "deceased"],
  resource: ["critical", "needed", "staged"],
};
export const INCIDENT_STATUSES = [
  "reported",
  "assigned",
  "in_progress",
  "resolved",
];
export const ORDER_STATUSES = ["issued", "acked", "done"];
export const ALERT_CATEGORIES = ["info", "warning", "critical"];
export const ALERT_STATUSES = ["active", "cleared"];
export const ZONE_SHAPES = ["circle", "rect", "polygon", "freeform"];
export const LINK_KINDS = ["command", "buddy"];
export const GRAPHIC_KINDS = ["marker", "boundary"];
export const FORMATIONS = ["line", "column", "wedge", "grid", "circle"];
export const READY_RESPONSES = [
  "ready",
  "not_ready",
  "afk",
  "need_assignment",
  "technical_issue",
  "need_supplies",
];
export const PING_KINDS = ["", "enemy", "look", "pickup"];

// list → the op that upserts into it and the op's record key. Lists without
// an upsert op change only through their own ops (countdowns, responses).
export const ENTITY_LISTS = {
  units: { op: "upsertUnit", key: "unit" },
  objectives: { op: "upsertObjective", key: "objective" },
  connections: { op: "upsertConnection", key: "connection" },
  wings: { op: "upsertWing", key: "wing" },
  zones: { op: "upsertZone", key: "zone" },
  orders: { op: "upsertOrder", key: "order" },
  alerts: { op: "upsertAlert", key: "alert" },
  strokes: { op: "upsertStroke", key: "stroke" },
  routes: { op: "upsertRoute", key: "route" },
  assignments: { op: "upsertAssignment", key: "assignment" },
  incidents: { op: "upsertIncident", key: "incident" },
  graphics: { op: "upsertGraphic", key: "graphic" },
};

// Every list of a snapshot, in the record's order.
export const SNAPSHOT_LISTS = [
  "units",
  "objectives",
  "connections",
  "wings",
  "zones",
  "orders",
  "alerts",
  "strokes",
  "routes",
  "assignments",
  "readyResponses",
  "incidents",
  "countdowns",
  "graphics",
];

// What a saved snapshot keeps: the plan, not who holds which job on it nor
// the running timers and checks.
export const PLAN_LISTS = [
  "units",
  "objectives",
  "connections",
  "wings",
  "zones",
  "orders",
  "alerts",
  "strokes",
  "routes",
  "incidents",
  "graphics",
];

export const emptyCountdown = () => ({
  status: "none",
  label: "",
  durationMs: 0,
  startedAt: "",
  endsAt: "",
  pausedRemainingMs: 0,
  startedBy: "",
  generation: 0,
});

export const emptyReadyCheck = () => ({
  id: "",
  status: "none",
  prompt: "",
  startedBy: "",
  startedAt: "",
  expiresAt: "",
  closedBy: "",
  closedAt: "",
  roster: [],
});

// Complete records: `make.<record>(fields)` fills what the caller leaves out.
export const make = {
  board: (o = {}) => ({
    id: "",
    name: "",
    status: "planning",
    briefing: "",
    phase: "planning",
    phaseEnteredAt: "",
    phaseEnteredBy: "",
    countdown: emptyCountdown(),
    readyCheck: emptyReadyCheck(),
    locked: false,
    lockedBy: "",
    lockedAt: "",
    annotationsArchivedThrough: "",
    annotationsArchivedBy: "",
    annotationsArchivedAt: "",
    revision: 1,
    ...o,
  }),
  units: (o = {}) => ({
    id: "",
    callsign: "",
    x: 0,
    y: 0,
    role: "member",
    status: "ready",
    rosterUnitId: "",
    updatedAt: "",
    revision: 1,
    ...o,
  }),
  connections: (o = {}) => ({
    id: "",
    fromId: "",
    toId: "",
    kind: "command",
    revision: 1,
    ...o,
  }),
  wings: (o = {}) => ({
    id: "",
    name: "",
    color: "#22d3ee",
    memberIds: [],
    revision: 1,
    ...o,
  }),
  routes: (o = {}) => ({
    id: "",
    unitId: "",
    wingId: null,
    kind: "movement",
    status: "planning",
    waypoints: [],
    priority: 3,
    color: "",
    style: "",
    visibility: "all",
    revision: 1,
    ...o,
  }),
  waypoint: (o = {}) => ({
    id: "",
    x: 0,
    y: 0,
    label: "",
    type: "regular",
    status: "pending",
    notes: "",
    etaSeconds: null,
    completedBy: null,
    completedAt: null,
    ...o,
  }),
  zones: (o = {}) => ({
    id: "",
    label: "",
    shape: "circle",
    areaType: "",
    x: 0,
    y: 0,
    width: 0,
    height: 0,
    radius: 0,
    sides: 0,
    points: [],
    revision: 1,
    ...o,
  }),
  objectives: (o = {}) => ({
    id: "",
    label: "",
    status: "pending",
    priority: 3,
    assignedUnitId: "",
    assignedWingId: "",
    createdAt: "",
    startedAt: "",
    completedAt: "",
    failedAt: "",
    revision: 1,
    ...o,
  }),
  incidents: (o = {}) => ({
    id: "",
    kind: "casualty",
    label: "",
    severity: "minor",
    count: 1,
    status: "reported",
    assignedUnitId: "",
    assignedWingId: "",
    zoneId: "",
    notes: "",
    reportedAt: "",
    revision: 1,
    ...o,
  }),
  orders: (o = {}) => ({
    id: "",
    text: "",
    status: "issued",
    revision: 1,
    ...o,
  }),
  alerts: (o = {}) => ({
    id: "",
    category: "info",
    message: "",
    status: "active",
    revision: 1,
    ...o,
  }),
  strokes: (o = {}) => ({
    id: "",
    boardId: "",
    color: "#facc15",
    points: [],
    createdAt: "",
    updatedAt: "",
    revision: 1,
    ...o,
  }),
  graphics: (o = {}) => ({
    id: "",
    kind: "marker",
    points: [],
    label: "",
    color: "",
    refId: "",
    createdAt: "",
    revision: 1,
    ...o,
  }),
  assignments: (o = {}) => ({
    id: "",
    accountId: "",
    assignment: "",
    wingId: "",
    teamRef: "",
    revision: 1,
    ...o,
  }),
  readyResponses: (o = {}) => ({
    readyCheckId: "",
    userId: "",
    response: "ready",
    ...o,
  }),
  countdowns: (o = {}) => ({
    id: "",
    boardId: "",
    label: "",
    status: "none",
    durationMs: 0,
    startedAt: "",
    endsAt: "",
    pausedRemainingMs: 0,
    startedBy: "",
    updatedAt: "",
    revision: 0,
    ...o,
  }),
};
