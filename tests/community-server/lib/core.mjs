// The server's shared heart: the store, the event streams, the faults, the
// journal and the open sessions; request dispatch with idempotency, and the
// one way events go out.
import { createFaults } from "./control/faults.mjs";
import { createJournal } from "./control/journal.mjs";
import { RpcError } from "./errors.mjs";
import { methods } from "./handlers/index.mjs";
import { positionsDisconnected } from "./handlers/position.mjs";
import { accountById, applyOp, createStore } from "./state/store.mjs";
import { Streams } from "./ws/streams.mjs";

export function createCore({ heartbeatMs, pingEveryMs, identity }) {
  const core = {
    options: { heartbeatMs, pingEveryMs },
    identity,
    store: createStore(),
    streams: new Streams(),
    faults: createFaults(),
    journal: createJournal(),
    sessions: new Set(),

    accountOf(id) {
      return accountById(core.store, id);
    },

    // Numbered when `stream` is given (kept for resume), else momentary;
    // `to` (an account id test) limits who hears it.
    emit(stream, payload, to = null) {
      const audience = [...core.sessions].filter(
        (s) => !to || (s.account && to(s.account.id)),
      );
      if (stream === null) {
        for (const s of audience) s.event(null, null, payload);
        return null;
      }
      const seq = core.streams.append(stream, payload, to);
      for (const s of audience) s.event(stream, seq, payload);
      return seq;
    },

    // One operations change: applied to the server's snapshot and sent as
    // "opsEvent" whose seq is the snapshot's next seq.
    pushOps(op) {
      const seq = core.streams.peek("ops");
      applyOp(core.store.ops, op);
      core.store.ops.seq = seq;
      return core.emit("ops", { type: "opsEvent", event: { seq, op } });
    },

    // A member whose last session closed is gone from the operations they
    // share their position with.
    sessionEnded(session) {
      const id = session.account?.id;
      if (
        !id ||
        [...core.sessions].some((s) => s.welcomed && s.account?.id === id)
      )
        return;
      positionsDisconnected(core.store, core.emit, id);
    },

    async dispatch(method, params, session) {
      const handler = methods.get(method);
      if (!handler)
        return { error: { code: 404, message: `unknown method ${method}` } };
      const key =
        typeof params?.idempotencyKey === "string"
          ? params.idempotencyKey
          : null;
      const memo = key && `${session.account.id} ${method} ${key}`;
      if (memo && core.store.idempotency.has(memo))
        return { result: core.store.idempotency.get(memo) };
      const ctx = {
        store: core.store,
        account: session.account,
        session,
        emit: core.emit,
        pushOps: core.pushOps,
      };
      try {
        const result = (await handler(params, ctx)) ?? null;
        if (memo) core.store.idempotency.set(memo, result);
        return { result };
      } catch (error) {
        if (error instanceof RpcError) return { error: error.toPayload() };
        return {
          error: { code: 500, message: String(error?.message ?? error) },
        };
      }
    },
  };
  core.streams.setLast("ops", core.store.ops.seq);
  return core;
}
