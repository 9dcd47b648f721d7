// onboarding.*: the setup state, step marks, archetype preview and apply.
// Changes to the organisation's steps tell every page "onboardingChanged".
import { badRequest, forbidden } from "../errors.mjs";
import {
  ARCHETYPES,
  MEMBER_STEPS,
  ORG_STEPS,
  apply,
  isManager,
  memberOf,
  onboardingOf,
  onboardingState,
  preview,
} from "../state/onboarding.mjs";

const STATUSES = new Set(["pending", "done", "skipped"]);
const text = (v) => (typeof v === "string" ? v : "");

function mark(target, params, ids, account) {
  const step = text(params?.step);
  const status = text(params?.status);
  if (!ids.includes(step)) throw badRequest("step: unknown");
  if (!STATUSES.has(status))
    throw badRequest("status: must be pending, done or skipped");
  const now = new Date().toISOString();
  if (status === "pending") target.marks.delete(step);
  else
    target.marks.set(step, {
      status,
      source: "manual",
      at: now,
      by: account.id,
      note: text(params.note),
    });
  target.updatedAt = now;
  target.revision += 1;
}

function archetypeOf(params) {
  const archetype = text(params?.archetype);
  if (!Object.hasOwn(ARCHETYPES, archetype))
    throw badRequest("archetype: unknown");
  return archetype;
}

export const methods = {
  "onboarding.state": (_, { store, account }) => {
    const fixed = store.loads["onboarding.state"];
    if (fixed) {
      const answer = structuredClone(fixed);
      answer.me.accountId = account.id;
      return answer;
    }
    return onboardingState(store, account);
  },
  "onboarding.member.step": (params, { store, account }) => {
    mark(
      memberOf(onboardingOf(store), account.id),
      params,
      MEMBER_STEPS,
      account,
    );
    return onboardingState(store, account);
  },
  "onboarding.org.step": (params, { store, account, emit }) => {
    if (!isManager(store, account)) throw forbidden();
    mark(onboardingOf(store).org, params, ORG_STEPS.slice(0, -1), account);
    emit(null, { type: "onboardingChanged" });
    return onboardingState(store, account);
  },
  "onboarding.org.preview": (params, { store, account }) => {
    if (!isManager(store, account)) throw forbidden();
    return preview(store, archetypeOf(params));
  },
  "onboarding.org.apply": (params, { store, account, emit, pushOps }) => {
    if (!isManager(store, account)) throw forbidden();
    const applied = apply(store, account, archetypeOf(params), pushOps);
    emit(null, { type: "onboardingChanged" });
    return applied;
  },
};
