// The page's web process dying under the program: the window can show
// nothing more, so the program says on standard error which page lost its
// process and why, and a blank window is told from a hung one.
import { readFile, readdir } from "node:fs/promises";
import { test } from "node:test";

import { startProgram, waitFor } from "./lib/harness.mjs";

const field = async (pid, name) => (await readFile(`/proc/${pid}/${name}`, "utf8").catch(() => "")).trim();
const parentOf = async (pid) => (await field(pid, "stat")).split(")").pop().trim().split(/\s+/)[1];

// The web processes of the program that keeps its state in `stateDir`.
async function webProcessesOf(stateDir) {
  const pids = (await readdir("/proc")).filter((d) => /^\d+$/.test(d));
  let program = null;
  for (const pid of pids) {
    if (!(await field(pid, "comm")).startsWith("corvalen-deskto")) continue;
    const env = await readFile(`/proc/${pid}/environ`, "utf8").catch(() => "");
    if (env.split("\0").includes(`CORVALEN_DESKTOP_STATE_DIR=${stateDir}`)) program = pid;
  }
  const found = [];
  for (const pid of pids)
    if ((await field(pid, "comm")) === "WebKitWebProces" && (await parentOf(pid)) === program) found.push(Number(pid));
  return found;
}

test("a web process killed under the main page is named on standard error as crashed", async (t) => {
  const app = await startProgram();
  t.after(() => app.close());
  const web = await webProcessesOf(app.stateDir);
  if (web.length === 0) throw new Error("the program has no web process");
  for (const pid of web) process.kill(pid, "SIGKILL");
  await waitFor(() => /corvalen: the web process of the main page crashed\n/.test(app.stderr), {
    what: "the program to name the lost web process",
  });
});
