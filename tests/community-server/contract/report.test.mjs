// The report receiver: scripted answers, refused and reset connections.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";

const start = (t, options) =>
  startCommunityServer({ cleanup: (close) => t.after(close), ...options });

const post = (base, body, signal) =>
  fetch(`${base}/report`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
    signal,
  });

test("POST /report answers as scripted and keeps what it received", async (t) => {
  const server = await start(t);
  const first = await post(server.reportUrl, {
    submissionId: "sub-1",
    report: {},
  });
  assert.equal(first.status, 200);
  assert.deepEqual(await first.json(), {
    receiptId: "rcpt-1",
    submissionId: "sub-1",
  });

  await server.setReport({ status: 404, body: "<html>missing</html>" });
  const missing = await post(server.url, { submissionId: "sub-2" }); // the main listener serves /report too
  assert.equal(missing.status, 404);
  assert.equal(await missing.text(), "<html>missing</html>");

  await server.setReport({ status: 422, body: { error: "tooLarge" } });
  assert.deepEqual(await (await post(server.reportUrl, {})).json(), {
    error: "tooLarge",
  });
  assert.deepEqual(
    server
      .received()
      .reports.map((r) => [r.contentType, r.body?.submissionId ?? null]),
    [
      ["application/json", "sub-1"],
      ["application/json", "sub-2"],
      ["application/json", null],
    ],
  );
});

test("the receiver can refuse connections, reset them, or never answer", async (t) => {
  const server = await start(t);
  await server.setReport({ mode: "refuse" });
  await assert.rejects(
    post(server.reportUrl, {}),
    (e) => e.cause?.code === "ECONNREFUSED",
  );
  await server.setReport({ mode: "reset" });
  await assert.rejects(post(server.reportUrl, {}));
  await server.setReport({ mode: "hang" });
  const abort = new AbortController();
  const pending = post(
    server.reportUrl,
    { submissionId: "late" },
    abort.signal,
  );
  while (server.received().reports.length < 2)
    await new Promise((r) => setTimeout(r, 5));
  abort.abort();
  await assert.rejects(pending, { name: "AbortError" });
  await server.setReport({ mode: "answer", status: 200 });
  assert.equal((await post(server.reportUrl, {})).status, 200);
});
