// voice.token: a LiveKit room's address and token, only when a test set one;
// otherwise 501, which the pages read as "voice is not set up".
import { badRequest, RpcError } from "../errors.mjs";

export const methods = {
  "voice.token": (params, { store }) => {
    if (!store.voice) throw new RpcError(501, "voice is not configured on this server");
    if (!params?.channelId) throw badRequest("channelId: required");
    return {
      url: store.voice.url,
      token: store.voice.token,
      iceServers: store.voice.iceServers ?? [],
    };
  },
};
