import { describe, expect, it } from "vitest";
import transferFile from "../../../../../../tests/fixtures/transfer_status_moves.json";
import missionFile from "../../../../../../tests/fixtures/mission_status_moves.json";
import { OpsError } from "../server/errors";
import {
  availableQuantity,
  canMoveMission,
  canMoveTransfer,
  operationMoves,
  opsErrorSentence,
  participantStatusLabel,
  reportFreshness,
  stageIndex,
} from "./rules";
import type { TacticalRequest } from "./snapshot";

/** The shared case file's matrix, drawn from our own rule. */
const matrix = (
  statuses: string[],
  rule: (from: string, to: string) => boolean,
) =>
  statuses.map((a) => statuses.map((b) => (rule(a, b) ? "x" : ".")).join(""));

describe("move rules", () => {
  it("transfer moves equal the native table, cell for cell", () => {
    expect(transferFile.statuses).toHaveLength(16);
    expect(matrix(transferFile.statuses, canMoveTransfer)).toEqual(
      transferFile.allowed,
    );
    expect(canMoveTransfer("unknown", "draft")).toBe(false);
    expect(canMoveTransfer("draft", "unknown")).toBe(false);
  });

  it("mission moves equal the native table", () => {
    expect(matrix(missionFile.statuses, canMoveMission)).toEqual(
      missionFile.allowed,
    );
  });

  it.each([
    ["draft", ["published", "cancelled"]],
    ["published", ["staging", "draft", "cancelled"]],
    ["staging", ["published", "live", "cancelled"]],
    ["live", ["completing", "aborted"]],
    ["completing", ["live", "completed", "aborted"]],
    ["completed", ["archived"]],
    ["cancelled", ["archived"]],
    ["aborted", ["archived"]],
    ["archived", []],
    ["unheard-of", []],
  ])("an operation at %s offers %j, in header order", (from, to) => {
    expect(operationMoves(from)).toEqual(to);
  });

  it.each([
    ["published", 0],
    ["staging", 1],
    ["live", 2],
    ["completing", 2],
    ["draft", -1],
    ["completed", -1],
  ])("stage index of %s is %i", (status, index) => {
    expect(stageIndex(status)).toBe(index);
  });
});

describe("derived values", () => {
  it.each([
    [5, 3, 4, 0],
    [10, 3, 4, 3],
    [2, 0, 0, 2],
  ])("available(%i, %i, %i) = %i", (quantity, reserved, checkedOut, left) => {
    expect(availableQuantity({ quantity, reserved, checkedOut })).toBe(left);
  });

  const req = (kind: string, extra: Partial<TacticalRequest> = {}) =>
    ({
      id: kind,
      operationId: "op",
      requesterId: "me",
      status: "open",
      kind,
      revision: 1,
      ...extra,
    }) as TacticalRequest;

  it.each([
    ["destroyed", ["under_attack"], "Destroyed"],
    ["disabled", [], "Disabled"],
    ["active", ["medical", "under_attack"], "Under attack"],
    ["active", ["medical"], "Medical requested"],
    ["servicing", ["repair", "refuel"], "Refueling"],
    ["servicing", ["repair", "refuel", "rearm"], "Rearming"],
    ["servicing", [], "Servicing"],
    ["active", ["repair", "rearm"], "Repair requested"],
    ["active", ["refuel"], "Resupply requested"],
    ["rtb", ["attacking"], "Attacking"],
    ["rtb", [], "RTB"],
    ["offline", [], "Offline"],
    ["active", [], "Operational"],
  ])("state %s with requests %j reads %s", (state, kinds, label) => {
    const requests = kinds.map((k) => req(k));
    expect(
      participantStatusLabel(
        { operationId: "op", accountId: "me", operationalState: state },
        requests,
      ),
    ).toBe(label);
  });

  it("only the participant's own open requests in the same operation count", () => {
    const requests = [
      req("medical", { requesterId: "other" }),
      req("medical", { operationId: "elsewhere" }),
      req("medical", { status: "resolved" }),
    ];
    expect(
      participantStatusLabel(
        { operationId: "op", accountId: "me", operationalState: "active" },
        requests,
      ),
    ).toBe("Operational");
  });

  it.each([
    ["", 0, "offline"],
    ["not a time", 0, "offline"],
    ["2026-01-01T00:00:00Z", 60, "live"],
    ["2026-01-01T00:00:00Z", 61, "delayed"],
    ["2026-01-01T00:00:00Z", 180, "delayed"],
    ["2026-01-01T00:00:00Z", 600, "stale"],
    ["2026-01-01T00:00:00Z", 601, "offline"],
  ])("freshness of %j after %i s is %s", (at, ageSeconds, value) => {
    const now = Date.parse("2026-01-01T00:00:00Z") + ageSeconds * 1000;
    expect(reportFreshness(at, now)).toBe(value);
  });
});

describe("the error sentence", () => {
  const t = (key: string, values?: Record<string, string>) =>
    values ? `${key}(${values.message})` : key;
  it.each([
    [
      new OpsError("offline", "offline — change not sent"),
      "common.error.offline",
    ],
    [new OpsError(403, "no"), "common.error.forbidden"],
    [new OpsError(404, "gone"), "common.error.notFound"],
    [
      new OpsError(409, "stale revision"),
      "common.error.conflict(stale revision)",
    ],
    [
      new OpsError(400, "name: required"),
      "common.error.invalid(name: required)",
    ],
    [new OpsError(500, "boom"), "common.error.generic"],
    [new Error("not ours"), "common.error.generic"],
    ["text", "common.error.generic"],
  ])("%o reads %s", (error, sentence) => {
    expect(opsErrorSentence(error, t)).toBe(sentence);
  });
});
