// The loads the pages make when a connection opens, answered from the store
// (seedable per method): training.
const LOADS = [
  "training.state",
  "training.reminders",
];

export const methods = Object.fromEntries(
  LOADS.map((name) => [
    name,
    (_, { store }) => {
      return structuredClone(store.loads[name]);
    },
  ]),
);
