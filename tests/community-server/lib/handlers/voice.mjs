// voice.token: a LiveKit room's address and token, once a test set a room or
// started the media server; otherwise 501, which the pages read as "voice is
// not set up".
import { badRequest, RpcError } from "../errors.mjs";
import { signRoomToken } from "../media/token.mjs";

export const methods = {
  "voice.token": (params, { store, account }) => {
    if (!store.voice)
      throw new RpcError(501, "voice is not configured on this server");
    if (!params?.channelId) throw badRequest("channelId: required");
    // With the loopback media server, a token good for this member in this
    // channel's room only; otherwise the fixed one a test set.
    const token = store.voice.secret
      ? signRoomToken(store.voice.secret, {
          identity: account.id,
          name: account.displayName,
          room: params.channelId,
        })
      : store.voice.token;
    return {
      url: store.voice.url,
      token,
      iceServers: store.voice.iceServers ?? [],
    };
  },
};
