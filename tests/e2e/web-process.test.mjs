// The page's web process dying under the program: the window can show
// nothing more, so the program says on standard error which page lost its
// process and why, and a blank window is told from a hung one.
import { readFile } from "node:fs/promises";
import { test } from "node:test";

import { descendants, startProgram, waitFor } from "./lib/harness.mjs";

// The web processes WebKit runs under the program.
async function webProcessesOf(pid) {
  const found = [];
  for (const child of await descendants(pid))
    if (
      (await readFile(`/proc/${child}/comm`, "utf8").catch(() => "")).trim() ===
      "WebKitWebProces"
    )
      found.push(child);
  return found;
}

test("a web process killed under the main page is named on standard error as crashed", async (t) => {
  const app = await startProgram();
  t.after(() => app.close());
  const web = await webProcessesOf(app.pid);
  if (web.length === 0) throw new Error("the program has no web process");
  for (const pid of web) process.kill(pid, "SIGKILL");
  await waitFor(
    () =>
      /corvalen: the web process of the main page crashed\n/.test(app.stderr),
    {
      what: "the program to name the lost web process",
    },
  );
});
