// The one-call organisation seed: what it lays down is what a signed-in
// member reads back.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { TestClient } from "./client.mjs";

test("a seeded organisation is what its members sign in to and read", async (t) => {
  const server = await startCommunityServer({
    control: true,
    cleanup: (close) => t.after(close),
  });
  const call = async (name, ...args) => {
    const res = await fetch(`${server.controlUrl}/${name}`, {
      method: "POST",
      body: JSON.stringify({ args }),
    });
    return { status: res.status, ...(await res.json()) };
  };
  const size = {
    members: 50_000,
    channels: 3,
    messagesPerChannel: 2_000,
    operations: 200,
    participationsPerOperation: 100,
  };
  assert.deepEqual(await call("seedOrganisation", size), {
    status: 200,
    result: {
      members: 50_000,
      channels: 3,
      messages: 6_000,
      operations: 200,
      participations: 20_000,
    },
  });
  assert.deepEqual(
    await call("seedOrganisation", {
      members: 0,
      participationsPerOperation: 0,
    }),
    {
      status: 400,
      error: "members: messages and participations need at least one member",
    },
  );

  // A seeded member signs in with the shared password like any account.
  const login = await fetch(`${server.url}/auth/login`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({
      credentials: { username: "member049999", password: "member-password" },
      device: { name: "test", platform: "desktop" },
      remember: false,
    }),
  }).then((r) => r.json());
  assert.equal(login.account.id, "acc-org-049999");
  const client = await TestClient.open(server.wsUrl);
  t.after(() => client.close());
  await client.hello({ auth: login.token.token });

  const channels = await client.request("channel.list", null);
  assert.deepEqual(
    channels.filter((c) => c.id.startsWith("ch-org-")).map((c) => c.id),
    ["ch-org-000000", "ch-org-000001", "ch-org-000002"],
  );
  const page = await client.request("message.list", {
    channelId: "ch-org-000002",
    limit: 2,
  });
  assert.deepEqual(
    page.messages.map((m) => [m.id, m.sentAt]),
    [
      ["msg-org-000002-001998", "2026-01-01T00:33:18.000Z"],
      ["msg-org-000002-001999", "2026-01-01T00:33:19.000Z"],
    ],
  );
  assert.equal(page.hasMore, true);

  const snapshot = await client.request("ops.snapshot", null);
  const last = snapshot.participations.filter(
    (p) => p.operationId === "op-org-000199",
  );
  assert.equal(last.length, 100);
  assert.equal(new Set(last.map((p) => p.accountId)).size, 100);
  assert.ok(snapshot.operations.some((o) => o.id === "op-org-000199"));
});
