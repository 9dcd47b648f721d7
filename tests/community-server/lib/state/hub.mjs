// The status hub: module health and entities, and its numbered event log.
// Nothing is live until a commander call (or a test) makes it so.
export function createHubState() {
  return { state: null, seq: 0, log: [] };
}

export const hubOf = (store) => (store.hub ??= createHubState());

export function liveHub(now) {
  const module = (id, name) => ({
    module: id,
    name,
    health: "operational",
    generatedAt: now,
    metrics: [],
    entities: [],
  });
  return {
    generatedAt: now,
    overall: "operational",
    modules: [module("commander", "Commander"), module("corvalen", "Corvalen")],
  };
}
