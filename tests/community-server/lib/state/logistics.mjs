// What the logistics handlers keep beside the operations snapshot: the stock
// ledger (never rewritten) and the requests and transfers that have closed.
const LEDGER_LIMIT = 2000;

export function logisticsState(store) {
  store.logistics ??= {
    ledger: [],
    ledgerSeq: 0,
    closedRequests: [],
    closedTransfers: [],
  };
  return store.logistics;
}

export function addLedger(store, entry) {
  const state = logisticsState(store);
  state.ledgerSeq += 1;
  const record = {
    seq: state.ledgerSeq,
    action: entry.action,
    itemId: entry.itemId,
    quantityBefore: entry.quantityBefore,
    quantityAfter: entry.quantityAfter,
    reason: entry.reason ?? "",
    actorId: entry.actorId ?? "",
    at: new Date().toISOString(),
  };
  state.ledger.push(record);
  if (state.ledger.length > LEDGER_LIMIT) state.ledger.shift();
  return record;
}
