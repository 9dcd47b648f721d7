// presence.*: the account's state, custom status and activity, pushed to
// everyone as "presence" events.
import { badRequest } from "../errors.mjs";

const STATES = ["online", "idle", "away", "offline"];

function update(store, account, emit, change) {
  const presence = {
    userId: account.id,
    state: "online",
    customStatus: null,
    activity: null,
    ...store.presences.get(account.id),
    ...change,
  };
  store.presences.set(account.id, presence);
  emit("presence", { type: "presence", presence });
  return null;
}

export const methods = {
  "presence.set": (params, { store, account, emit }) => {
    if (!STATES.includes(params?.state)) throw badRequest("state: unknown");
    return update(store, account, emit, { state: params.state });
  },
  "presence.setStatus": (params, { store, account, emit }) =>
    update(store, account, emit, {
      customStatus: params?.customStatus ?? null,
    }),
  "presence.setActivity": (params, { store, account, emit }) =>
    update(store, account, emit, { activity: params?.activity ?? null }),
};
