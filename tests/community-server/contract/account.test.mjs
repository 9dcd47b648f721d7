// Sessions of an account and the password change that ends the others.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { TestClient, signedIn } from "./client.mjs";

const start = (t) =>
  startCommunityServer({ cleanup: (close) => t.after(close) });

async function signInOver(server, body) {
  const res = await fetch(`${server.url}/auth/login`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  return res.json();
}

test("sessions list without tokens; revoking one closes its socket", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());
  const other = await signInOver(server, {
    credentials: { username: "ana", password: "correct horse" },
    device: { name: "Laptop", platform: "linux" },
    remember: true,
  });
  const laptop = await TestClient.open(server.wsUrl);
  t.after(() => laptop.close());
  await laptop.hello({ auth: other.token.token });

  const sessions = await ana.request("auth.sessions.list", null);
  assert.equal(sessions.length, 2);
  assert.ok(!JSON.stringify(sessions).includes(other.token.token));
  const mine = sessions.find((s) => s.current);
  const theirs = sessions.find((s) => !s.current);
  assert.deepEqual([theirs.deviceName, theirs.remembered], ["Laptop", true]);
  assert.equal(
    (await ana.call("auth.sessions.revoke", { id: mine.id })).error.code,
    400,
  );

  await ana.request("auth.sessions.revoke", { id: theirs.id });
  const { frame } = await laptop.next((f) => f.kind === "error");
  assert.equal(frame.payload.close, "sessionExpired");
  assert.equal((await ana.request("auth.sessions.list", null)).length, 1);
});

test("a password change checks the current one and logs the other sessions out", async (t) => {
  const server = await start(t);
  const ana = await signedIn(server);
  t.after(() => ana.close());
  server.issueToken("ana");

  assert.equal(
    (
      await ana.call("auth.password.change", {
        currentPassword: "nope",
        newPassword: "longenough",
      })
    ).error.code,
    403,
  );
  assert.equal(
    (
      await ana.call("auth.password.change", {
        currentPassword: "correct horse",
        newPassword: "short",
      })
    ).error.code,
    400,
  );
  assert.deepEqual(
    await ana.request("auth.password.change", {
      currentPassword: "correct horse",
      newPassword: "battery staple",
    }),
    { sessionsRevoked: 1 },
  );
  assert.equal(
    (
      await signInOver(server, {
        credentials: { username: "ana", password: "battery staple" },
      })
    ).account.username,
    "ana",
  );
});
