// Who may change what on a board: capabilities and the requests they cover,
// the role bundles, explicit grants and revocations, and the evaluation a
// request goes through (a revocation beats a grant beats the role).
import { capabilitiesOf } from "../state/store.mjs";

// capability → the requests it covers (names after "commander.tactical.").
export const CAPABILITIES = [
  ["tactical.board.view", []],
  ["tactical.board.settings", ["renameBoard", "setBoardStatus"]],
  ["tactical.board.delete", ["deleteBoard"]],
  [
    "tactical.board.roles",
    [
      "setRole",
      "listRoles",
      "setAssignment",
      "clearAssignment",
      "setGrant",
      "removeGrant",
      "listGrants",
      "setEnforcement",
      "adminAudit",
    ],
  ],
  ["tactical.unit.create", ["createUnit"]],
  ["tactical.unit.edit", ["moveNode", "updateUnitMeta"]],
  ["tactical.unit.delete", ["removeEntity"]],
  ["tactical.route.create", ["createRoute"]],
  ["tactical.route.edit", ["updateRoute"]],
  [
    "tactical.route.advance",
    ["advanceRoute", "setRouteStatus", "setCurrentRouteWaypoint"],
  ],
  ["tactical.route.delete", ["removeRoute"]],
  ["tactical.objective.create", ["createObjective"]],
  ["tactical.objective.edit", ["updateObjective", "assignObjective"]],
  ["tactical.objective.delete", ["removeObjective"]],
  ["tactical.incident.create", ["createIncident"]],
  ["tactical.incident.edit", ["updateIncident"]],
  ["tactical.incident.delete", ["removeIncident"]],
  ["tactical.zone.create", ["createZone"]],
  ["tactical.zone.edit", ["updateZone"]],
  ["tactical.zone.delete", ["removeZone"]],
  ["tactical.link.create", ["createConnection"]],
  ["tactical.link.delete", ["removeConnection"]],
  ["tactical.wing.manage", ["createWing", "removeWing", "assignUnitWing"]],
  ["tactical.order.issue", ["createOrder", "updateOrder", "removeOrder"]],
  ["tactical.alert.raise", ["createAlert", "updateAlert", "removeAlert"]],
  ["tactical.briefing.edit", ["setBriefing"]],
  ["tactical.phase.set", ["setPhase"]],
  [
    "tactical.countdown.manage",
    [
      "startCountdown",
      "pauseCountdown",
      "resumeCountdown",
      "cancelCountdown",
      "createCountdown",
      "updateCountdown",
      "clearCountdown",
    ],
  ],
  [
    "tactical.readycheck.manage",
    ["startReadyCheck", "closeReadyCheck", "cancelReadyCheck"],
  ],
  ["tactical.board.lock", ["setBriefingLock"]],
  ["tactical.broadcast.send", ["broadcast"]],
  ["tactical.annotation.create", ["createStroke"]],
  ["tactical.annotation.delete", ["removeStroke"]],
  ["tactical.annotation.clear", ["clearStrokes"]],
  ["tactical.layout.apply", ["applyFormation", "treeLayout"]],
  [
    "tactical.snapshot.manage",
    ["saveSnapshot", "restoreSnapshot", "cloneSnapshot"],
  ],
  ["tactical.history.undo", ["undo", "redo"]],
  ["tactical.callout.send", ["callout"]],
  ["tactical.ping.send", ["ping"]],
];

export const CAPABILITY_NAMES = CAPABILITIES.map(([c]) => c);
const CAPABILITY_OF = new Map(
  CAPABILITIES.flatMap(([c, ms]) => ms.map((m) => [m, c])),
);

// The capability a request needs, or null.
export const capabilityOf = (name) => CAPABILITY_OF.get(name) ?? null;

export const ROLES = [
  "observer",
  "operator",
  "fireteam_leader",
  "wing_leader",
  "operations",
  "xo",
  "commander",
  "owner",
];
export const SCOPE_KINDS = [
  "board",
  "wing",
  "squad",
  "unit",
  "layer",
  "route",
  "object",
];
export const STAGES = ["off", "observe", "enforce"];

const all = (except = []) =>
  Object.fromEntries(
    CAPABILITY_NAMES.filter((c) => !except.includes(c)).map((c) => [
      c,
      "global",
    ]),
  );
const scoped = (scope, caps) =>
  Object.fromEntries(caps.map((c) => [`tactical.${c}`, scope]));
const ALWAYS = scoped("global", ["board.view", "callout.send", "ping.send"]);

// role → capability → scope
const BUNDLES = {
  observer: scoped("global", ["board.view"]),
  operator: {
    ...ALWAYS,
    ...scoped("own_unit", ["route.advance", "unit.edit"]),
    ...scoped("own_team", ["annotation.create"]),
  },
  fireteam_leader: {
    ...ALWAYS,
    ...scoped("own_team", [
      "route.advance",
      "route.edit",
      "unit.edit",
      "annotation.create",
      "broadcast.send",
    ]),
  },
  wing_leader: {
    ...ALWAYS,
    ...scoped("own_wing", [
      "route.advance",
      "route.edit",
      "unit.edit",
      "annotation.create",
      "annotation.delete",
      "broadcast.send",
    ]),
  },
  operations: {
    ...ALWAYS,
    ...scoped("global", [
      "objective.create",
      "objective.edit",
      "objective.delete",
      "incident.create",
      "incident.edit",
      "incident.delete",
      "route.create",
      "route.edit",
      "route.delete",
      "zone.create",
      "zone.edit",
      "zone.delete",
      "order.issue",
      "layout.apply",
      "annotation.create",
      "annotation.delete",
    ]),
  },
  xo: all(["tactical.board.delete", "tactical.board.roles"]),
  commander: all(),
  owner: all(),
};

const scopeCovers = (grant, context) => {
  switch (grant.scopeKind) {
    case "board":
      return true;
    case "wing":
      return (context.wingId ?? null) === grant.scopeRef;
    case "squad":
      return (context.teamRef ?? null) === grant.scopeRef;
    case "unit":
    case "route":
    case "layer":
    case "object":
      return (context.objectId ?? null) === grant.scopeRef;
    default:
      return false;
  }
};

// {allowed, via, reason} for a subject {role, assignment, grants}.
export function evaluate(subject, capability, context = {}) {
  const matching = subject.grants.filter(
    (g) => g.capability === capability && scopeCovers(g, context),
  );
  const revoke = matching.find((g) => g.mode === "revoke");
  if (revoke) {
    return {
      allowed: false,
      via: "revoke",
      reason: `explicit revocation at ${revoke.scopeKind}:${revoke.scopeRef}`,
    };
  }
  const grant = matching.find((g) => g.mode === "grant");
  if (grant) {
    return {
      allowed: true,
      via: `grant(${grant.scopeKind}:${grant.scopeRef})`,
      reason: "direct capability grant",
    };
  }
  const { role, assignment } = subject;
  switch (BUNDLES[role]?.[capability]) {
    case "global":
      return {
        allowed: true,
        via: "role-bundle(global)",
        reason: `role '${role}' holds it globally`,
      };
    case "own_wing":
      return assignment?.wingId != null && assignment.wingId === context.wingId
        ? {
            allowed: true,
            via: "role-bundle(own_wing)",
            reason: "object is in the assigned wing",
          }
        : {
            allowed: false,
            via: "none",
            reason: `role '${role}' holds it own-wing; assignment wing does not cover the object`,
          };
    case "own_team":
      return assignment?.teamRef != null &&
        assignment.teamRef === context.teamRef
        ? {
            allowed: true,
            via: "role-bundle(own_team)",
            reason: "object is in the assigned team",
          }
        : {
            allowed: false,
            via: "none",
            reason: `role '${role}' holds it own-team; no team match`,
          };
    case "own_unit":
      return {
        allowed: false,
        via: "none",
        reason: `role '${role}' holds it own-unit; unit binding lands in P3`,
      };
    default:
      return {
        allowed: false,
        via: "none",
        reason: `role '${role}' does not hold '${capability}'`,
      };
  }
}

// The context of a target object: its wing when the board says so.
export function contextOf(board, objectId) {
  if (!objectId) return {};
  const wingOf = (unitId) =>
    board.lists.wings.find((w) => w.memberIds.includes(unitId))?.id ?? null;
  if (objectId.startsWith("unit-"))
    return { objectId, wingId: wingOf(objectId) };
  if (objectId.startsWith("route-")) {
    const route = board.lists.routes.find((r) => r.id === objectId);
    if (!route) return { objectId };
    if (route.wingId) return { objectId, wingId: route.wingId };
    return { objectId, wingId: route.unitId ? wingOf(route.unitId) : null };
  }
  return { objectId };
}

// An account's role on a board: its row, else the board's default — board
// managers of the community command every board, other members operate.
export function roleOf(store, board, account) {
  const row = board.roles.get(account.id);
  if (row) return row;
  const caps = capabilitiesOf(store, account);
  return caps.includes("administrator") || caps.includes("manageOperations")
    ? "commander"
    : "operator";
}

const grantView = ({ capability, scopeKind, scopeRef, mode }) => ({
  capability,
  scopeKind,
  scopeRef,
  mode,
});

export function subjectOf(store, board, account) {
  const row = board.lists.assignments.find((a) => a.accountId === account.id);
  return {
    role: roleOf(store, board, account),
    assignment: row
      ? { assignment: row.assignment, wingId: row.wingId, teamRef: row.teamRef }
      : null,
    grants: board.grants
      .filter((g) => g.accountId === account.id)
      .map(grantView),
  };
}

// The answer of "myAuthority": what the caller holds anywhere on the board
// (by role in any scope, or by grant), less what is revoked board-wide.
export function authorityOf(store, board, account) {
  const subject = subjectOf(store, board, account);
  const bundle = BUNDLES[subject.role] ?? {};
  const boardWide = (mode) =>
    new Set(
      subject.grants
        .filter((g) => g.scopeKind === "board" && g.mode === mode)
        .map((g) => g.capability),
    );
  const revoked = boardWide("revoke");
  const granted = new Set(
    subject.grants.filter((g) => g.mode === "grant").map((g) => g.capability),
  );
  return {
    role: subject.role,
    assignment: subject.assignment,
    grants: board.grants
      .filter((g) => g.accountId === account.id)
      .map((g) => ({ ...g })),
    capabilities: CAPABILITY_NAMES.filter(
      (c) => !revoked.has(c) && (c in bundle || granted.has(c)),
    ),
    enforcement: board.enforcement,
  };
}
