// The test community server (tests/community-server) in a process of its
// own, driven through its HTTP control endpoint. The control functions are
// the in-process ones, each returning a promise here:
//
//   const server = await startCommunityServer({ tls: true, cleanup: (close) => t.after(close) });
//   await server.seed({ accounts: [{ username: "ana", password: "correct horse" }] });
//   server.url, server.wsUrl, server.reportUrl, server.caPem, server.identity
//   await server.fault("deny", { method: "ops.snapshot", code: 500 });
//   (await server.received()).requests
//
// The process ends when `close()` is called, and by itself when this one
// ends (its standard input closes).
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

import { CONTROL_FUNCTIONS } from "../../community-server/lib/control/api.mjs";

const main = fileURLToPath(
  new URL("../../community-server/main.mjs", import.meta.url),
);

function firstLine(child) {
  return new Promise((resolve, reject) => {
    let text = "";
    let errors = "";
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n"))
        resolve(JSON.parse(text.slice(0, text.indexOf("\n"))));
    });
    child.once("exit", (code) =>
      reject(new Error(`community server ended (${code}): ${errors}`)),
    );
  });
}

export async function startCommunityServer({ cleanup, ...options } = {}) {
  const child = spawn(process.execPath, [main, JSON.stringify(options)], {
    stdio: ["pipe", "pipe", "pipe"],
  });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const info = await firstLine(child);

  async function call(name, ...args) {
    const res = await fetch(`${info.controlUrl}/${name}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ args }),
    });
    const body = await res.json();
    if (!res.ok) throw new Error(`community server ${name}: ${body.error}`);
    return body.result;
  }

  let closing = null;
  const server = {
    ...info,
    child,
    call,
    close() {
      closing ??= (async () => {
        child.stdin.end();
        const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
        await exited;
        clearTimeout(timer);
      })();
      return closing;
    },
  };
  for (const name of CONTROL_FUNCTIONS)
    server[name] = (...args) => call(name, ...args);
  cleanup?.(() => server.close());
  return server;
}
