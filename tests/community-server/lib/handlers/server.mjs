// server.*, category.list and user.resolve: who the community is and who
// is in it.
import { accountById, capabilitiesOf, publicAccount } from "../state/store.mjs";

export const methods = {
  "server.info": (_, { store }) => store.info,
  "server.me": (_, { store, account }) => ({
    roleIds: account.roleIds,
    capabilities: capabilitiesOf(store, account),
    account: publicAccount(account),
  }),
  "server.members": (_, { store }) =>
    [...store.accounts.values()].map((a) => ({
      id: a.id,
      username: a.username,
      displayName: a.displayName,
      roleIds: a.roleIds,
    })),
  "server.roles": (_, { store }) => store.roles,
  "category.list": (_, { store }) => store.categories,
  "user.resolve": (params, { store }) =>
    (Array.isArray(params?.userIds) ? params.userIds : [])
      .map((id) => accountById(store, id))
      .filter(Boolean)
      .map((a) => ({ userId: a.id, displayName: a.displayName })),
};
