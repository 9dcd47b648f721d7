// ops.order.issue: an order to a unit, to named recipients, or both. Every
// recipient (the unit's participants and the named ones) gets a pending
// receipt. Answers and status changes are guarded writes in ops.mjs.
import { badRequest } from "../errors.mjs";
import { make } from "../state/ops-records.mjs";
import { nextId } from "../state/store.mjs";

export const methods = {
  "ops.order.issue": (params, { store, account, pushOps }) => {
    if (!params?.operationId) throw badRequest("operationId: required");
    if (!params.text) throw badRequest("text: required");
    const unitId = params.unitId ?? "";
    const named = Array.isArray(params.recipientIds) ? params.recipientIds : [];
    if (!unitId && named.length === 0)
      throw badRequest("unitId or recipientIds: required");
    const now = new Date().toISOString();
    const fromUnit = unitId
      ? store.ops.participations
          .filter(
            (p) => p.operationId === params.operationId && p.unitId === unitId,
          )
          .map((p) => p.accountId)
      : [];
    const recipients = [...new Set([...fromUnit, ...named])];
    const order = make.order({
      id: nextId(store, "ord"),
      operationId: params.operationId,
      text: params.text,
      kind: params.kind ?? "custom",
      unitId,
      priority: params.priority ?? "normal",
      targetRef: params.targetRef ?? "",
      status: "issued",
      issuedBy: account.id,
      issuedAt: now,
      updatedAt: now,
      receipts: recipients.map((accountId) => ({
        accountId,
        state: "pending",
        note: "",
        updatedAt: now,
      })),
      revision: 1,
    });
    pushOps({ type: "upsertOrder", order });
    return order;
  },
};
