/** The "Your local profile" card's reading of the host's sync plan. */
import { isObject } from "../server/domain";

export type Decision = "up_to_date" | "push" | "conflict" | "pull" | "unlinked";

export interface SyncPlan {
  decision: Decision;
  server: string;
  accountId: string;
  localRevision: number;
  syncedLocalRevision: number;
  remoteMarker: string;
}

const DECISIONS: readonly string[] = [
  "up_to_date",
  "push",
  "conflict",
  "pull",
  "unlinked",
];

/** The plan when it is one for this server and account; anything else hides the card. */
export function planFor(
  v: unknown,
  server: string,
  accountId: string,
): SyncPlan | null {
  if (!isObject(v) || !DECISIONS.includes(String(v.decision))) return null;
  if (v.server !== server || v.accountId !== accountId) return null;
  const n = (x: unknown) => (typeof x === "number" ? x : 0);
  return {
    decision: v.decision as Decision,
    server,
    accountId,
    localRevision: n(v.localRevision),
    syncedLocalRevision: n(v.syncedLocalRevision),
    remoteMarker: typeof v.remoteMarker === "string" ? v.remoteMarker : "",
  };
}

const LINES: Record<Decision, string> = {
  unlinked: "profile.local.unlinked",
  up_to_date: "profile.local.upToDate",
  push: "profile.local.push",
  pull: "profile.local.pull",
  conflict: "profile.local.conflict",
};

export function syncLine(plan: SyncPlan): {
  key: string;
  values?: { n: number };
} {
  if (plan.decision === "push")
    return {
      key: LINES.push,
      values: { n: Math.max(0, plan.localRevision - plan.syncedLocalRevision) },
    };
  return { key: LINES[plan.decision] };
}

export interface SyncButtons {
  apply: "profile.local.apply" | "profile.local.applyAnyway" | null;
  keepServer: boolean;
  /** Applying needs the server to check the loaded updatedAt. */
  applyEnabled: boolean;
  unprotected: boolean;
}

export function syncButtons(
  plan: SyncPlan,
  protectedSave: boolean,
): SyncButtons {
  const apply =
    plan.decision === "unlinked" || plan.decision === "push"
      ? "profile.local.apply"
      : plan.decision === "conflict"
        ? "profile.local.applyAnyway"
        : null;
  return {
    apply,
    keepServer: plan.decision === "conflict" || plan.decision === "pull",
    applyEnabled: protectedSave,
    unprotected: apply !== null && !protectedSave,
  };
}
