import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../i18n/catalogues";
import { devicesDe } from "../i18n/devices.de";
import { devicesEn } from "../i18n/devices.en";
import { Translator } from "../i18n/translator";
import {
  type StoredReport,
  NEEDS_DESKTOP,
  ReportClient,
  draftIdAt,
} from "./client";
import {
  eventLine,
  eventsSummary,
  pictureAgeMinutes,
  redactionSummary,
  sendButton,
  sizeText,
  statusLine,
} from "./view";

type Obj = Record<string, unknown>;

const receipt = (submissionId = "sub-1") => ({
  reportId: "R-1",
  receivedAt: "2026-01-01T00:00:00Z",
  submissionId,
  ownerNotified: false,
});

const english = new Translator(CATALOGUES, {
  systemLanguages: () => ["en"],
  now: () => 0,
}).t;

/** A report service whose submit answers as given; records what it was told. */
function service(
  submit: () => Promise<unknown>,
  opts: { acceptFails?: boolean } = {},
) {
  const calls: { command: string; args: Obj }[] = [];
  const client = new ReportClient(async (command, args) => {
    calls.push({ command, args });
    switch (command) {
      case "report_envelope":
        return { submissionId: "sub-1", payloadHash: "h", report: {} };
      case "report_submit":
        return submit();
      case "report_accept":
        if (opts.acceptFails) throw "the report was cancelled";
        return {};
      case "report_sendable":
        return [{ draftId: "r-1" }, { draftId: "r-2" }];
    }
    return {};
  }, english);
  return { client, calls };
}

const answer = (status: number, json: unknown) => async () => ({
  status,
  json,
});

describe("submitting a report", () => {
  it.each([
    [
      "201 with its receipt",
      answer(201, { receipt: receipt() }),
      { result: "accepted", duplicate: false, receipt: receipt() },
      null,
    ],
    [
      "200: already there",
      answer(200, { receipt: receipt() }),
      { result: "accepted", duplicate: true },
      null,
    ],
    [
      "a receipt for another submission",
      answer(201, { receipt: receipt("sub-2") }),
      { result: "retry" },
      "The reporting service answered with a receipt for a different submission.",
    ],
    [
      "2xx without a readable receipt",
      answer(202, { receipt: { reportId: "" } }),
      { result: "retry" },
      "The reporting service gave an answer Corvalen could not read. The report stays queued.",
    ],
    [
      "429 without a rejection",
      answer(429, {}),
      { result: "retry" },
      "The reporting service refused the report (HTTP 429).",
    ],
    [
      "429 with a message",
      answer(429, { message: "slow down" }),
      { result: "retry" },
      "slow down",
    ],
    [
      "400 rateLimited",
      answer(400, { rejection: "rateLimited" }),
      { result: "retry" },
      "The reporting service is busy. Corvalen will try again shortly.",
    ],
    [
      "400 malformed",
      answer(400, { rejection: "malformed", message: "bad field" }),
      { result: "stopped" },
      "The receiver could not read this report. bad field",
    ],
    [
      "413",
      answer(413, null),
      { result: "stopped" },
      "The report is too large to send.",
    ],
    [
      "403",
      answer(403, {}),
      { result: "stopped" },
      "This build is not authorized to send reports.",
    ],
    [
      "503",
      answer(503, {}),
      { result: "retry" },
      "The reporting service is unavailable. Corvalen will try again.",
    ],
    [
      "no connection",
      () => Promise.reject("connection refused"),
      { result: "retry" },
      "No connection to the reporting service. The report stays queued.",
    ],
  ])("%s", async (_n, submit, outcome, failure) => {
    const { client, calls } = service(submit);
    expect(await client.submitDraft("r-1")).toMatchObject(outcome);
    const recorded = calls.filter((c) => c.command === "report_record_failure");
    expect(recorded.map((c) => c.args.message)).toEqual(
      failure ? [failure] : [],
    );
    if (!failure)
      expect(calls.find((c) => c.command === "report_accept")?.args).toEqual({
        draftId: "r-1",
        receipt: receipt(),
      });
  });

  it("tells a cancel during the send that a copy arrived", async () => {
    const { client } = service(answer(201, { receipt: receipt() }), {
      acceptFails: true,
    });
    expect(await client.submitDraft("r-1")).toEqual({
      draftId: "r-1",
      result: "cancelledInFlight",
      message:
        "Cancelled. A copy had already reached the reporting service as R-1; it will not be sent again.",
      receipt: receipt(),
      detail: "the report was cancelled",
    });
  });

  it("sends the queue in order and needs the desktop app", async () => {
    const { client, calls } = service(answer(201, { receipt: receipt() }));
    await client.sendQueued();
    expect(
      calls
        .filter((c) => c.command === "report_envelope")
        .map((c) => c.args.draftId),
    ).toEqual(["r-1", "r-2"]);
    const none = new ReportClient(null, english);
    await expect(none.load("r-1")).rejects.toThrow(NEEDS_DESKTOP);
    expect(await none.deliveryConfigured()).toBe(false);
    none.record("connection", "server", "connection.online");
    expect(draftIdAt(36 ** 3)).toBe("r-1000");
  });
});

describe("what the report screen says", () => {
  const tr = new Translator(CATALOGUES, {
    systemLanguages: () => ["en"],
    now: () => 0,
  });
  const t = tr.t;
  const draft = (
    patch: Partial<StoredReport["submission"]>,
    approval: string | null = "h",
  ): StoredReport => ({
    draftId: "r-1",
    createdAt: "",
    report: {} as never,
    submission: {
      submissionId: "s",
      payloadHash: "h",
      state: "draft",
      attempts: 0,
      lastError: "",
      receipt: null,
      ...patch,
    },
    approval:
      approval === null ? null : { payloadHash: approval, approvedAt: "" },
  });

  it("has every text in German with the same placeholders", () => {
    const names = (s: string) =>
      [...s.matchAll(/\{(\w+)/g)].map((m) => m[1]).sort();
    expect(Object.keys(devicesDe).sort()).toEqual(
      Object.keys(devicesEn).sort(),
    );
    for (const [k, v] of Object.entries(devicesEn))
      expect(names(devicesDe[k]!), k).toEqual(names(v));
  });

  it("sums redactions and events", () => {
    expect(redactionSummary(t, { credential: 2, path: 1 })).toBe(
      "3 values removed from the text (2 credential, 1 path). Read the report yourself as well — this is a filter, not a guarantee.",
    );
    expect(redactionSummary(t, { path: 1 })).toMatch(/^1 value removed/);
    expect(redactionSummary(t, {})).toBe(
      "Nothing matched the redaction rules in this report's text.",
    );
    const e = {
      at: "2026-01-01T10:00:00.123Z",
      kind: "connection",
      subsystem: "server",
      code: "connection.online",
    };
    expect(
      eventLine({ ...e, correlationId: "c1", detail: "offline → online" }),
    ).toBe(
      "2026-01-01 10:00:00 UTC  connection  server · connection.online  [c1]  offline → online",
    );
    expect(eventsSummary(t, [e])).toMatch(/^1 event from the last 10 minutes:/);
    expect(eventsSummary(t, Array(200).fill(e))).toMatch(
      /^200 events from the last 10 minutes \(the most recent 200\):/,
    );
    expect([
      sizeText(1023),
      sizeText(1536),
      sizeText(3 * 1024 * 1024 + 104858),
    ]).toEqual(["1023 B", "2 KB", "3.1 MB"]);
    const now = Date.parse("2026-01-01T10:10:00Z");
    expect(pictureAgeMinutes("2026-01-01T10:01:00Z", now)).toBe(9);
    expect(pictureAgeMinutes("2026-01-01T10:00:00Z", now)).toBe(10);
  });

  it("words the status and the send button by state and approval", () => {
    expect(
      statusLine(t, draft({ state: "accepted", receipt: receipt() })),
    ).toBe("Received as R-1. Awaiting the owner's review.");
    expect(
      statusLine(t, draft({ state: "queued", attempts: 2, lastError: "busy" })),
    ).toBe("Waiting to send — attempt 2 of 5 failed. busy");
    expect(statusLine(t, draft({ state: "failed" }))).toBe("Not sent.");
    expect(sendButton(t, draft({}), true)).toEqual({
      label: "Send",
      enabled: true,
      reason: "",
    });
    expect(sendButton(t, draft({}, "old"), true).reason).toMatch(
      /changed after you reviewed it/,
    );
    expect(sendButton(t, draft({}, null), true)).toMatchObject({
      enabled: false,
      reason: "Read through what will be sent, then approve it.",
    });
    expect(
      sendButton(
        t,
        draft({ state: "failed", attempts: 5, lastError: "Nope." }),
        true,
      ),
    ).toEqual({
      label: "Try again",
      enabled: true,
      reason: "Nope. Attempts so far: 5 of 5.",
    });
    expect(sendButton(t, draft({}), false).enabled).toBe(false);
    expect(
      sendButton(t, draft({ state: "accepted", receipt: receipt() }), true)
        .label,
    ).toBe("Sent");
  });
});
