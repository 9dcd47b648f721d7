// ops.profile.cards: the small cards drawn beside members' names, at most
// 8 per request, for members who have a profile.
import { accountById } from "../state/store.mjs";

export const methods = {
  "ops.profile.cards": (params, { store }) =>
    (Array.isArray(params?.accountIds) ? params.accountIds : [])
      .slice(0, 8)
      .filter((id) => accountById(store, id) && store.profiles?.has(id))
      .map((id) => {
        const p = store.profiles.get(id);
        return {
          accountId: p.accountId,
          callsign: p.callsign,
          avatarImage: p.avatarImage,
          accentColor: p.accentColor,
        };
      }),
};
