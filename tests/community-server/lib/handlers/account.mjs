// auth.sessions.* and auth.password.change: where an account is signed in,
// ending those sessions, and a password change that ends every session but
// the caller's. A session is a sign-in token; the list names it by an id of
// its own and never carries the token or the password.
import { badRequest, forbidden, notFound } from "../errors.mjs";
import { nextId } from "../state/store.mjs";

const DAY = 86_400_000;

function describe(store, token, grant) {
  grant.sid ??= nextId(store, "sess");
  grant.createdAt ??= new Date().toISOString();
  return grant;
}

function grantsOf(store, accountId) {
  return [...store.tokens.entries()]
    .filter(([, g]) => g.accountId === accountId && !g.expired)
    .map(([token, g]) => [token, describe(store, token, g)]);
}

// The token goes, and every socket opened with it is told its session expired.
function revoke(store, session, token) {
  store.tokens.delete(token);
  for (const s of session.core.sessions)
    if (s.token === token)
      s.fatal("sessionExpired", "this session was ended from another device");
}

function revokeOthers(store, session) {
  const others = grantsOf(store, session.account.id).filter(
    ([token]) => token !== session.token,
  );
  for (const [token] of others) revoke(store, session, token);
  return others.length;
}

export const methods = {
  "auth.sessions.list": (_, { store, session }) =>
    grantsOf(store, session.account.id).map(([token, g]) => ({
      id: g.sid,
      deviceName: g.device?.name ?? "",
      platform: g.device?.platform ?? "",
      current: token === session.token,
      remembered: Boolean(g.remember),
      createdAt: g.createdAt,
      lastSeenAt:
        token === session.token ? new Date().toISOString() : g.createdAt,
      expiresAt: new Date(
        Date.parse(g.createdAt) + (g.remember ? 30 : 1) * DAY,
      ).toISOString(),
    })),
  "auth.sessions.revoke": (params, { store, session }) => {
    const found = grantsOf(store, session.account.id).find(
      ([, g]) => g.sid === params?.id,
    );
    if (!found) throw notFound("session");
    if (found[0] === session.token)
      throw badRequest("use log out to end this device's session");
    revoke(store, session, found[0]);
    return { revoked: true };
  },
  "auth.sessions.revokeOthers": (_, { store, session }) => ({
    sessionsRevoked: revokeOthers(store, session),
  }),
  "auth.password.change": (params, { store, session }) => {
    const account = session.account;
    if (
      typeof params?.currentPassword !== "string" ||
      params.currentPassword !== account.password
    )
      throw forbidden("The current password is not right.");
    if (typeof params.newPassword !== "string" || params.newPassword.length < 8)
      throw badRequest("The new password must have at least 8 characters.");
    account.password = params.newPassword;
    return { sessionsRevoked: revokeOthers(store, session) };
  },
};
