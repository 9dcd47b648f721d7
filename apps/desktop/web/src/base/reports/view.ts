/** What the report screen says about a draft, in the reader's language. */
import {
  type BugReport,
  type DiagEvent,
  MAX_ATTEMPTS,
  type ReportAttachment,
  type StoredReport,
} from "./client";

export type T = (key: string, values?: Record<string, unknown>) => string;

export const EVENT_LIMIT = 200;
export const PICTURE_AGE_WARNING_MINUTES = 10;

export function sizeText(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${Math.round(n / 1024)} KB`;
  return `${(n / (1024 * 1024)).toFixed(1)} MB`;
}

export function attachmentNote(t: T, a: ReportAttachment): string {
  if (a.kind === "screenshot") return t("report.note.screenshot");
  if (a.redacted === true) return t("report.note.redacted");
  return t("report.note.text");
}

export function redactionSummary(
  t: T,
  redactions: Record<string, number>,
): string {
  const pairs = Object.entries(redactions ?? {}).filter(
    ([, n]) => typeof n === "number" && n > 0,
  );
  const total = pairs.reduce((sum, [, n]) => sum + n, 0);
  if (total === 0) return t("report.redactions.none");
  return t("report.redactions.some", {
    total,
    kinds: pairs.map(([kind, n]) => `${n} ${kind}`).join(", "),
  });
}

export function eventsSummary(t: T, events: readonly DiagEvent[]): string {
  if (events.length === 0) return t("report.events.none");
  return t(
    events.length >= EVENT_LIMIT
      ? "report.events.capped"
      : "report.events.some",
    { count: events.length, limit: EVENT_LIMIT },
  );
}

export function eventLine(e: DiagEvent): string {
  const time = e.at
    .replace("T", " ")
    .replace(/\.\d+/, "")
    .replace(/Z$/, " UTC");
  const parts = [time, e.kind, `${e.subsystem} · ${e.code}`];
  if (e.correlationId) parts.push(`[${e.correlationId}]`);
  if (e.detail) parts.push(e.detail);
  return parts.join("  ");
}

export function screenshotSummary(t: T, r: BugReport): string {
  if (r.screenshotUnavailable) return t("report.screenshot.unavailable");
  if (r.screenshot?.included)
    return t("report.screenshot.included", { surface: r.screenshot.surface });
  if (r.screenshot)
    return t("report.screenshot.notIncluded", {
      surface: r.screenshot.surface,
    });
  return t("report.screenshot.none");
}

export function statusLine(t: T, d: StoredReport): string {
  const s = d.submission;
  switch (s.state) {
    case "draft":
      return t("report.status.draft");
    case "queued":
      return s.attempts > 0
        ? t("report.status.queuedFailed", {
            attempts: s.attempts,
            limit: MAX_ATTEMPTS,
            lastError: s.lastError,
          }).trim()
        : t("report.status.queued");
    case "accepted": {
      const head = s.receipt?.reportId
        ? t("report.status.received", { reportId: s.receipt.reportId })
        : t("report.status.receivedPlain");
      const tail = s.receipt?.ownerNotified
        ? t("report.status.ownerNotified")
        : t("report.status.awaitingReview");
      return `${head} ${tail}`;
    }
    case "cancelled":
      return s.receipt?.reportId
        ? t("report.status.cancelledReached", { reportId: s.receipt.reportId })
        : t("report.status.cancelled");
    case "failed":
      return t("report.status.failed", { lastError: s.lastError }).trim();
  }
  return "";
}

export interface SendButton {
  label: string;
  enabled: boolean;
  reason: string;
}

export function sendButton(
  t: T,
  d: StoredReport,
  deliveryConfigured: boolean,
): SendButton {
  const s = d.submission;
  if (s.state === "accepted")
    return {
      label: t("report.send.sent"),
      enabled: false,
      reason: statusLine(t, d),
    };
  if (s.state === "cancelled")
    return {
      label: t("report.send.cancelled"),
      enabled: false,
      reason: statusLine(t, d),
    };
  if (!deliveryConfigured)
    return {
      label: t("report.send.send"),
      enabled: false,
      reason: t("report.send.notConfigured"),
    };
  if (d.approval && d.approval.payloadHash === s.payloadHash) {
    if (s.state === "failed")
      return {
        label: t("report.send.tryAgain"),
        enabled: true,
        reason: t("report.send.attemptsSoFar", {
          lastError: s.lastError,
          attempts: s.attempts,
          limit: MAX_ATTEMPTS,
        }).trim(),
      };
    if (s.state === "queued")
      return {
        label: t("report.send.now"),
        enabled: true,
        reason: statusLine(t, d),
      };
    return { label: t("report.send.send"), enabled: true, reason: "" };
  }
  return {
    label: t("report.send.send"),
    enabled: false,
    reason: d.approval ? t("report.send.stale") : t("report.send.review"),
  };
}

/** Whole minutes since a picture was taken, for its caption. */
export function pictureAgeMinutes(capturedAt: string, now: number): number {
  const t = Date.parse(capturedAt);
  return Number.isFinite(t) ? Math.floor((now - t) / 60_000) : 0;
}

export function cancelHint(t: T, d: StoredReport): string {
  return d.submission.state === "queued"
    ? t("report.cancel.queued")
    : t("report.cancel.other");
}

export const emptyBody = (
  diagnostics: Record<string, unknown>,
  events: DiagEvent[],
  build: string,
): BugReport => ({
  title: "",
  whatHappened: "",
  expected: "",
  steps: "",
  contact: "",
  diagnostics: { ...diagnostics, build },
  events,
  attachments: [],
  screenshot: null,
  redactions: {},
  screenshotUnavailable: false,
});
