// POST /auth/register, /auth/login and /auth/logout: accounts in memory, a
// token per sign-in, and the sign-in error codes the pages know.
import { addAccount, newToken, publicAccount } from "../state/store.mjs";

const refuse = (status, error) => ({ status, json: { error } });

function credentialsOf(body) {
  const c = body?.credentials;
  if (!c || typeof c.username !== "string" || typeof c.password !== "string")
    return null;
  if (!c.username.trim()) return null;
  return { username: c.username.trim(), password: c.password };
}

function deviceOf(body, store) {
  const d = body?.device && typeof body.device === "object" ? body.device : {};
  store.counter += 1;
  return {
    id: `dev-${store.counter}`,
    name: typeof d.name === "string" ? d.name : "",
    platform: typeof d.platform === "string" ? d.platform : "",
  };
}

function signIn(store, account, body) {
  const token = newToken();
  const device = deviceOf(body, store);
  store.tokens.set(token, {
    accountId: account.id,
    device,
    expired: false,
    remember: Boolean(body.remember),
  });
  return {
    status: 200,
    json: { token: { token }, account: publicAccount(account), device },
  };
}

function register(store, body) {
  const credentials = credentialsOf(body);
  if (!credentials) return refuse(400, "badRequest");
  if (store.registration === "closed") return refuse(403, "registrationClosed");
  const code = typeof body.inviteCode === "string" ? body.inviteCode : null;
  if (store.registration === "invite" && code === null)
    return refuse(403, "inviteRequired");
  if (code !== null && !(store.invites.get(code) > 0))
    return refuse(403, "inviteInvalid");
  if (credentials.password.length < 8) return refuse(400, "weakPassword");
  if (store.accounts.has(credentials.username.toLowerCase()))
    return refuse(409, "usernameTaken");
  if (store.accounts.size >= store.maxMembers) return refuse(403, "serverFull");
  if (code !== null) store.invites.set(code, store.invites.get(code) - 1);
  return signIn(store, addAccount(store, credentials), body);
}

function login(store, body) {
  const credentials = credentialsOf(body);
  if (!credentials) return refuse(400, "badRequest");
  const account = store.accounts.get(credentials.username.toLowerCase());
  if (!account) return refuse(401, "unknownAccount");
  if (account.password !== credentials.password)
    return refuse(401, "invalidCredentials");
  if (account.disabled) return refuse(403, "accountDisabled");
  return signIn(store, account, body);
}

function logout(store, body) {
  if (typeof body?.token !== "string") return refuse(400, "badRequest");
  const grant = store.tokens.get(body.token);
  if (!grant) return refuse(401, "tokenInvalid");
  if (grant.expired) return refuse(401, "tokenExpired");
  store.tokens.delete(body.token);
  return { status: 200, json: { revoked: true } };
}

const ROUTES = {
  "/auth/register": register,
  "/auth/login": login,
  "/auth/logout": logout,
};

export function isAuthPath(path) {
  return Object.hasOwn(ROUTES, path);
}

// `body` is the parsed JSON, or undefined when the body was not JSON.
export function handleAuth(store, path, body) {
  if (!store.accountStoreAvailable) return refuse(503, "unavailable");
  if (body === undefined || body === null || typeof body !== "object")
    return refuse(400, "badRequest");
  return ROUTES[path](store, body);
}
