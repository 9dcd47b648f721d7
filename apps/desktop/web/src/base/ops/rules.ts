/**
 * The status rules the screens apply before offering a change, and the
 * values several screens derive from the snapshot in the same way.
 */
import { toOpsError } from "../server/errors";
import { opsEn } from "../i18n/ops.en";
import { parseTimestamp } from "../time";
import type { Participation, TacticalRequest } from "./snapshot";

export const OPERATION_STATUSES = [
  "draft",
  "published",
  "staging",
  "live",
  "completing",
  "completed",
  "archived",
  "cancelled",
  "aborted",
] as const;

/** The moves the screens offer, in the order the header lists them. */
export const MOVE_ORDER = [
  "published",
  "staging",
  "live",
  "completing",
  "completed",
  "draft",
  "archived",
  "aborted",
  "cancelled",
] as const;

const OPERATION_MOVES: Readonly<Record<string, readonly string[]>> = {
  draft: ["published", "cancelled"],
  published: ["draft", "staging", "cancelled"],
  staging: ["published", "live", "cancelled"],
  live: ["completing", "aborted"],
  completing: ["live", "completed", "aborted"],
  completed: ["archived"],
  cancelled: ["archived"],
  aborted: ["archived"],
  archived: [],
};

export const canMoveOperation = (from: string, to: string): boolean =>
  OPERATION_MOVES[from]?.includes(to) === true;

/** The targets offered from a status, in header order. */
export const operationMoves = (from: string): string[] =>
  MOVE_ORDER.filter((to) => canMoveOperation(from, to));

export const DESTRUCTIVE_MOVES: ReadonlySet<string> = new Set([
  "aborted",
  "cancelled",
]);

/** Statuses in which nobody joins, checks in or edits the plan any more. */
export const CLOSED_OPERATION: ReadonlySet<string> = new Set([
  "completed",
  "archived",
  "cancelled",
  "aborted",
]);

export const DELETABLE_OPERATION: ReadonlySet<string> = new Set([
  "draft",
  "cancelled",
  "aborted",
  "completed",
  "archived",
]);

/** How far an operation status or a room stage is along the way to live. */
export function stageIndex(status: string): number {
  switch (status) {
    case "published":
      return 0;
    case "staging":
      return 1;
    case "live":
    case "completing":
      return 2;
    default:
      return -1;
  }
}

export const TRANSFER_STAGES = [
  "draft",
  "assigned",
  "ready",
  "loading",
  "loaded",
  "in_transit",
  "arrived",
  "unloading",
  "verification",
  "completed",
] as const;

const ABANDONING = new Set(["cancelled", "failed", "lost", "abandoned"]);
const SETTLING = new Set(["partial", "discrepancy"]);

export function canMoveTransfer(from: string, to: string): boolean {
  const a = (TRANSFER_STAGES as readonly string[]).indexOf(from);
  const b = (TRANSFER_STAGES as readonly string[]).indexOf(to);
  if (SETTLING.has(from)) return to === "completed";
  if (a < 0) return false;
  if (b >= 0) return b > a || (b === a - 1 && a <= 3);
  if (ABANDONING.has(to)) return from !== "completed";
  if (SETTLING.has(to)) return a >= 6;
  return false;
}

const MISSION_MOVES: Readonly<Record<string, readonly string[]>> = {
  available: ["active", "cancelled", "expired"],
  active: ["available", "completed", "failed", "cancelled"],
};

export const canMoveMission = (from: string, to: string): boolean =>
  MISSION_MOVES[from]?.includes(to) === true;

/** What an inventory position can still give: never below nothing. */
export function availableQuantity(p: {
  quantity: number;
  reserved: number;
  checkedOut: number;
}): number {
  return Math.max(0, p.quantity - p.reserved - p.checkedOut);
}

/** What a participant's status reads as, before it is put into words. */
export type ParticipantStatus =
  | "destroyed"
  | "disabled"
  | "underAttack"
  | "medicalRequested"
  | "rearming"
  | "refueling"
  | "repairing"
  | "servicing"
  | "repairRequested"
  | "resupplyRequested"
  | "attacking"
  | "rtb"
  | "offline"
  | "operational";

/**
 * The state of a participant, as the roster and the tactical board show it:
 * the operational state, sharpened by the participant's own open requests in
 * the same operation. The page shows it as `ops.participant.<status>`.
 */
export function participantStatus(
  p: Pick<Participation, "operationId" | "accountId" | "operationalState">,
  requests: readonly TacticalRequest[],
): ParticipantStatus {
  const mine = new Set(
    requests
      .filter(
        (r) =>
          r.operationId === p.operationId &&
          r.requesterId === p.accountId &&
          (r.status === "open" ||
            r.status === "acknowledged" ||
            r.status === "in_progress"),
      )
      .map((r) => r.kind),
  );
  const state = p.operationalState;
  if (state === "destroyed") return "destroyed";
  if (state === "disabled") return "disabled";
  if (mine.has("under_attack")) return "underAttack";
  if (mine.has("medical")) return "medicalRequested";
  if (state === "servicing") {
    if (mine.has("rearm")) return "rearming";
    if (mine.has("refuel")) return "refueling";
    if (mine.has("repair")) return "repairing";
    return "servicing";
  }
  if (mine.has("repair")) return "repairRequested";
  if (mine.has("resupply") || mine.has("rearm") || mine.has("refuel"))
    return "resupplyRequested";
  if (mine.has("attacking")) return "attacking";
  if (state === "rtb") return "rtb";
  if (state === "offline") return "offline";
  return "operational";
}

/** The participant's status in English words. */
export function participantStatusLabel(
  p: Pick<Participation, "operationId" | "accountId" | "operationalState">,
  requests: readonly TacticalRequest[],
): string {
  return opsEn[`ops.participant.${participantStatus(p, requests)}`] ?? "";
}

export type Freshness = "live" | "delayed" | "stale" | "offline";

/** How recent a report is against its expected cadence (seconds). */
export function reportFreshness(
  at: string | null | undefined,
  now: number,
  cadenceSeconds = 60,
): Freshness {
  const t = at ? parseTimestamp(at) : null;
  if (t === null) return "offline";
  const age = (now - t) / 1000;
  const n = cadenceSeconds;
  if (age <= n) return "live";
  if (age <= 3 * n) return "delayed";
  if (age <= 10 * n) return "stale";
  return "offline";
}

export const ROSTER_CADENCE_SECONDS = 15 * 60;

type Translate = (key: string, values?: Record<string, string>) => string;

/** Any failure of an operations request as one sentence for the user. */
export function opsErrorSentence(failure: unknown, t: Translate): string {
  // A failure that did not come through a domain client still carries the
  // server's code; without one it reads as the generic sentence.
  const error = toOpsError(failure);
  switch (error.code) {
    case "offline":
      return t("common.error.offline");
    case 403:
      return t("common.error.forbidden");
    case 404:
      return t("common.error.notFound");
    case 409:
      return t("common.error.conflict", { message: error.message });
    case 400:
      return t("common.error.invalid", { message: error.message });
    default:
      return t("common.error.generic");
  }
}
