// Automation rules, their versions and execution log, the approvals that wait,
// and a log of the triggers that happened (what a dry run replays). Rules run
// when a handler fires a trigger: conditions are checked against the
// trigger's facts, and each action is performed at once or held for approval.
import { nextId } from "./store.mjs";

export function automationOf(store) {
  store.automation ??= {
    rules: [],
    approvals: [],
    executions: new Map(), // ruleId → executions, newest last
    revisions: new Map(), // ruleId → versions
    triggers: [], // {trigger, key, facts, operationId, at}
  };
  return store.automation;
}

// Held for a person: an approval request, an action that asks for one, and
// everything after an approval request.
export function gatedActions(actions) {
  let afterRequest = false;
  return actions.map((a) => {
    const gated =
      afterRequest ||
      a.kind === "requestApproval" ||
      a.requiresApproval === true;
    if (a.kind === "requestApproval") afterRequest = true;
    return gated;
  });
}

function holds(condition, facts) {
  const actual = String(facts[condition.field] ?? "");
  const value = String(condition.value ?? "");
  switch (condition.op) {
    case "eq":
      return actual === value;
    case "ne":
      return actual !== value;
    case "in":
      return value
        .split(",")
        .map((v) => v.trim())
        .includes(actual);
    case "gte":
      return Number(actual) >= Number(value);
    case "lte":
      return Number(actual) <= Number(value);
    case "contains":
      return actual.includes(value);
    default:
      return false;
  }
}

export const matches = (definition, entry) =>
  definition.trigger === entry.trigger &&
  (definition.conditions ?? []).every((c) => holds(c, entry.facts));

export const actionLabel = (action) => ({
  key: `aut.action.${action.kind}`,
  args: {
    text: action.text ?? "",
    target: action.target ?? "",
    detail: action.detail ?? "",
  },
});

function execution(store, rule, action, entry, outcome, extra = {}) {
  return {
    id: nextId(store, "exe"),
    at: new Date().toISOString(),
    outcome,
    actionKind: action.kind,
    label: actionLabel(action),
    trigger: entry.trigger,
    triggerKey: entry.key,
    ruleRevision: rule.revision,
    attempts: 1,
    failure: "",
    decidedBy: "",
    ...extra,
  };
}

export function logExecution(a, ruleId, entry) {
  const list = a.executions.get(ruleId) ?? [];
  list.push(entry);
  a.executions.set(ruleId, list);
}

// One trigger of the organisation's events: every enabled rule that matches
// performs its free actions and queues its gated ones.
export function fireTrigger(
  { store, emit },
  trigger,
  { key = "", facts = {}, operationId = "" } = {},
) {
  const a = automationOf(store);
  const entry = {
    trigger,
    key,
    facts,
    operationId,
    at: new Date().toISOString(),
  };
  a.triggers.push(entry);
  let touched = false;
  for (const rule of a.rules) {
    if (rule.status !== "enabled" || !matches(rule.definition, entry)) continue;
    touched = true;
    rule.executions += 1;
    const gated = gatedActions(rule.definition.actions);
    rule.definition.actions.forEach((action, i) => {
      if (gated[i]) {
        const held = execution(store, rule, action, entry, "awaitingApproval");
        logExecution(a, rule.id, held);
        a.approvals.push({
          id: nextId(store, "apr"),
          ruleId: rule.id,
          executionId: held.id,
          label: actionLabel(action),
          trigger,
          at: held.at,
          operationId,
        });
        return;
      }
      const done = execution(store, rule, action, entry, "performed");
      logExecution(a, rule.id, done);
      if (action.kind.startsWith("notify"))
        emit(null, {
          type: "automationNotice",
          ruleId: rule.id,
          executionId: done.id,
          operationId,
          text: action.text ?? "",
          trigger,
          at: done.at,
        });
    });
  }
  if (touched) emit(null, { type: "automationChanged" });
}
