// automation.*: rules with versions, status, the execution log, approvals of
// held actions and a dry run over the triggers of the last hours. Rules run
// when another namespace fires a trigger (lib/state/automation.mjs); changes
// go out as a momentary "automationChanged".
import { badRequest, notFound, RpcError } from "../errors.mjs";
import {
  actionLabel,
  automationOf,
  logExecution,
  matches,
} from "../state/automation.mjs";
import { capabilitiesOf, nextId } from "../state/store.mjs";

const STATUSES = ["enabled", "disabled", "paused"];
const changed = (emit) => emit(null, { type: "automationChanged" });

function requireManager(store, account) {
  const caps = capabilitiesOf(store, account);
  if (!caps.includes("administrator") && !caps.includes("manageOperations"))
    throw new RpcError(403, "automation is for operations leaders");
}

function ruleOf(a, id) {
  const rule = a.rules.find((r) => r.id === id);
  if (!rule) throw notFound("rule");
  return rule;
}

function checkDefinition(d) {
  if (!d || typeof d !== "object") throw badRequest("definition: required");
  if (d.schema !== "corvalen.rule/1")
    throw badRequest("definition.schema: must be corvalen.rule/1");
  if (!Array.isArray(d.actions) || d.actions.length < 1 || d.actions.length > 5)
    throw badRequest("definition.actions: 1 to 5");
  return structuredClone({ conditions: [], ...d });
}

function version(a, rule, by) {
  const list = a.revisions.get(rule.id) ?? [];
  list.push({
    revision: rule.revision,
    status: rule.status,
    at: new Date().toISOString(),
    by,
    name: rule.name,
    definition: structuredClone(rule.definition),
  });
  a.revisions.set(rule.id, list);
}

export const methods = {
  "automation.state": (_p, { store, account }) => {
    requireManager(store, account);
    const a = automationOf(store);
    return structuredClone({
      rules: a.rules,
      approvals: a.approvals,
      computedAt: new Date().toISOString(),
    });
  },
  "automation.rule.set": (p, { store, account, emit }) => {
    requireManager(store, account);
    const name = String(p?.name ?? "").trim();
    if (!name) throw badRequest("name: required");
    const definition = checkDefinition(p.definition);
    const a = automationOf(store);
    let rule;
    if (p.id) {
      rule = ruleOf(a, p.id);
      Object.assign(rule, {
        name,
        description: String(p.description ?? ""),
        definition,
        revision: rule.revision + 1,
      });
    } else {
      rule = {
        id: nextId(store, "rule"),
        name,
        description: String(p.description ?? ""),
        status: "enabled",
        definition,
        revision: 1,
        ownerId: account.id,
        executions: 0,
        packId: "",
        pausedReason: "",
      };
      a.rules.push(rule);
    }
    version(a, rule, account.id);
    changed(emit);
    return structuredClone(rule);
  },
  "automation.rule.setStatus": (p, { store, account, emit }) => {
    requireManager(store, account);
    if (!STATUSES.includes(p?.status)) throw badRequest("status: unknown");
    const rule = ruleOf(automationOf(store), p.id);
    rule.status = p.status;
    if (p.status === "enabled") rule.pausedReason = "";
    changed(emit);
    return null;
  },
  "automation.rule.remove": (p, { store, account, emit }) => {
    requireManager(store, account);
    const a = automationOf(store);
    ruleOf(a, p?.id);
    a.rules = a.rules.filter((r) => r.id !== p.id);
    a.approvals = a.approvals.filter((x) => x.ruleId !== p.id);
    changed(emit);
    return null;
  },
  "automation.rule.revisions": (p, { store, account }) => {
    requireManager(store, account);
    const a = automationOf(store);
    ruleOf(a, p?.id);
    return (a.revisions.get(p.id) ?? []).map(({ definition, ...v }) => v);
  },
  "automation.rule.rollback": (p, { store, account, emit }) => {
    requireManager(store, account);
    const a = automationOf(store);
    const rule = ruleOf(a, p?.id);
    const old = (a.revisions.get(rule.id) ?? []).find(
      (v) => v.revision === p.revision,
    );
    if (!old) throw notFound("revision");
    Object.assign(rule, {
      name: old.name,
      definition: structuredClone(old.definition),
      revision: rule.revision + 1,
    });
    version(a, rule, account.id);
    changed(emit);
    return structuredClone(rule);
  },
  "automation.executions": (p, { store, account }) => {
    requireManager(store, account);
    const a = automationOf(store);
    ruleOf(a, p?.id);
    const limit = Number.isInteger(p.limit) ? p.limit : 100;
    return structuredClone(
      (a.executions.get(p.id) ?? []).slice(-limit).reverse(),
    );
  },
  "automation.dryRun": (p, { store, account }) => {
    requireManager(store, account);
    const definition = checkDefinition(p?.definition);
    const since =
      Date.now() - (Number.isInteger(p.hours) ? p.hours : 168) * 3600000;
    const scanned = automationOf(store).triggers.filter(
      (e) => Date.parse(e.at) >= since,
    );
    const executions = scanned
      .filter((e) => matches(definition, e))
      .flatMap((e) =>
        definition.actions.map((action) => ({
          id: "",
          at: e.at,
          outcome: "dryRun",
          actionKind: action.kind,
          label: actionLabel(action),
          trigger: e.trigger,
          triggerKey: e.key,
          ruleRevision: 0,
          attempts: 0,
          failure: "",
          decidedBy: "",
        })),
      );
    return { triggersScanned: scanned.length, executions };
  },
  "automation.approve": (p, { store, account, emit }) => {
    requireManager(store, account);
    const a = automationOf(store);
    const approval = a.approvals.find((x) => x.id === p?.id);
    if (!approval) throw notFound("approval");
    a.approvals = a.approvals.filter((x) => x.id !== approval.id);
    const held = (a.executions.get(approval.ruleId) ?? []).find(
      (e) => e.id === approval.executionId,
    );
    const decided = {
      ...(held ?? {
        actionKind: "",
        label: approval.label,
        trigger: approval.trigger,
        triggerKey: "",
        ruleRevision: 0,
        attempts: 1,
        failure: "",
      }),
      id: nextId(store, "exe"),
      at: new Date().toISOString(),
      outcome: p.approve === true ? "approved" : "rejected",
      decidedBy: account.id,
    };
    logExecution(a, approval.ruleId, decided);
    if (p.approve === true && String(decided.actionKind).startsWith("notify"))
      emit(null, {
        type: "automationNotice",
        ruleId: approval.ruleId,
        executionId: decided.id,
        operationId: approval.operationId,
        text: String(decided.label?.args?.text ?? ""),
        trigger: approval.trigger,
        at: decided.at,
      });
    changed(emit);
    return null;
  },
};
