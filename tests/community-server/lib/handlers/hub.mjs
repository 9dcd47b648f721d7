// hub.* and commander.*: the status hub's state and log, and the commander
// module's two additions. A change goes to every session as a "hubEvent"
// (or "hubSnapshot" when the hub comes alive) without a stream number.
import { badRequest } from "../errors.mjs";
import { hubOf, liveHub } from "../state/hub.mjs";

function addEntity(store, emit, entity, summary) {
  const hub = hubOf(store);
  const at = new Date().toISOString();
  const fresh = hub.state === null;
  if (fresh) hub.state = liveHub(at);
  const commander = hub.state.modules.find((m) => m.module === "commander");
  commander.entities = [
    ...commander.entities.filter((e) => e.id !== entity.id),
    entity,
  ];
  hub.state.generatedAt = at;
  hub.seq += 1;
  const event = {
    seq: hub.seq,
    at,
    module: "commander",
    kind: "upsertEntity",
    summary,
    op: { type: "upsertEntity", entity },
  };
  hub.log = [...hub.log, event].slice(-200);
  if (fresh)
    emit(null, {
      type: "hubSnapshot",
      snapshot: { seq: hub.seq, state: hub.state },
    });
  else emit(null, { type: "hubEvent", event });
  return { ok: true };
}

export const methods = {
  "hub.history": (params, { store }) => {
    const limit = Math.max(1, Math.min(200, Number(params?.limit) || 50));
    return hubOf(store).log.slice(-limit);
  },
  "hub.resync": (_params, { store }) => {
    const hub = hubOf(store);
    return { seq: hub.seq, state: hub.state };
  },
  "commander.addSquadron": (params, { store, emit }) => {
    if (!params?.id || !params.name) throw badRequest("id and name: required");
    const pilots = Number.isInteger(params.pilots) ? params.pilots : 0;
    return addEntity(
      store,
      emit,
      {
        id: params.id,
        label: params.name,
        kind: "squadron",
        health: "operational",
        detail: `${pilots} pilots`,
      },
      `Squadron ${params.name} added`,
    );
  },
  "commander.addOperation": (params, { store, emit }) => {
    if (!params?.id || !params.name) throw badRequest("id and name: required");
    return addEntity(
      store,
      emit,
      {
        id: params.id,
        label: params.name,
        kind: "operation",
        health: "operational",
        detail: params.phase ?? "planning",
      },
      `Operation ${params.name} added`,
    );
  },
};
