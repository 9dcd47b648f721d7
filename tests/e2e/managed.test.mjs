// Managed connections through the page bridge: a page opens a connection to
// the loopback TLS test server named by the zone file, pins it from its
// invite, sends a frame, receives the echo as an event and closes.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { useProgram, waitFor } from "./lib/harness.mjs";

const buildDir = path.resolve(process.env.CORVALEN_BUILD_DIR ?? "build");
const serverPath = path.join(
  buildDir,
  "modules/connect/corvalen-connect-test-server",
);

const NEVER_SEEN =
  "Corvalen has never seen this server before and has nothing to check it against. " +
  "Use an invite from whoever runs it.";

const zoneDir = mkdtempSync(path.join(tmpdir(), "corvalen-e2e-managed-"));
const zoneFile = path.join(zoneDir, "zone.json");
after(() => rm(zoneDir, { recursive: true, force: true }));

// Starts the server and resolves with the line it prints once it listens.
function startServer() {
  const child = spawn(serverPath, [zoneFile], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const info = new Promise((resolve, reject) => {
    let text = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n"))
        resolve(JSON.parse(text.slice(0, text.indexOf("\n"))));
    });
    child.once("exit", (code) =>
      reject(new Error(`test server ended (${code})`)),
    );
  });
  return { child, info };
}

describe("a managed connection from a page", () => {
  const server = startServer();
  let info;
  before(async () => {
    info = await server.info;
  });
  after(() => server.child.stdin.end());
  const app = useProgram({ env: { CORVALEN_MANAGED_ZONE_FILE: zoneFile } });

  test("an unpinned server asks for an invite and takes no id", async () => {
    await app.switchToWindow("main");
    assert.deepEqual(await app.invoke("managed_open", { name: info.name }), {
      id: null,
      firstContact: null,
      needsInvite: { name: info.name, why: NEVER_SEEN },
    });
  });

  test("once pinned, a frame goes out and its echo comes back as an event", async () => {
    await app.invoke("managed_confirm_invite", {
      name: info.name,
      invite: info.invite,
      typedFingerprint: info.fingerprint.toLowerCase(),
    });
    await app.listen("managed://frame");
    await app.listen("managed://closed");
    const opened = await app.invoke("managed_open", { name: info.name });
    assert.deepEqual(opened, { id: 1, firstContact: null, needsInvite: null });

    const frame = JSON.stringify({
      v: 1,
      kind: "req",
      id: "r1",
      payload: { hello: "there" },
    });
    assert.equal(
      await app.invoke("managed_send", { id: 1, text: frame }),
      null,
    );
    await waitFor(
      async () => (await app.events("managed://frame")).length === 1,
      {
        what: "the echo",
      },
    );
    assert.deepEqual(await app.events("managed://frame"), [
      { id: 1, text: frame },
    ]);

    assert.equal(await app.invoke("managed_close", { id: 1 }), null);
    await waitFor(
      async () => (await app.events("managed://closed")).length === 1,
      {
        what: "the close",
      },
    );
    assert.deepEqual(await app.events("managed://closed"), [
      { id: 1, why: "" },
    ]);
    const late = await app.invokeResult("managed_send", {
      id: 1,
      text: "late",
    });
    assert.deepEqual(late, {
      ok: false,
      reason: "that connection is not open",
    });
    assert.equal(await app.invoke("managed_close", { id: 1 }), null);
  });

  test("arguments are decoded before anything runs", async () => {
    const cases = [
      [
        "managed_close",
        { id: -1 },
        "invalid args `id` for command `managed_close`: " +
          "invalid value: integer `-1`, expected u64",
      ],
      [
        "managed_send",
        { id: 1 },
        "invalid args `text` for command `managed_send`: " +
          "command managed_send missing required key text",
      ],
      [
        "managed_http",
        { name: info.name, path: "/x" },
        "invalid args `body` for command `managed_http`: " +
          "command managed_http missing required key body",
      ],
    ];
    for (const [command, args, reason] of cases) {
      assert.deepEqual(await app.invokeResult(command, args), {
        ok: false,
        reason,
      });
    }
  });

  test("managed_http posts to the zone's server under its authority", async () => {
    assert.deepEqual(
      await app.invoke("managed_http", {
        name: info.name,
        path: "/status/404",
        body: null,
      }),
      {
        status: 404,
        json: { status: 404 },
      },
    );
    assert.deepEqual(
      await app.invokeResult("managed_http", {
        name: info.name,
        path: "a",
        body: {},
      }),
      {
        ok: false,
        reason: `a is not a path on ${info.name}`,
      },
    );
  });
});
