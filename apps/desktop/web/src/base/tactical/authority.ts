/**
 * Who may change what on a board, as the client predicts it: capabilities
 * and the requests they cover, role bundles, grants and revocations, and the
 * evaluation behind disabled controls and the prediction sent with each
 * request. The server decides; a prediction is only ever advice.
 */
import type { TacticalSnapshot } from "./model";

export const TACTICAL_PREFIX = "commander.tactical.";

/** Capability → the requests it covers (names after the prefix), in the grant picker's order. */
export const CAPABILITIES: readonly (readonly [string, readonly string[]])[] = [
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

export const CAPABILITY_NAMES: readonly string[] = CAPABILITIES.map(([c]) => c);

const CAPABILITY_OF = new Map<string, string>(
  CAPABILITIES.flatMap(([c, methods]) => methods.map((m) => [m, c] as const)),
);

/** The capability a request needs (full or short method name), or null. */
export function capabilityOf(method: string): string | null {
  const name = method.startsWith(TACTICAL_PREFIX)
    ? method.slice(TACTICAL_PREFIX.length)
    : method;
  return CAPABILITY_OF.get(name) ?? null;
}

export const ROLES = [
  "observer",
  "operator",
  "fireteam_leader",
  "wing_leader",
  "operations",
  "xo",
  "commander",
  "owner",
] as const;

export const SCOPE_KINDS = [
  "board",
  "wing",
  "squad",
  "unit",
  "layer",
  "route",
  "object",
] as const;

export const STAGES = ["off", "observe", "enforce"] as const;
export type EnforcementStage = (typeof STAGES)[number];

type Scope = "global" | "own_wing" | "own_team" | "own_unit";
type Bundle = Record<string, Scope>;

const bundle = (scope: Scope, ...caps: string[]): Bundle =>
  Object.fromEntries(caps.map((c) => [`tactical.${c}`, scope]));

const LEADER_COMMON = bundle(
  "global",
  "board.view",
  "callout.send",
  "ping.send",
);

const BUNDLES: Record<string, Bundle> = {
  observer: bundle("global", "board.view"),
  operator: {
    ...LEADER_COMMON,
    ...bundle("own_unit", "route.advance", "unit.edit"),
    ...bundle("own_team", "annotation.create"),
  },
  fireteam_leader: {
    ...LEADER_COMMON,
    ...bundle(
      "own_team",
      "route.advance",
      "route.edit",
      "unit.edit",
      "annotation.create",
      "broadcast.send",
    ),
  },
  wing_leader: {
    ...LEADER_COMMON,
    ...bundle(
      "own_wing",
      "route.advance",
      "route.edit",
      "unit.edit",
      "annotation.create",
      "annotation.delete",
      "broadcast.send",
    ),
  },
  operations: bundle(
    "global",
    "board.view",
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
    "callout.send",
    "ping.send",
  ),
  xo: Object.fromEntries(
    CAPABILITY_NAMES.filter(
      (c) => c !== "tactical.board.delete" && c !== "tactical.board.roles",
    ).map((c) => [c, "global" as Scope]),
  ),
  commander: Object.fromEntries(CAPABILITY_NAMES.map((c) => [c, "global"])),
  owner: Object.fromEntries(CAPABILITY_NAMES.map((c) => [c, "global"])),
};

export interface CapabilityGrant {
  accountId: string;
  capability: string;
  scopeKind: string;
  scopeRef: string;
  mode: "grant" | "revoke";
}

export interface AuthorityAssignment {
  assignment: string;
  wingId: string | null;
  teamRef: string | null;
}

export interface AuthoritySubject {
  role: string;
  assignment: AuthorityAssignment | null;
  grants: Omit<CapabilityGrant, "accountId">[];
}

export interface TacticalAuthority {
  role: string;
  assignment: AuthorityAssignment | null;
  grants: CapabilityGrant[];
  capabilities: string[];
  enforcement: EnforcementStage;
}

export interface ObjectContext {
  objectId?: string | null;
  wingId?: string | null;
  teamRef?: string | null;
}

export interface AuthorityDecision {
  allowed: boolean;
  via: string;
  reason: string;
}

/** What a check is evaluated against: the role, the assignment and the grants. */
export function subjectOf(authority: TacticalAuthority): AuthoritySubject {
  const a = authority.assignment;
  return {
    role: authority.role,
    assignment: a
      ? { assignment: a.assignment, wingId: a.wingId, teamRef: a.teamRef }
      : null,
    grants: (authority.grants ?? []).map(
      ({ capability, scopeKind, scopeRef, mode }) => ({
        capability,
        scopeKind,
        scopeRef,
        mode,
      }),
    ),
  };
}

function covers(
  grant: { scopeKind: string; scopeRef: string },
  context: ObjectContext,
): boolean {
  switch (grant.scopeKind) {
    case "board":
      return true;
    case "wing":
      return (context.wingId ?? null) === grant.scopeRef;
    case "squad":
      return context.teamRef === grant.scopeRef;
    case "unit":
    case "route":
    case "layer":
    case "object":
      return context.objectId === grant.scopeRef;
    default:
      return false;
  }
}

/** Whether the subject may use the capability on the object: revocation, then grant, then role. */
export function evaluate(
  subject: AuthoritySubject,
  capability: string,
  context: ObjectContext,
): AuthorityDecision {
  const matching = subject.grants.filter(
    (g) => g.capability === capability && covers(g, context),
  );
  const revoke = matching.find((g) => g.mode === "revoke");
  if (revoke)
    return {
      allowed: false,
      via: "revoke",
      reason: `explicit revocation at ${revoke.scopeKind}:${revoke.scopeRef}`,
    };
  const grant = matching.find((g) => g.mode === "grant");
  if (grant)
    return {
      allowed: true,
      via: `grant(${grant.scopeKind}:${grant.scopeRef})`,
      reason: "direct capability grant",
    };
  const role = subject.role;
  const scope = BUNDLES[role]?.[capability];
  switch (scope) {
    case "global":
      return {
        allowed: true,
        via: "role-bundle(global)",
        reason: `role '${role}' holds it globally`,
      };
    case "own_wing": {
      const wing = subject.assignment?.wingId ?? null;
      return wing !== null && wing === context.wingId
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
    }
    case "own_team": {
      const team = subject.assignment?.teamRef ?? null;
      return team !== null && team === context.teamRef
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
    }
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

const wingOfUnit = (s: TacticalSnapshot | null, unitId: string) =>
  s?.wings.find((w) => w.memberIds?.includes(unitId))?.id ?? null;

/** The context of a target: its id, and the wing the board puts it in. */
export function objectContext(
  objectId: string | null | undefined,
  snapshot: TacticalSnapshot | null,
): ObjectContext {
  if (!objectId) return {};
  if (objectId.startsWith("unit-"))
    return { objectId, wingId: wingOfUnit(snapshot, objectId) };
  if (objectId.startsWith("route-")) {
    const route = snapshot?.routes.find((r) => r.id === objectId);
    if (!route) return { objectId };
    const wingId = route.wingId
      ? route.wingId
      : route.unitId
        ? wingOfUnit(snapshot, route.unitId)
        : null;
    return { objectId, wingId };
  }
  return { objectId };
}

export type Prediction = "allow" | "deny";
export type PredictionProvider = (
  method: string,
  params: Record<string, unknown>,
) => Prediction | null;

/** The prediction for a request: null for requests without a capability or before the authority is known. */
export function predict(
  authority: TacticalAuthority | null,
  snapshot: TacticalSnapshot | null,
  method: string,
  params: Record<string, unknown>,
): Prediction | null {
  const capability = capabilityOf(method);
  if (!capability || !authority) return null;
  const target =
    typeof params.id === "string"
      ? params.id
      : typeof params.unitId === "string"
        ? params.unitId
        : null;
  return evaluate(
    subjectOf(authority),
    capability,
    objectContext(target, snapshot),
  ).allowed
    ? "allow"
    : "deny";
}

/** For screen controls: everything is allowed until the authority is known; then only what holds board-wide. */
export function can(
  authority: TacticalAuthority | null,
  capability: string,
): boolean {
  if (!authority) return true;
  return evaluate(subjectOf(authority), capability, {}).allowed;
}

/**
 * An action's check over its targets (null: the canvas) and the
 * capabilities it needs: the first refusal's reason, or null when allowed.
 */
export function actionRefusal(
  authority: TacticalAuthority | null,
  snapshot: TacticalSnapshot | null,
  targets: readonly (string | null)[],
  capabilities: readonly string[],
): string | null {
  if (!authority) return null;
  const subject = subjectOf(authority);
  for (const target of targets) {
    const context = objectContext(target, snapshot);
    for (const capability of capabilities) {
      const decision = evaluate(subject, capability, context);
      if (!decision.allowed)
        return `Requires ${capability} — ${decision.reason}`;
    }
  }
  return null;
}
