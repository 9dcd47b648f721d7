/** Automation rule definitions as the editor builds them, and the rules of the section. */
import { isList, isObject } from "../server/domain";
import { wholeIn } from "../training/model";
import { num, text } from "../records";

export const RULE_SCHEMA = "corvalen.rule/1";

/** Each trigger with the fields its conditions may test, in the editor's order. */
export const TRIGGERS: Record<string, readonly string[]> = {
  operationStatus: ["status", "from", "reason"],
  orderIssued: ["priority", "kind", "unitId"],
  requestRaised: ["priority", "kind", "status"],
  preflightNoGo: ["verdict", "blockers"],
  qualificationExpiring: ["qualificationId", "accountId", "expiresAt"],
  trackCompleted: ["trackId", "accountId", "awards"],
  knowledgePublished: ["kind", "requiresAck", "visibility"],
};
export const TRIGGER_NAMES = Object.keys(TRIGGERS);
export const OPERATORS = ["eq", "ne", "in", "gte", "lte", "contains"] as const;
export const ACTION_KINDS = [
  "notifyRole",
  "notifyMembers",
  "addAnnotation",
  "requestApproval",
  "createRequest",
  "pauseRule",
] as const;
export const MAX_ACTIONS = 5;

export interface Condition {
  field: string;
  op: string;
  value: string;
}

export interface RuleAction {
  kind: string;
  target: string;
  targets: string[];
  text: string;
  detail: string;
  delayMinutes: number;
  requiresApproval: boolean;
}

export interface RuleDefinition {
  schema: string;
  trigger: string;
  conditions: Condition[];
  actions: RuleAction[];
  quotaPerHour: number;
  maxRetries: number;
}

export const newAction = (): RuleAction => ({
  kind: "notifyRole",
  target: "manageOperations",
  targets: [],
  text: "",
  detail: "",
  delayMinutes: 0,
  requiresApproval: false,
});

export const newCondition = (trigger: string): Condition => ({
  field: TRIGGERS[trigger]?.[0] ?? "status",
  op: "eq",
  value: "",
});

export const newDefinition = (): RuleDefinition => ({
  schema: RULE_SCHEMA,
  trigger: "operationStatus",
  conditions: [],
  actions: [newAction()],
  quotaPerHour: 60,
  maxRetries: 1,
});

export function toDefinition(v: unknown): RuleDefinition {
  const o = isObject(v) ? v : {};
  return {
    schema: RULE_SCHEMA,
    trigger: text(o.trigger) || "operationStatus",
    conditions: (isList(o.conditions) ? o.conditions.filter(isObject) : []).map(
      (c) => ({ field: text(c.field), op: text(c.op), value: text(c.value) }),
    ),
    actions: (isList(o.actions) ? o.actions.filter(isObject) : []).map((a) => ({
      kind: text(a.kind),
      target: text(a.target),
      targets: isList(a.targets) ? a.targets.map((v) => text(v)) : [],
      text: text(a.text),
      detail: text(a.detail),
      delayMinutes: num(a.delayMinutes),
      requiresApproval: a.requiresApproval === true,
    })),
    quotaPerHour: num(o.quotaPerHour),
    maxRetries: num(o.maxRetries),
  };
}

/**
 * Which actions wait for a person: an approval request, an action that asks
 * for approval, and everything after an approval request.
 */
export function gatedActions(actions: RuleAction[]): boolean[] {
  let afterRequest = false;
  return actions.map((a) => {
    const gated =
      afterRequest || a.kind === "requestApproval" || a.requiresApproval;
    if (a.kind === "requestApproval") afterRequest = true;
    return gated;
  });
}

/** Another trigger tests other fields: its conditions start over. */
export const withTrigger = (
  d: RuleDefinition,
  trigger: string,
): RuleDefinition => ({ ...d, trigger, conditions: [] });

export const mayAddAction = (d: RuleDefinition) =>
  d.actions.length < MAX_ACTIONS;

export const maySave = (name: string, d: RuleDefinition) =>
  name.trim() !== "" &&
  d.actions.length >= 1 &&
  d.actions.length <= MAX_ACTIONS;

export const quotaOf = (typed: string) => wholeIn(typed, 1, 600);
export const retriesOf = (typed: string) => wholeIn(typed, 0, 3);
export const delayOf = (typed: string) => wholeIn(typed, 0, 10080);

export const splitTargets = (typed: string): string[] =>
  typed
    .split(",")
    .map((s) => s.trim())
    .filter(Boolean);

export function ruleParams(
  id: string | null,
  name: string,
  description: string,
  definition: RuleDefinition,
) {
  return {
    id: id ?? "",
    name: name.trim(),
    description: description.trim(),
    definition,
  };
}

/**
 * The capabilities a notify action may name: those the server's roles grant
 * and the user's own, sorted, with the action's current one kept so an
 * existing rule still reads as saved.
 */
export function capabilityChoices(
  roles: readonly unknown[],
  own: readonly string[],
  current: string,
): string[] {
  const all = new Set(own);
  for (const r of roles)
    if (isObject(r) && isList(r.capabilities))
      for (const c of r.capabilities)
        if (typeof c === "string" && c) all.add(c);
  if (current) all.add(current);
  return [...all].sort();
}
