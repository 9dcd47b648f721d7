// actions.available: the next actions for a target. Seeded lists win;
// otherwise acknowledging each issued order and claiming each open request.
const T = (key, args = {}) => ({ key, args });

function descriptor(fields) {
  return {
    detail: null,
    icon: "",
    group: "primary",
    weight: 0,
    consequential: false,
    scope: "operation",
    meta: {},
    ...fields,
  };
}

function derived(store, self) {
  const actions = [];
  for (const order of store.ops.orders) {
    if (order.status !== "issued") continue;
    actions.push(
      descriptor({
        id: `order.ack:${order.id}`,
        domain: "order",
        verb: "acknowledge",
        label: T("actions.order.acknowledge"),
        targetType: "order",
        targetId: order.id,
        operationId: order.operationId,
        rpc: {
          method: "ops.order.receipt",
          params: { id: order.id, state: "acknowledged" },
        },
        expectedRevision: order.revision,
      }),
    );
  }
  for (const request of store.ops.requests) {
    if (request.status !== "open") continue;
    actions.push(
      descriptor({
        id: `request.claim:${request.id}`,
        domain: "request",
        verb: "claim",
        label: T("actions.request.claim"),
        targetType: "request",
        targetId: request.id,
        operationId: request.operationId,
        rpc: {
          method: "ops.request.setStatus",
          params: { id: request.id, status: "acknowledged", handlerId: self },
        },
        expectedRevision: request.revision,
        meta: { kind: request.kind },
      }),
    );
  }
  return actions;
}

export const methods = {
  "actions.available": (params, { store, account }) => {
    const query = {
      operationId: params?.operationId ?? "",
      targetType: params?.targetType ?? "",
      targetId: params?.targetId ?? "",
    };
    const all = store.actions ?? derived(store, account.id);
    const actions = all.filter((a) =>
      Object.entries(query).every(
        ([k, v]) => v === "" || a[k] === undefined || a[k] === v,
      ),
    );
    return {
      generatedAt: new Date().toISOString(),
      opsSeq: store.ops.seq,
      viewerId: account.id,
      query,
      actions,
    };
  },
};
