/** The quick action the overlay fires: which action, whether it may, and what a failure means. */
import type { AttemptState } from "./feedback";
import type { QuickBlocked } from "./controller";

export interface QuickCandidate {
  id: string;
  group?: unknown;
  weight?: unknown;
  consequential?: unknown;
  expectedRevision?: number;
  rpc?: { method?: string } | null;
  [key: string]: unknown;
}

/** The primary action: group "primary", smallest weight, ties by id. */
export function primaryAction<T extends QuickCandidate>(
  actions: T[],
): T | null {
  const primaries = actions.filter((a) => a.group === "primary");
  primaries.sort(
    (a, b) =>
      (Number(a.weight) || 0) - (Number(b.weight) || 0) ||
      a.id.localeCompare(b.id),
  );
  return primaries[0] ?? null;
}

export function refusalOf(action: QuickCandidate | null): QuickBlocked {
  if (!action) return "no-primary";
  if (!action.rpc?.method) return "not-executable";
  if (action.consequential === true) return "confirm-required";
  return "";
}

/** "<action id>@<expectedRevision>#<epoch ms>-<six base-36 characters>". */
export function quickTicket(
  action: QuickCandidate,
  now: number,
  random: () => number,
): string {
  let tail = "";
  for (let i = 0; i < 6; i++) tail += Math.floor(random() * 36).toString(36);
  return `${action.id}@${action.expectedRevision}#${now}-${tail}`;
}

/** The attempt state a failed press ends in. */
export function failureState(error: unknown): AttemptState {
  const e = (typeof error === "object" && error !== null ? error : {}) as {
    code?: unknown;
    kind?: unknown;
  };
  if (e.code === "offline") return "offline";
  if (e.code === 401 || e.code === 403) return "unauthorized";
  if (e.kind === "stale") return "stale";
  if (e.kind === "lifecycle") return "rejected";
  if (e.kind === "conflict" || e.code === 409) return "conflict";
  if (e.code === 404 || e.code === 410 || e.code === 412) return "stale";
  return "rejected";
}
