// Runs the memory and start-up benchmark with a returning user's state
// folder: the program signs in once to the loopback test community server
// (two channels, an account) and ends, leaving a stored server address and a
// session in its folder; then it starts once more, as a user does the next
// day, and ends once it has kept that start's first screen. The benchmark
// then starts copies of that folder while the server still runs, so each
// start resumes the session as a user's would.
//
//   node bench/memory/returning.mjs <bench_memory> [its arguments…]
import { spawn } from "node:child_process";
import { access, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { startCommunityServer, startProgram, waitFor } from "../../tests/e2e/lib/harness.mjs";
import { signIn } from "../../tests/e2e/lib/page.mjs";

const [bench, ...args] = process.argv.slice(2);
const server = await startCommunityServer();
const stateDir = await mkdtemp(path.join(tmpdir(), "corvalen-bench-returning-"));
let status = 1;
try {
  await server.seed({
    accounts: [{ username: "ada", password: "correct horse", displayName: "Ada" }],
  });
  const app = await startProgram({ stateDir });
  try {
    await signIn(app, server.url, "ada");
  } finally {
    await app.close();
  }
  const again = await startProgram({ stateDir });
  try {
    await waitFor(
      () => access(path.join(stateDir, "first-frame.json")).then(() => true, () => false),
      { what: "the first screen kept for the next start" },
    );
  } finally {
    await again.close();
  }
  const child = spawn(bench, args, {
    stdio: "inherit",
    env: { ...process.env, BENCH_MEMORY_RETURNING: stateDir },
  });
  status = await new Promise((resolve) =>
    child.once("exit", (code, signal) => resolve(code ?? (signal ? 1 : 0))),
  );
} finally {
  await server.close();
  await rm(stateDir, { recursive: true, force: true });
}
process.exit(status);
