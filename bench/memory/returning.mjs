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
import { access, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import {
  startCommunityServer,
  USERS_DESKTOP,
  startProgram,
  waitFor,
} from "../../tests/e2e/lib/harness.mjs";
import { signIn } from "../../tests/e2e/lib/page.mjs";

const [bench, ...args] = process.argv.slice(2);
const server = await startCommunityServer();
const stateDir = await mkdtemp(
  path.join(tmpdir(), "corvalen-bench-returning-"),
);
let status;
try {
  await server.seed({
    accounts: [
      { username: "ada", password: "correct horse", displayName: "Ada" },
    ],
  });
  const settingsFile = path.join(stateDir, "settings.json");
  const settings = () => readFile(settingsFile, "utf8").catch(() => "");
  const app = await startProgram({ stateDir, env: USERS_DESKTOP });
  try {
    await signIn(app, server.url, "ada");
    // The community's name is stored a moment after the sign-in shows, as a
    // user who stays that moment has it. Closed earlier, the next start
    // would store it after its first screen had read the settings, and that
    // screen, kept, would never match the folder again.
    await waitFor(
      async () => {
        const saved =
          JSON.parse((await settings()) || "{}").savedCommunities ?? [];
        return saved.some((c) => c.name);
      },
      { what: "the community's name stored in the settings" },
    );
  } finally {
    await app.close();
  }
  const before = await settings();
  const again = await startProgram({ stateDir, env: USERS_DESKTOP });
  try {
    await waitFor(
      () =>
        access(path.join(stateDir, "first-frame.json")).then(
          () => true,
          () => false,
        ),
      { what: "the first screen kept for the next start" },
    );
  } finally {
    await again.close();
  }
  // The kept screen holds only while the settings it read are those on disk.
  if ((await settings()) !== before)
    throw new Error(
      "the settings changed during the second start: its kept first screen would be refused",
    );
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
