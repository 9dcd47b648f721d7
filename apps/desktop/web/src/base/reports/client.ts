/**
 * The report service as the pages drive it: one call per host command, the
 * submit flow that turns the receiver's answer into a receipt or a recorded
 * failure, and sending whatever is queued.
 */
import { failureText } from "../errorText";
import type { CommandInvoke, NoArgs } from "../hostPort";
import { isObject } from "../records";

export const NEEDS_DESKTOP = "Bug reporting needs the Corvalen desktop app.";
export const BUILD = "0.3.1+0b364d7";
export const MAX_ATTEMPTS = 5;

export type ReportState =
  "draft" | "queued" | "accepted" | "cancelled" | "failed";

export interface ReportReceipt {
  reportId: string;
  receivedAt: string;
  submissionId: string;
  ownerNotified: boolean;
}

export interface ReportAttachment {
  kind?: string;
  label?: string;
  size?: number;
  redacted?: boolean;
  [key: string]: unknown;
}

export interface DiagEvent {
  at: string;
  kind: string;
  subsystem: string;
  code: string;
  correlationId?: string;
  detail?: string;
}

export interface BugReport {
  title: string;
  whatHappened: string;
  expected: string;
  steps: string;
  contact: string;
  diagnostics: Record<string, unknown>;
  events: DiagEvent[];
  attachments: ReportAttachment[];
  screenshot: { surface: string; included: boolean; capturedAt: string } | null;
  redactions: Record<string, number>;
  screenshotUnavailable: boolean;
  [key: string]: unknown;
}

export interface StoredReport {
  draftId: string;
  createdAt: string;
  report: BugReport;
  submission: {
    submissionId: string;
    payloadHash: string;
    state: ReportState;
    attempts: number;
    lastError: string;
    receipt: ReportReceipt | null;
  };
  approval: { payloadHash: string; approvedAt: string } | null;
}

export interface CaptureSurface {
  id: string;
  label: string;
  caution: string;
  available: boolean;
}

export interface CaptureResult {
  surface: string;
  path: string;
  bytes: number;
  width: number;
  height: number;
  scaledBy: number;
  capturedAt: string;
}

export interface SubmitOutcome {
  draftId: string;
  result: "accepted" | "retry" | "stopped" | "cancelledInFlight";
  message?: string;
  receipt?: ReportReceipt;
  duplicate?: boolean;
  detail?: string;
}

export type DiagEventKind = "error" | "connection" | "subsystem" | "lifecycle";

/** What the host puts around a report for the receiver. */
export interface ReportEnvelope {
  submissionId: string;
  payloadHash: string;
  sentAt: string;
  client?: string;
  report: BugReport;
}

/** The host's report commands, each with what the client passes and reads. */
export interface ReportCommands {
  report_surfaces: { args: NoArgs; result: CaptureSurface[] };
  report_capture: { args: { surface: string }; result: CaptureResult };
  report_attach_capture: {
    args: { draftId: string; surface: string; capturedAt: string };
    result: StoredReport;
  };
  report_discard_capture: { args: { surface: string }; result: null };
  report_diagnostics: {
    args: { subsystem: string; correlationId: string };
    result: unknown;
  };
  report_events: { args: NoArgs; result: DiagEvent[] };
  report_endpoint: { args: NoArgs; result: string };
  report_save_draft: {
    args: { draftId: string; report: BugReport };
    result: StoredReport;
  };
  report_approve: { args: { draftId: string }; result: StoredReport };
  report_enqueue: { args: { draftId: string }; result: StoredReport };
  report_cancel: { args: { draftId: string }; result: StoredReport };
  report_load: { args: { draftId: string }; result: StoredReport | null };
  report_export: { args: { draftId: string; path: string }; result: string };
  report_sendable: { args: NoArgs; result: { draftId: string }[] };
  report_envelope: { args: { draftId: string }; result: ReportEnvelope };
  report_accept: {
    args: { draftId: string; receipt: ReportReceipt };
    result: StoredReport;
  };
  report_record_failure: {
    args: { draftId: string; message: string };
    result: StoredReport;
  };
  report_submit: {
    args: { envelope: ReportEnvelope };
    result: { status: number; json: unknown };
  };
  report_record_event: {
    args: {
      kind: DiagEventKind;
      subsystem: string;
      code: string;
      correlationId: string;
      detail: string;
    };
    result: null;
  };
}

/** The host's command service; null outside the desktop app. */
export type ReportInvoke = CommandInvoke<ReportCommands>;

export const draftIdAt = (now: number): string => `r-${now.toString(36)}`;

/** The catalogue lookup the client's sentences are made with. */
export type Say = (
  key: string,
  values?: Record<string, string | number>,
) => string;

export class ReportClient {
  constructor(
    private readonly invoke: ReportInvoke | null,
    private readonly say: Say,
  ) {}

  private call<C extends keyof ReportCommands>(
    command: C,
    args: ReportCommands[C]["args"],
  ): Promise<ReportCommands[C]["result"]> {
    if (!this.invoke) return Promise.reject(new Error(NEEDS_DESKTOP));
    return this.invoke(command, args);
  }

  surfaces = () => this.call("report_surfaces", {});
  capture = (surface: string) => this.call("report_capture", { surface });
  attachCapture = (draftId: string, surface: string, capturedAt: string) =>
    this.call("report_attach_capture", { draftId, surface, capturedAt });
  discardCapture = (surface: string) =>
    this.call("report_discard_capture", { surface });
  /** The subsystem's figures; anything but a record reads as none. */
  diagnostics = async (subsystem: string, correlationId: string) => {
    const d = await this.call("report_diagnostics", {
      subsystem,
      correlationId,
    });
    return isObject(d) ? d : {};
  };
  events = () => this.call("report_events", {});
  endpoint = () => this.call("report_endpoint", {});
  saveDraft = (draftId: string, report: BugReport) =>
    this.call("report_save_draft", { draftId, report });
  approve = (draftId: string) => this.call("report_approve", { draftId });
  enqueue = (draftId: string) => this.call("report_enqueue", { draftId });
  cancel = (draftId: string) => this.call("report_cancel", { draftId });
  load = (draftId: string) => this.call("report_load", { draftId });
  exportTo = (draftId: string, path: string) =>
    this.call("report_export", { draftId, path });
  sendable = () => this.call("report_sendable", {});
  envelope = (draftId: string) => this.call("report_envelope", { draftId });
  accept = (draftId: string, receipt: ReportReceipt) =>
    this.call("report_accept", { draftId, receipt });
  recordFailure = (draftId: string, message: string) =>
    this.call("report_record_failure", { draftId, message });
  submit = (envelope: ReportEnvelope) =>
    this.call("report_submit", { envelope });

  /** Appends to the diagnostic event log; never waits, never fails. */
  record(
    kind: DiagEventKind,
    subsystem: string,
    code: string,
    correlationId = "",
    detail = "",
  ): void {
    this.call("report_record_event", {
      kind,
      subsystem,
      code,
      correlationId,
      detail,
    }).catch(() => {});
  }

  /** Whether a reporting destination is configured (a failure counts as none). */
  async deliveryConfigured(): Promise<boolean> {
    try {
      const text = await this.endpoint();
      return typeof text === "string" && text.trim() !== "";
    } catch {
      return false;
    }
  }

  /** Sends one draft and records how it ended. */
  async submitDraft(draftId: string): Promise<SubmitOutcome> {
    const envelope = await this.envelope(draftId);
    const fail = async (
      message: string,
      result: SubmitOutcome["result"],
    ): Promise<SubmitOutcome> => {
      await this.recordFailure(draftId, message);
      return { draftId, result, message };
    };
    let answer: { status: number; json: unknown };
    try {
      answer = await this.submit(envelope);
    } catch {
      return fail(this.say("report.send.noConnection"), "retry");
    }
    const status = typeof answer?.status === "number" ? answer.status : 0;
    const json = isObject(answer?.json) ? answer.json : {};
    const receipt = readReceipt(json.receipt);
    if (status >= 200 && status <= 299) {
      if (!receipt) return fail(this.say("report.send.unreadable"), "retry");
      if (receipt.submissionId !== envelope.submissionId)
        return fail(this.say("report.send.otherSubmission"), "retry");
      try {
        await this.accept(draftId, receipt);
      } catch (e) {
        return {
          draftId,
          result: "cancelledInFlight",
          message: this.say("report.send.cancelledInFlight", {
            reportId: receipt.reportId,
          }),
          receipt,
          detail: failureText(e),
        };
      }
      return {
        draftId,
        result: "accepted",
        receipt,
        duplicate: status === 200,
      };
    }
    const rejection =
      typeof json.rejection === "string" ? json.rejection : null;
    const message = typeof json.message === "string" ? json.message : null;
    const text = refusalText(status, rejection, message, this.say);
    const retry =
      rejection !== null
        ? rejection === "rateLimited"
        : status === 0 || status === 429 || status >= 500;
    return fail(text, retry ? "retry" : "stopped");
  }

  /** Sends every queued draft in turn; failures stay recorded on the drafts. */
  async sendQueued(): Promise<void> {
    let list: { draftId: string }[];
    try {
      list = await this.sendable();
    } catch {
      return;
    }
    for (const entry of Array.isArray(list) ? list : []) {
      if (!isObject(entry) || typeof entry.draftId !== "string") continue;
      try {
        await this.submitDraft(entry.draftId);
      } catch {
        // Stays queued for the next round.
      }
    }
  }
}

function readReceipt(v: unknown): ReportReceipt | null {
  if (!isObject(v)) return null;
  if (typeof v.reportId !== "string" || v.reportId === "") return null;
  if (typeof v.submissionId !== "string") return null;
  return {
    reportId: v.reportId,
    submissionId: v.submissionId,
    receivedAt: typeof v.receivedAt === "string" ? v.receivedAt : "",
    ownerNotified: v.ownerNotified === true,
  };
}

function refusalText(
  status: number,
  rejection: string | null,
  message: string | null,
  say: Say,
): string {
  const withDetail = (key: string) => `${say(key)} ${message ?? ""}`.trim();
  switch (rejection) {
    case "tooLarge":
      return withDetail("report.send.tooLarge");
    case "identityReused":
      return say("report.send.identityReused");
    case "malformed":
      return withDetail("report.send.malformed");
    case "rateLimited":
      return say("report.send.busy");
  }
  if (status === 401 || status === 403) return say("report.send.notAuthorized");
  if (status === 413) return say("report.send.tooLarge");
  if (status >= 500) return say("report.send.unavailable");
  if (status === 0) return say("report.send.noConnection");
  return message ?? say("report.send.refused", { status });
}
