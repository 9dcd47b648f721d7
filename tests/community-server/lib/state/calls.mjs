// Who is in which channel's call, per store: channel id → participants
// [{userId, muted, screenSharing, joinedAt}] in joining order.
const rosters = new WeakMap();

export function callsOf(store) {
  if (!rosters.has(store)) rosters.set(store, new Map());
  return rosters.get(store);
}

export const participantsIn = (store, channelId) =>
  callsOf(store).get(channelId) ?? [];

/** Every call at once, as a session hears it after its welcome. */
export const callSnapshot = (store) => ({
  type: "callSnapshot",
  rooms: [...callsOf(store)].map(([channelId, participants]) => ({
    channelId,
    participants,
  })),
});
