/**
 * Notices of refused or failed board requests: a short list the board
 * screen shows, newest last. Removals, deletions, clearing and aborts stay
 * until dismissed, since what the user meant to remove is still there; the
 * rest go by themselves.
 */
import { TACTICAL_PREFIX } from "./authority";

export const MAX_TACTICAL_NOTICES = 20;
/** How long a notice that is not persistent stays, from its `at`. */
export const NOTICE_LIFETIME_MS = 6000;

export interface TacticalNotice {
  id: number;
  method: string;
  message: string;
  kind: "error" | "denial";
  persistent: boolean;
  at: number;
}

export interface TacticalDenial {
  method: string;
  message: string;
  at: number;
}

/** Methods whose failures (other than refusals) the user is told of. */
export const NOTICE_ON_FAILURE = new Set([
  "startReadyCheck",
  "respondReadyCheck",
  "closeReadyCheck",
  "cancelReadyCheck",
  "startCountdown",
  "pauseCountdown",
  "resumeCountdown",
  "cancelCountdown",
  "createCountdown",
  "updateCountdown",
  "clearCountdown",
  "setPhase",
  "setBriefingLock",
  "createIncident",
  "updateIncident",
  "removeIncident",
  "promoteWorkingStroke",
  "setAnnotationArchive",
  "updateZone",
]);

export const shortMethod = (method: string) =>
  method.startsWith(TACTICAL_PREFIX)
    ? method.slice(TACTICAL_PREFIX.length)
    : method;

export const isPersistentMethod = (method: string) =>
  /remove|delete|clear|abort/i.test(shortMethod(method));

/** "commander.tactical.setPhase" → "Set phase". */
export function methodWords(method: string): string {
  const words = shortMethod(method)
    .split(/(?=[A-Z])/)
    .join(" ")
    .toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

/**
 * "Not permitted: Remove alert", or "Set phase failed": the action named in
 * the page's language, or in words made from the method's name for a method
 * the catalogues do not know.
 */
export function noticeTitle(
  notice: Pick<TacticalNotice, "method" | "kind">,
  t: (key: string, values?: Record<string, unknown>) => string,
) {
  const key = `tactical.method.${shortMethod(notice.method)}`;
  const named = t(key);
  return t(
    notice.kind === "denial"
      ? "tactical.notice.denied"
      : "tactical.notice.failed",
    { action: named === key ? methodWords(notice.method) : named },
  );
}

/** The list with the notice added, keeping the newest `MAX_TACTICAL_NOTICES`. */
export function withNotice(
  list: readonly TacticalNotice[],
  notice: TacticalNotice,
): TacticalNotice[] {
  return [...list, notice].slice(-MAX_TACTICAL_NOTICES);
}

/** The ids of the notices whose time is up at `now`. */
export function expiredNotices(
  list: readonly TacticalNotice[],
  now: number,
): number[] {
  return list
    .filter((n) => !n.persistent && now - n.at >= NOTICE_LIFETIME_MS)
    .map((n) => n.id);
}
