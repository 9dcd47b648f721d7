/**
 * What the board's Roster tab reads from the operations snapshot: the
 * operation linked to the board, the ones that could be linked, its open
 * requests, each member's last report, resources and nets, and the missions
 * under way.
 */
import { sortRequests } from "../../orders/rules";
import {
  type Freshness,
  ROSTER_CADENCE_SECONDS,
  reportFreshness,
} from "../../ops/rules";
import type {
  CommsGroup,
  Operation,
  Participation,
  TacticalRequest,
} from "../../ops/snapshot";

/** An operation in one of these is over: it no longer takes a board. */
const FINISHED: ReadonlySet<string> = new Set([
  "completed",
  "archived",
  "cancelled",
  "aborted",
]);

/** The operation whose board this is, if any. */
export const linkedOperation = (
  operations: readonly Operation[],
  boardId: string,
): Operation | null =>
  (boardId && operations.find((o) => o.tacticalBoardId === boardId)) || null;

/** Operations without a board that the user manages and that still run, by name. */
export const linkableOperations = (
  operations: readonly Operation[],
  manages: (op: Operation) => boolean,
): Operation[] =>
  operations
    .filter((o) => !o.tacticalBoardId && !FINISHED.has(o.status) && manages(o))
    .sort((a, b) => a.name.localeCompare(b.name) || (a.id < b.id ? -1 : 1));

export const REQUESTS_SHOWN = 6;

/**
 * The requests still waiting on someone, most urgent first and then oldest,
 * cut to the few the tab has room for. Closed ones offer nothing to do.
 */
export function openRequests(requests: readonly TacticalRequest[]): {
  shown: TacticalRequest[];
  total: number;
} {
  const open = sortRequests(
    requests.filter((r) => r.status !== "resolved" && r.status !== "cancelled"),
  );
  return { shown: open.slice(0, REQUESTS_SHOWN), total: open.length };
}

/** A request is taken while open; from then on it can only be resolved. */
export const requestNextStatus = (status: string) =>
  status === "open" ? "in_progress" : "resolved";

const at = (text: string) => {
  const t = Date.parse(text);
  return Number.isFinite(t) ? t : null;
};

/** The member's most recent report of state, resources or place; empty when never. */
export function lastReport(p: Participation): string {
  let best = "";
  let bestAt = -Infinity;
  for (const text of [
    p.stateChangedAt,
    p.resourcesUpdatedAt,
    p.locationUpdatedAt,
  ]) {
    const t = typeof text === "string" ? at(text) : null;
    if (t !== null && t > bestAt) [best, bestAt] = [text, t];
  }
  return best;
}

/** How fresh the member's last report is: live up to 15 minutes, delayed up to 45, stale up to 150. */
export const memberFreshness = (p: Participation, now: number): Freshness =>
  reportFreshness(lastReport(p) || null, now, ROSTER_CADENCE_SECONDS);

const percent = (v: unknown) =>
  typeof v !== "number" || !Number.isFinite(v) || v < 0
    ? "?"
    : `${Math.round(v)}%`;

/** Ammo · fuel · hull, "?" for a value the member never gave. */
export const resourceLine = (p: Participation) =>
  [p.ammoPct, p.fuelPct, p.hullPct].map(percent).join(" · ");

/** The nets the member is on: named as a member, or open to everyone in the operation. */
export const memberNets = (
  groups: readonly CommsGroup[],
  accountId: string,
): CommsGroup[] =>
  groups.filter(
    (g) =>
      g.openToAll === true ||
      (Array.isArray(g.memberIds) && g.memberIds.includes(accountId)),
  );

/** The operation's missions under way, with their progress clamped to 0–100. */
export function activeMissions(
  missions: readonly Record<string, unknown>[],
  operationId: string,
): { id: string; title: string; progress: number }[] {
  return missions
    .filter((m) => m.operationId === operationId && m.status === "active")
    .map((m) => {
      const p = typeof m.progress === "number" ? m.progress : 0;
      return {
        id: String(m.id ?? ""),
        title: typeof m.title === "string" ? m.title : "",
        progress: Number.isFinite(p) ? Math.min(100, Math.max(0, p)) : 0,
      };
    });
}
