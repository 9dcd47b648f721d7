// The loads the pages make when a connection opens, answered from the store
// (seedable per method): dock, schedule, onboarding, knowledge, training.
const LOADS = [
  "dock.snapshot",
  "schedule.snapshot",
  "onboarding.state",
  "knowledge.list",
  "training.state",
  "training.reminders",
];

export const methods = Object.fromEntries(
  LOADS.map((name) => [
    name,
    (_, { store, account }) => {
      const answer = structuredClone(store.loads[name]);
      // The answers that name their viewer name this one.
      if (name === "dock.snapshot")
        Object.assign(answer, { viewerId: account.id, opsSeq: store.ops.seq });
      if (name === "onboarding.state") answer.me.accountId = account.id;
      return answer;
    },
  ]),
);
