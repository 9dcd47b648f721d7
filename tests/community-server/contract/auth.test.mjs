// Sign-in over HTTP: every answer the pages branch on.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";

async function post(server, path, body) {
  const res = await fetch(server.url + path, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: typeof body === "string" ? body : JSON.stringify(body),
  });
  return { status: res.status, json: await res.json() };
}

const device = { name: "Corvalen Desktop · Linux", platform: "desktop" };
const signIn = (username, password, extra = {}) => ({
  credentials: { username, password },
  device,
  remember: true,
  ...extra,
});

test("register and login answer a token, the account and the device; logout revokes the token", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  for (const url of [server.url, server.wsUrl, server.reportUrl]) {
    assert.equal(new URL(url).hostname, "127.0.0.1");
  }
  assert.equal(server.core.store.accounts.size, 0);
  const joined = await post(
    server,
    "/auth/register",
    signIn("ana", "correct horse"),
  );
  assert.equal(joined.status, 200);
  assert.match(joined.json.token.token, /^tok_/);
  assert.equal(joined.json.account.username, "ana");
  assert.deepEqual(
    { name: joined.json.device.name, platform: joined.json.device.platform },
    device,
  );

  const login = await post(
    server,
    "/auth/login",
    signIn("ANA", "correct horse"),
  );
  assert.equal(login.status, 200);
  assert.equal(login.json.account.id, joined.json.account.id);
  assert.notEqual(login.json.token.token, joined.json.token.token);

  assert.equal(
    (await post(server, "/auth/logout", { token: login.json.token.token }))
      .status,
    200,
  );
  assert.deepEqual(
    await post(server, "/auth/logout", { token: login.json.token.token }),
    {
      status: 401,
      json: { error: "tokenInvalid" },
    },
  );
  assert.deepEqual(
    server.received().http.map((h) => [h.path, h.status]),
    [
      ["/auth/register", 200],
      ["/auth/login", 200],
      ["/auth/logout", 200],
      ["/auth/logout", 401],
    ],
  );
});

test("each sign-in refusal carries its code", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.seed({
    accounts: [
      { username: "ana", password: "correct horse" },
      { username: "ghost", password: "correct horse", disabled: true },
    ],
  });
  const cases = [
    [
      "login: wrong password",
      "/auth/login",
      signIn("ana", "wrong password"),
      401,
      "invalidCredentials",
    ],
    [
      "login: no such account",
      "/auth/login",
      signIn("bob", "correct horse"),
      401,
      "unknownAccount",
    ],
    [
      "login: disabled",
      "/auth/login",
      signIn("ghost", "correct horse"),
      403,
      "accountDisabled",
    ],
    ["login: no credentials", "/auth/login", { device }, 400, "badRequest"],
    ["login: not JSON", "/auth/login", "{", 400, "badRequest"],
    [
      "register: taken, any case",
      "/auth/register",
      signIn("Ana", "correct horse"),
      409,
      "usernameTaken",
    ],
    [
      "register: short password",
      "/auth/register",
      signIn("bob", "seven77"),
      400,
      "weakPassword",
    ],
    [
      "register: unknown invite",
      "/auth/register",
      signIn("bob", "correct horse", { inviteCode: "nope" }),
      403,
      "inviteInvalid",
    ],
    [
      "register: blank username",
      "/auth/register",
      signIn("  ", "correct horse"),
      400,
      "badRequest",
    ],
    ["logout: no token", "/auth/logout", {}, 400, "badRequest"],
    [
      "logout: unknown token",
      "/auth/logout",
      { token: "tok_x" },
      401,
      "tokenInvalid",
    ],
  ];
  for (const [name, path, body, status, error] of cases) {
    assert.deepEqual(
      await post(server, path, body),
      { status, json: { error } },
      name,
    );
  }

  server.seed({ registration: "invite", invites: { "inv-1": 1 } });
  assert.deepEqual(
    (await post(server, "/auth/register", signIn("bob", "correct horse"))).json,
    {
      error: "inviteRequired",
    },
  );
  assert.equal(
    (
      await post(
        server,
        "/auth/register",
        signIn("bob", "correct horse", { inviteCode: "inv-1" }),
      )
    ).status,
    200,
  );
  assert.deepEqual(
    (
      await post(
        server,
        "/auth/register",
        signIn("cy", "correct horse", { inviteCode: "inv-1" }),
      )
    ).json,
    {
      error: "inviteInvalid", // used up
    },
  );

  server.seed({ registration: "open", maxMembers: 3 });
  assert.deepEqual(
    await post(server, "/auth/register", signIn("cy", "correct horse")),
    {
      status: 403,
      json: { error: "serverFull" },
    },
  );
  server.seed({ registration: "closed" });
  assert.deepEqual(
    await post(server, "/auth/register", signIn("cy", "correct horse")),
    {
      status: 403,
      json: { error: "registrationClosed" },
    },
  );

  const token = server.issueToken("ana");
  server.expireTokens(token);
  assert.deepEqual(await post(server, "/auth/logout", { token }), {
    status: 401,
    json: { error: "tokenExpired" },
  });
});

test("an unavailable account store answers 503 to all three; a denied path answers as scripted", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  server.seed({
    accounts: [{ username: "ana", password: "correct horse" }],
    accountStoreAvailable: false,
  });
  for (const path of ["/auth/register", "/auth/login", "/auth/logout"]) {
    assert.deepEqual(
      await post(server, path, {
        ...signIn("ana", "correct horse"),
        token: "t",
      }),
      {
        status: 503,
        json: { error: "unavailable" },
      },
    );
  }
  server.seed({ accountStoreAvailable: true });
  server.fault("deny", {
    path: "/auth/login",
    status: 429,
    error: "rateLimited",
  });
  assert.deepEqual(
    await post(server, "/auth/login", signIn("ana", "correct horse")),
    {
      status: 429,
      json: { error: "rateLimited" },
    },
  );
  server.clearFaults();
  assert.equal(
    (await post(server, "/auth/login", signIn("ana", "correct horse"))).status,
    200,
  );
  assert.equal((await post(server, "/nowhere", {})).status, 404);
});

test("the sign-in paths answer the pages' cross-origin requests", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  const preflight = await fetch(server.url + "/auth/login", {
    method: "OPTIONS",
    headers: {
      origin: "corvalen://localhost",
      "access-control-request-method": "POST",
      "access-control-request-headers": "content-type",
    },
  });
  assert.equal(preflight.status, 204);
  assert.equal(preflight.headers.get("access-control-allow-origin"), "*");
  assert.match(
    preflight.headers.get("access-control-allow-headers"),
    /content-type/,
  );
  const refused = await post(
    server,
    "/auth/login",
    signIn("nobody", "password1"),
  );
  assert.equal(refused.status, 401);
  assert.equal(
    server.received().http.some((h) => h.method === "OPTIONS"),
    false,
  );
});
