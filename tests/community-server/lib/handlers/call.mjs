// call.*: the voice calls' roster. A member is in at most one call; every
// change is pushed to everyone as a "call" event with the channel's roster.
import { badRequest, notFound } from "../errors.mjs";
import { callsOf, participantsIn } from "../state/calls.mjs";

function channelOf(store, params) {
  const channelId = params?.channelId;
  if (typeof channelId !== "string" || !channelId)
    throw badRequest("channelId: required");
  if (!store.channels.some((c) => c.id === channelId))
    throw notFound("channel");
  return channelId;
}

function publish(store, emit, channelId) {
  const participants = participantsIn(store, channelId);
  if (participants.length === 0) callsOf(store).delete(channelId);
  emit(null, { type: "call", channelId, participants });
}

function leaveAll(store, emit, userId, except) {
  for (const [channelId, participants] of callsOf(store)) {
    if (channelId === except || !participants.some((p) => p.userId === userId))
      continue;
    callsOf(store).set(
      channelId,
      participants.filter((p) => p.userId !== userId),
    );
    publish(store, emit, channelId);
  }
}

function update(store, emit, account, params, change) {
  const channelId = channelOf(store, params);
  const participants = participantsIn(store, channelId);
  const me = participants.find((p) => p.userId === account.id);
  if (!me) throw badRequest("not in this call");
  Object.assign(me, change);
  publish(store, emit, channelId);
  return null;
}

export const methods = {
  "call.join": (params, { store, account, emit }) => {
    const channelId = channelOf(store, params);
    leaveAll(store, emit, account.id, channelId);
    const participants = participantsIn(store, channelId);
    if (!participants.some((p) => p.userId === account.id)) {
      callsOf(store).set(channelId, [
        ...participants,
        {
          userId: account.id,
          muted: false,
          screenSharing: false,
          joinedAt: new Date().toISOString(),
        },
      ]);
    }
    publish(store, emit, channelId);
    return { channelId, participants: participantsIn(store, channelId) };
  },
  "call.leave": (params, { store, account, emit }) => {
    const channelId = channelOf(store, params);
    const participants = participantsIn(store, channelId);
    if (participants.some((p) => p.userId === account.id)) {
      callsOf(store).set(
        channelId,
        participants.filter((p) => p.userId !== account.id),
      );
      publish(store, emit, channelId);
    }
    return null;
  },
  "call.setMuted": (params, { store, account, emit }) => {
    if (typeof params?.muted !== "boolean") throw badRequest("muted: required");
    return update(store, emit, account, params, { muted: params.muted });
  },
  "call.setScreenSharing": (params, { store, account, emit }) => {
    if (typeof params?.sharing !== "boolean")
      throw badRequest("sharing: required");
    return update(store, emit, account, params, {
      screenSharing: params.sharing,
    });
  },
};
