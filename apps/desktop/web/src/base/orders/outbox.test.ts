import { describe, expect, it } from "vitest";
import { OpsError } from "../server/errors";
import { opsErrorSentence } from "../ops/rules";
import { RequestOutbox } from "./outbox";
import {
  canIssue,
  emptyIssueForm,
  issueParams,
  receiptCounts,
  asOrder,
} from "./rules";

const input = (
  o: Partial<{ kind: string; priority: string; note: string }> = {},
) => ({
  accountId: "me",
  operationId: "op-1",
  kind: "repair",
  priority: "normal",
  note: "",
  ...o,
});

const failing = (error: unknown) => {
  const sent: Record<string, unknown>[] = [];
  return {
    sent,
    send: async (p: Record<string, unknown>) => {
      sent.push(p);
      throw error;
    },
  };
};

describe("the request outbox", () => {
  it("replays a repeated unconfirmed request with its key, and refuses a different one", async () => {
    const outbox = new RequestOutbox(
      () => 1000,
      () => 0.5,
    );
    const down = failing(new OpsError(503, "unavailable"));
    expect(
      (await outbox.raise(input({ note: "left wing" }), down.send)).outcome,
    ).toBe("unconfirmed");
    expect((await outbox.raise(input(), down.send)).outcome).toBe(
      "unconfirmed",
    );
    expect(down.sent).toHaveLength(2);
    expect(down.sent[1]!.idempotencyKey).toBe(down.sent[0]!.idempotencyKey);
    expect(down.sent[1]!.note).toBe("left wing");
    expect(down.sent[1]!.source).toBe("app");

    expect(
      (await outbox.raise(input({ priority: "high" }), down.send)).outcome,
    ).toBe("differs");
    expect(down.sent).toHaveLength(2);
    expect(outbox.pendingFor("op-1", "me")).toHaveLength(1);

    const sentOk: Record<string, unknown>[] = [];
    const result = await outbox.raise(input(), async (p) => {
      sentOk.push(p);
      return { id: "req-1" };
    });
    expect(result.outcome).toBe("created");
    expect(sentOk[0]!.idempotencyKey).toBe(down.sent[0]!.idempotencyKey);
    expect(outbox.list()).toHaveLength(0);
  });

  it.each([
    ["503", new OpsError(503, "down"), "unconfirmed"],
    ["a lost answer", new Error("socket closed"), "unconfirmed"],
    [
      "a contended key",
      new OpsError(409, "idempotency record contended: busy"),
      "unconfirmed",
    ],
    ["403", new OpsError(403, "no"), "failed"],
    ["a plain conflict", new OpsError(409, "stale revision"), "failed"],
    ["offline", new OpsError("offline", "offline — change not sent"), "failed"],
  ])("treats %s as %s", async (_, error, outcome) => {
    const outbox = new RequestOutbox();
    const r = await outbox.raise(input(), failing(error).send);
    expect(r.outcome).toBe(outcome);
    expect(outbox.list()).toHaveLength(outcome === "unconfirmed" ? 1 : 0);
  });

  it("shows 403 as the permission sentence", async () => {
    const r = await new RequestOutbox().raise(
      input(),
      failing(new OpsError(403, "no")).send,
    );
    const t = (k: string) =>
      k === "common.error.forbidden"
        ? "You don't have permission to do that."
        : k;
    expect(r.outcome === "failed" && opsErrorSentence(r.error, t)).toBe(
      "You don't have permission to do that.",
    );
  });

  it("keeps the first-try time across retries and sends nothing without an account", async () => {
    let now = 1000;
    const outbox = new RequestOutbox(() => now);
    const down = failing(new OpsError(500, "x"));
    await outbox.raise(input(), down.send);
    now = 5000;
    await outbox.raise(input(), down.send);
    expect(outbox.list()[0]!.at).toBe(1000);
    expect(
      (await outbox.raise({ ...input(), accountId: "" }, down.send)).outcome,
    ).toBe("skipped");
  });
});

describe("issuing and counting orders", () => {
  it("needs a unit or a recipient, and sends the recipient as a one-element list", () => {
    const f = { ...emptyIssueForm(), text: " Hold " };
    expect(canIssue(f)).toBe(false);
    expect(canIssue({ ...f, recipientId: "bea" })).toBe(true);
    expect(canIssue({ ...f, unitId: "u" })).toBe(true);
    expect(issueParams("op", { ...f, recipientId: "bea" })).toMatchObject({
      text: "Hold",
      recipientIds: ["bea"],
      unitId: "",
    });
    expect(issueParams("op", { ...f, unitId: "u" }).recipientIds).toEqual([]);
  });

  it("counts in-progress and completed receipts as acknowledged", () => {
    const order = asOrder({
      receipts: [
        "acknowledged",
        "in_progress",
        "completed",
        "pending",
        "delivered",
        "unable",
        "clarification_requested",
      ].map((state, i) => ({ accountId: `a${i}`, state })),
    });
    expect(receiptCounts(order)).toEqual({
      acknowledged: 3,
      pending: 2,
      unable: 1,
    });
  });
});
