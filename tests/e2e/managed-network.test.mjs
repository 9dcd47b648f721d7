// Managed requests and opens against slow and silent servers, in the real
// program: answers that come seconds after the page asked (long after the
// engine has let go of the script context of the call) reach the page and
// leave the program running, and servers that take a connection and say
// nothing hold no thread a quick call needs.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { rm } from "node:fs/promises";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { useProgram, waitFor } from "./lib/harness.mjs";

const buildDir = path.resolve(process.env.CORVALEN_BUILD_DIR ?? "build");
const serverPath = path.join(
  buildDir,
  "modules/connect/corvalen-connect-test-server",
);

const zoneDir = mkdtempSync(path.join(tmpdir(), "corvalen-e2e-network-"));
const zoneFile = path.join(zoneDir, "zone.json");
after(() => rm(zoneDir, { recursive: true, force: true }));

// The loopback TLS server; resolves with the line it prints once it listens.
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

// Takes TCP connections and never says a word.
async function startSilentServer() {
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on("error", () => {});
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    address: `127.0.0.1:${server.address().port}`,
    accepted: () => sockets.size,
    close: () => {
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  };
}

// Starts a call in the page without waiting for it; `settled(key)` reads
// its outcome once there is one.
const START = `
  const [key, command, args] = arguments;
  window.__calls = window.__calls || {};
  window.__calls[key] = null;
  window.__CORVALEN_IPC__.invoke(command, args).then(
    (value) => (window.__calls[key] = { ok: true, value }),
    (reason) => (window.__calls[key] = { ok: false, reason }),
  );`;

describe("managed calls against slow and silent servers", () => {
  const server = startServer();
  let info;
  let silent;
  before(async () => {
    info = await server.info;
    silent = await startSilentServer();
    // The zone is read afresh for every call: a second name for the silent one.
    const zone = JSON.parse(readFileSync(zoneFile, "utf8"));
    zone.records["silent.test"] = silent.address;
    writeFileSync(zoneFile, JSON.stringify(zone));
  });
  after(() => {
    server.child.stdin.end();
    silent?.close();
  });
  const app = useProgram({ env: { CORVALEN_MANAGED_ZONE_FILE: zoneFile } });

  const start = (key, command, args) =>
    app.driver.execute(START, [key, command, args]);
  const settled = (key) =>
    app.driver.execute("return (window.__calls || {})[arguments[0]] || null", [
      key,
    ]);

  test("answers that come seconds late reach the page, and the program lives on", async () => {
    await app.switchToWindow("main");
    const late = (path) => ({ name: info.name, path, body: null });
    const waits = [1200, 1600, 2000, 2400, 2800, 3200, 3600, 4000];
    for (let round = 0; round < 3; round++) {
      // Slow answers and connections cut without one, all under way together,
      // each arriving well after the engine let go of the call's context.
      for (const [i, wait] of waits.entries())
        await start(
          `late${round}.${i}`,
          "managed_http",
          late(`/${i % 2 ? "drop" : "slow"}/${wait}`),
        );
      const answers = await waitFor(
        async () => {
          const all = await Promise.all(
            waits.map((_, i) => settled(`late${round}.${i}`)),
          );
          return all.every(Boolean) && all;
        },
        { timeout: 30000, what: "the late answers" },
      );
      for (const [i, answer] of answers.entries()) {
        if (i % 2) {
          assert.equal(answer.ok, false);
          assert.match(
            answer.reason,
            new RegExp(`^${info.name} could not be reached: `),
          );
        } else {
          assert.deepEqual(answer, {
            ok: true,
            value: { status: 200, json: { slow: waits[i] } },
          });
        }
      }
      // The program still answers once the late answers are through.
      assert.equal(typeof (await app.invoke("protocol_info", {})), "object");
    }
  });

  test("answers that outlive the engine's script context of their call, or their page, leave the program alive", async () => {
    await app.switchToWindow("main");
    const late = (path) => ({ name: info.name, path, body: null });
    // The engine lets go of a call's script context some seconds after the
    // call; answers this late are the last to hold on to it, if anything does.
    const waits = [11000, 12500, 14000];
    for (let round = 0; round < 2; round++) {
      for (const [i, wait] of waits.entries())
        await start(
          `outlive${round}.${i}`,
          "managed_http",
          late(`/${i % 2 ? "drop" : "slow"}/${wait}`),
        );
      const answers = await waitFor(
        async () => {
          const all = await Promise.all(
            waits.map((_, i) => settled(`outlive${round}.${i}`)),
          );
          return all.every(Boolean) && all;
        },
        { timeout: 40000, what: "the answers that outlive their context" },
      );
      for (const [i, answer] of answers.entries()) {
        if (i % 2)
          assert.match(
            answer.reason,
            new RegExp(`^${info.name} could not be reached: `),
          );
        else
          assert.deepEqual(answer, {
            ok: true,
            value: { status: 200, json: { slow: waits[i] } },
          });
      }
      assert.equal(typeof (await app.invoke("protocol_info", {})), "object");
    }
    // Answers to a page that reloaded meanwhile fall; the new page's own call,
    // made later and answered later still, shows they have been given.
    for (const [i, wait] of waits.entries())
      await start(`gone.${i}`, "managed_http", late(`/slow/${wait - 1000}`));
    await app.driver.execute("location.reload()");
    await app.waitForPage();
    await start("after", "managed_http", late(`/slow/${waits.at(-1)}`));
    const after = await waitFor(() => settled("after"), {
      timeout: 40000,
      what: "the new page's answer",
    });
    assert.deepEqual(after, {
      ok: true,
      value: { status: 200, json: { slow: waits.at(-1) } },
    });
    assert.equal(typeof (await app.invoke("protocol_info", {})), "object");
  });

  test("a call that runs into its time limit, and a slow one after it, leave the program alive", async () => {
    await app.switchToWindow("main");
    await start("limit", "managed_http", {
      name: info.name,
      path: "/never",
      body: null,
    });
    const limit = await waitFor(() => settled("limit"), {
      timeout: 90000,
      what: "the call's time limit",
    });
    assert.equal(limit.ok, false);
    await start("next", "managed_http", {
      name: info.name,
      path: "/slow/3000",
      body: null,
    });
    const next = await waitFor(() => settled("next"), {
      timeout: 30000,
      what: "the slow call after it",
    });
    assert.deepEqual(next, {
      ok: true,
      value: { status: 200, json: { slow: 3000 } },
    });
    assert.equal(typeof (await app.invoke("protocol_info", {})), "object");
  });

  test("four silent servers leave a quick call its answer, and each open ends at its deadline", async () => {
    for (let i = 0; i < 4; i++)
      await start(`open${i}`, "managed_open", { name: "silent.test" });
    await waitFor(() => silent.accepted() === 4, {
      what: "the four silent connections",
    });
    await start("quick", "managed_http", {
      name: info.name,
      path: "/status/404",
      body: null,
    });
    // No budget in seconds, which a busy machine could miss: the quick call
    // must simply be answered while every silent open still waits.
    const quick = await waitFor(() => settled("quick"), {
      interval: 20,
      what: "the quick call's answer",
    });
    assert.deepEqual(quick, {
      ok: true,
      value: { status: 404, json: { status: 404 } },
    });
    for (let i = 0; i < 4; i++)
      assert.equal(
        await settled(`open${i}`),
        null,
        `silent open ${i} had ended before the quick call was answered`,
      );

    // Nobody ever speaks TLS there: each open gives up at its deadline.
    const opens = await waitFor(
      async () => {
        const all = await Promise.all(
          [0, 1, 2, 3].map((i) => settled(`open${i}`)),
        );
        return all.every(Boolean) && all;
      },
      { timeout: 40000, what: "the silent opens to give up" },
    );
    for (const open of opens)
      assert.deepEqual(open, {
        ok: false,
        reason:
          "Corvalen could not reach that server: the server did not answer in time. Nothing was sent.",
      });
  });
});
