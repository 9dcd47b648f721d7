// The harness's community server: a process of its own, controlled over
// HTTP, speaking to a client as the pages would, and gone when closed.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "./lib/harness.mjs";

test("the harness starts the test community server and drives it through its control endpoint", async (t) => {
  const server = await startCommunityServer({
    heartbeatMs: 5000,
    cleanup: (close) => t.after(close),
  });
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+$/);
  await server.seed({
    accounts: [{ username: "ana", password: "correct horse" }],
  });
  const login = await fetch(`${server.url}/auth/login`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({
      credentials: { username: "ana", password: "correct horse" },
      device: {},
      remember: false,
    }),
  });
  assert.equal(login.status, 200);
  const received = await server.received();
  assert.deepEqual(
    received.http.map((h) => [h.path, h.status]),
    [["/auth/login", 200]],
  );
  await assert.rejects(server.fault("nonsense"), /unknown fault nonsense/);

  await server.close();
  assert.notEqual(server.child.exitCode ?? server.child.signalCode, null);
  await assert.rejects(
    fetch(`${server.url}/auth/login`, { method: "POST", body: "{}" }),
  );
});
