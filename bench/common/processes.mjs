// The processes of one running program, found by the state folder it was
// started with (the program and WebKit's web and network processes carry it
// in their environment, and so does the driver that started them).
import { readdir, readFile } from "node:fs/promises";

export async function processesOf(stateDir) {
  const mark = `CORVALEN_DESKTOP_STATE_DIR=${stateDir}\0`;
  const found = [];
  for (const pid of await readdir("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    const environ = await readFile(`/proc/${pid}/environ`, "latin1").catch(
      () => "",
    );
    if (!environ.includes(mark)) continue;
    const comm = (
      await readFile(`/proc/${pid}/comm`, "utf8").catch(() => "")
    ).trim();
    found.push({ pid, comm });
  }
  return found;
}

// The kernel cuts a process's name to 15 characters.
export const isWebProcess = ({ comm }) => comm.startsWith("WebKitWebProces");
