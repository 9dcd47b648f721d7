// Starts the real program for end-to-end tests: a private Xvfb display, an
// optional window manager, WebKitWebDriver with the program in automation
// mode, and a fresh state directory. Every test gets its own and cleans up.
//
//   const app = await startProgram();          // WebDriver session on "main"
//   const again = await startProgram({ stateDir: app.stateDir }); // after app.close()
//   await app.invoke("protocol_info", {});     // resolves or throws InvokeError
//   await app.switchToWindow("overlay");
//   await app.close();
//
//   const run = await launchProgram();         // the program alone, no driver
//   await run.exited;                          // { code, signal }
import { spawn as spawnChild, execFile } from "node:child_process";
import { appendFileSync, rmSync } from "node:fs";
import {
  mkdir,
  mkdtemp,
  readFile,
  readdir,
  readlink,
  rm,
  writeFile,
} from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { after, afterEach, before } from "node:test";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { WebDriver } from "./webdriver.mjs";

export { startCommunityServer } from "./community_server.mjs";

const run = promisify(execFile);
export const buildDir = path.resolve(process.env.CORVALEN_BUILD_DIR ?? "build");
export const programPath = path.join(buildDir, "apps/desktop/corvalen-desktop");
const GTK_SETTINGS = fileURLToPath(new URL("./gtk", import.meta.url));
export const toolsDir = path.join(buildDir, "tests/e2e/tools");

export class InvokeError extends Error {
  constructor(command, reason) {
    super(`${command} rejected: ${JSON.stringify(reason)}`);
    this.reason = reason; // what the page's promise was rejected with
  }
}

// Every retry the harness makes is recorded: tests/e2e/run counts them and
// fails the run when one fired, so that a retry can never turn a fault into a
// pass. A port race (another program took the port this one picked before it
// could listen) is the one retry that is named and not counted.
export const PORT_RACE = "port race";
const RETRY_LOG = process.env.E2E_RETRY_LOG;

export function recordRetry(kind, detail) {
  const test = path.basename(process.argv[1] ?? "?");
  console.error(`e2e: retry (${kind}) in ${test}: ${detail}`);
  if (RETRY_LOG)
    appendFileSync(RETRY_LOG, JSON.stringify({ kind, test, detail }) + "\n");
}

// The page has loaded, its bridge is there and the live page has replaced
// the first frame its HTML carries (a drawing that takes no input).
const PAGE_READY = `return document.readyState === 'complete' &&
  typeof window.__CORVALEN_IPC__ === 'object' && !document.querySelector('[data-first-frame]')`;

// Polls `check` until it returns something truthy; an error marked `fatal`
// ends the wait at once. Without an `interval` of its own the polls start
// 50 ms apart and spread out to a quarter second: most conditions hold at
// once or soon, and a long wait (a busy page catching up) should not cost
// the page a driver command every 50 ms.
// The default limit is wide: a condition that holds is seen as soon as it
// does, and the limit only decides how long a broken one takes to fail, on a
// machine that may be busy with other work.
export const WAIT_MS = 60000;

export async function waitFor(
  check,
  { timeout = WAIT_MS, interval, what = "condition" } = {},
) {
  const deadline = Date.now() + timeout;
  let last;
  let pause = interval ?? 50;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      if (error.fatal) throw error;
      last = error;
    }
    if (Date.now() > deadline) {
      throw new Error(
        `timed out waiting for ${what}${last ? `: ${last.message}` : ""}`,
      );
    }
    await delay(pause);
    if (interval === undefined) pause = Math.min(250, pause * 1.5);
  }
}

// A port outside the kernel's ephemeral range (which starts at 32768 here),
// free when asked. Ports handed out for port 0, the local ends of
// connections among them, never come from this range. Other tests pick from
// it too, here and in other runs on the machine: a pick is claimed by a file
// under PORTS (made only if it does not exist) until the test file's process
// ends, so two picks never meet while a program is still getting to its
// port.
const PORTS = path.join(tmpdir(), "corvalen-e2e-ports");
const claimed = new Set();
process.on("exit", () => {
  for (const file of claimed) rmSync(file, { force: true });
  for (const child of running) child.kill("SIGKILL");
});

// Every display, program and driver this file started and that still runs.
// A file that ran past its time is ended by the runner with SIGTERM, before
// its tests' own cleanups: its processes then go with it instead of going
// on drawing and computing beside the files that run next.
const running = new Set();
function spawn(...args) {
  const child = spawnChild(...args);
  running.add(child);
  child.once("exit", () => running.delete(child));
  return child;
}
for (const [signal, code] of [
  ["SIGTERM", 143],
  ["SIGINT", 130],
])
  process.once(signal, () => process.exit(code));

async function claim(port) {
  const file = path.join(PORTS, String(port));
  for (;;) {
    try {
      await writeFile(file, String(process.pid), { flag: "wx" });
      claimed.add(file);
      return true;
    } catch (error) {
      if (error.code !== "EEXIST") throw error;
    }
    // A claim whose process is gone is left over from a killed run.
    const owner = Number(await readFile(file, "utf8").catch(() => ""));
    if (owner > 0 && owner !== process.pid && (await alive(owner)))
      return false;
    if (owner === process.pid) return false;
    await rm(file, { force: true });
  }
}

async function quietPort() {
  await mkdir(PORTS, { recursive: true });
  for (;;) {
    const port = 20000 + Math.floor(Math.random() * 12000);
    if (!(await claim(port))) continue;
    const free = await new Promise((resolve) => {
      const server = createServer();
      server.unref();
      server.once("error", () => resolve(false));
      server.listen(port, "127.0.0.1", () => server.close(() => resolve(true)));
    });
    if (free) return port;
  }
}

// Whether process `pid` itself listens on the local TCP port: a listening
// socket on the port in /proc/net/tcp that is one of the process's files.
async function listensOn(pid, port) {
  const hex = `:${port.toString(16).toUpperCase().padStart(4, "0")}`;
  const table = await readFile("/proc/net/tcp", "utf8").catch(() => "");
  const sockets = new Set();
  for (const line of table.split("\n").slice(1)) {
    // sl local_address rem_address st ... uid timeout inode; st 0A is LISTEN.
    const fields = line.trim().split(/\s+/);
    if (fields[1]?.endsWith(hex) && fields[3] === "0A")
      sockets.add(`socket:[${fields[9]}]`);
  }
  if (sockets.size === 0) return false;
  for (const fd of await readdir(`/proc/${pid}/fd`).catch(() => [])) {
    if (sockets.has(await readlink(`/proc/${pid}/fd/${fd}`).catch(() => "")))
      return true;
  }
  return false;
}

// The processes with a connection to or a listener on the local TCP port,
// as "pid (name) state" (state 0A listens, 01 is connected).
async function peersOf(port) {
  const hex = (n) => n.toString(16).toUpperCase().padStart(4, "0");
  const table = await readFile("/proc/net/tcp", "utf8");
  const rows = table
    .split("\n")
    .slice(1)
    .map((l) => l.trim().split(/\s+/))
    .filter((f) => f.length > 9);
  const ends = new Map(); // socket inode -> state, for both ends of each connection
  for (const f of rows) {
    const [local, remote, st, inode] = [f[1], f[2], f[3], f[9]];
    if (local.endsWith(`:${hex(port)}`)) {
      ends.set(inode, st);
      const other = rows.find((g) => g[1] === remote && g[2] === local);
      if (other)
        ends.set(other[9], `${st} from ${parseInt(remote.split(":")[1], 16)}`);
    }
  }
  const found = [];
  for (const pid of await readdir("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    for (const fd of await readdir(`/proc/${pid}/fd`).catch(() => [])) {
      const inode = /^socket:\[(\d+)\]$/.exec(
        await readlink(`/proc/${pid}/fd/${fd}`).catch(() => ""),
      )?.[1];
      if (inode && ends.has(inode)) {
        const name = (
          await readFile(`/proc/${pid}/comm`, "utf8").catch(() => "?")
        ).trim();
        found.push(`${pid} (${name}) ${ends.get(inode)}`);
      }
    }
  }
  return found.join(", ") || "nobody";
}

// The programs a test ran, so that a failed test reports what they printed:
// on a CI machine that is often the only clue to why a wait timed out.
const ranThisTest = new Set();
const TAIL_LINES = 40;

function tail(text) {
  const lines = text.trimEnd().split("\n");
  const shown = lines.slice(-TAIL_LINES).join("\n");
  return lines.length > TAIL_LINES
    ? `[${lines.length - TAIL_LINES} lines before]\n${shown}`
    : shown;
}

afterEach((t) => {
  if (!t.passed) {
    for (const run of ranThisTest) {
      const output = tail(run.output());
      console.error(
        `--- ${run.name} (${run.state()}), last output ---\n${output || "(nothing)"}\n---`,
      );
    }
  }
  for (const run of ranThisTest)
    if (run.state() !== "running") ranThisTest.delete(run);
});

function remember(name, child, log) {
  ranThisTest.add({
    name: `${name} pid ${child.pid}`,
    state: () =>
      child.exitCode === null && child.signalCode === null
        ? "running"
        : `ended with ${child.exitCode ?? child.signalCode}`,
    output: () => log.text,
  });
}

// The stream's text; `both`, when given, also gets it, in the order the
// program wrote its two streams.
function collect(stream, both) {
  const out = { text: "" };
  stream?.setEncoding("utf8");
  stream?.on("data", (chunk) => {
    out.text += chunk;
    if (both) both.text += chunk;
  });
  return out;
}

function exitOf(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve({ code: child.exitCode, signal: child.signalCode });
    } else {
      child.once("exit", (code, signal) => resolve({ code, signal }));
    }
  });
}

async function stop(child, { grace = 3000 } = {}) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = exitOf(child);
  child.kill("SIGTERM");
  const result = await Promise.race([exited, delay(grace).then(() => null)]);
  if (!result) {
    child.kill("SIGKILL");
    await exited;
  }
}

// The processes below `pid`: the program under the driver, and WebKit's web
// and network processes under the program.
export async function descendants(pid) {
  const parents = new Map();
  for (const name of await readdir("/proc").catch(() => [])) {
    if (!/^\d+$/.test(name)) continue;
    const stat = await readFile(`/proc/${name}/stat`, "utf8").catch(() => null);
    // "pid (comm) state ppid ...": the name may hold spaces and brackets.
    const fields = stat?.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (fields) parents.set(Number(name), Number(fields[1]));
  }
  const found = [];
  const queue = [pid];
  while (queue.length > 0) {
    const parent = queue.shift();
    for (const [child, ppid] of parents) {
      if (ppid === parent && !found.includes(child)) {
        found.push(child);
        queue.push(child);
      }
    }
  }
  return found;
}

async function alive(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => null);
  return stat !== null && stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
}

// Waits until every one of `pids` has ended; those still there after
// `grace` are killed. WebKit's network process writes the pages' storage
// (session tokens among it) to the state folder as it ends, so a program
// started again on the same folder must not start before it is gone.
async function ended(pids, { grace = 10000 } = {}) {
  const deadline = Date.now() + grace;
  for (;;) {
    const left = [];
    for (const pid of pids) if (await alive(pid)) left.push(pid);
    if (left.length === 0) return;
    if (Date.now() > deadline) {
      for (const pid of left) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          /* already gone */
        }
      }
      pids = left;
      if (Date.now() > deadline + grace) return;
    }
    await delay(50);
  }
}

// A private X display; `-displayfd` lets the server pick a free number.
export async function startDisplay({
  windowManager = false,
  screen = "1280x1024x24",
} = {}) {
  const xvfb = spawn(
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
    { stdio: ["ignore", "ignore", "pipe", "pipe"] },
  );
  const log = collect(xvfb.stderr);
  const number = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].setEncoding("utf8");
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    xvfb.once("exit", () => reject(new Error(`Xvfb ended: ${log.text}`)));
  });
  const display = {
    name: `:${number}`,
    env: { DISPLAY: `:${number}` },
    processes: [xvfb],
    async x(command, args) {
      const { stdout } = await run(command, args, {
        env: { ...process.env, ...this.env },
      });
      return stdout;
    },
    async stop() {
      for (const p of [...this.processes].reverse()) await stop(p);
    },
  };
  if (windowManager) {
    const openbox = spawn("openbox", ["--sm-disable"], {
      env: { ...process.env, ...display.env },
      stdio: "ignore",
    });
    display.processes.push(openbox);
    await waitFor(
      async () =>
        (
          await display.x("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])
        ).includes("window id"),
      { what: "openbox" },
    );
  }
  return display;
}

// A user's desktop as the benchmarks measure it: its animations on, where the
// tests' desktop asks for reduced motion.
export const USERS_DESKTOP = { XDG_CONFIG_DIRS: null };

// The program's environment; a variable given as null in `extra` is left
// out, such as the painting choice below for a run as users get it.
function programEnv(display, stateDir, extra) {
  const env = {
    ...process.env,
    ...display.env,
    CORVALEN_DESKTOP_STATE_DIR: stateDir,
    GDK_BACKEND: "x11",
    NO_AT_BRIDGE: "1",
    // No session bus unless a test brings its own: otherwise GIO launches one
    // tied to the display number, and a later display with the same number
    // finds the earlier, dead bus and its file chooser stalls on it.
    DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/corvalen-e2e-bus",
    // Xvfb has no GPU, so WebKit's GPU painting threads would draw through
    // Mesa's software GL, which now and then crashes in them and takes the
    // page with it. The processor paints the tiles instead; the pages look
    // the same and are still composited, as under automation they must be.
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1",
    // The desktop asks for reduced motion (lib/gtk holds why).
    XDG_CONFIG_DIRS: [
      GTK_SETTINGS,
      process.env.XDG_CONFIG_DIRS || "/etc/xdg",
    ].join(":"),
    ...extra,
  };
  for (const [name, value] of Object.entries(env))
    if (value === null) delete env[name];
  return env;
}

// Window lookup and inspection on a display, by exact title.
export function windowTools(display) {
  return {
    async find(title) {
      const out = await display
        .x("xdotool", ["search", "--name", `^${title}$`])
        .catch(() => "");
      return out.split("\n").filter(Boolean);
    },
    async info(id) {
      return display.x("xwininfo", ["-id", id]);
    },
    async property(id, ...names) {
      return display.x("xprop", ["-id", id, ...names]);
    },
    // The window right below the root that holds `id`: under a window
    // manager, the frame it put around the program's window.
    async topLevel(id) {
      for (let w = Number(id); ;) {
        const info = await display.x("xwininfo", [
          "-children",
          "-id",
          String(w),
        ]);
        const root = Number(/Root window id: (0x[0-9a-f]+)/.exec(info)[1]);
        const parent = Number(/Parent window id: (0x[0-9a-f]+)/.exec(info)[1]);
        if (parent === root || parent === 0) return w;
        w = parent;
      }
    },
    // Moves the pointer to x,y and answers the top-level window a press there
    // goes to, as the X server sees it: a window's input shape (click-through)
    // counts once the window manager has copied it to its frame, which it
    // does in its own time.
    async under(x, y) {
      const out = await display.x("xdotool", [
        "mousemove",
        String(x),
        String(y),
        "getmouselocation",
        "--shell",
      ]);
      return Number(/WINDOW=(\d+)/.exec(out)?.[1] ?? 0);
    },
    // WM_DELETE_WINDOW, as a window manager sends it on Alt+F4.
    async requestClose(id) {
      await display.x(path.join(toolsDir, "x11-close-request"), [id]);
    },
  };
}

// The program alone, without WebDriver: for exit codes and standard streams.
export async function launchProgram({
  env = {},
  args = [],
  display,
  stateDir,
} = {}) {
  const ownDisplay = display === undefined ? await startDisplay() : null;
  const usedDisplay = display ?? ownDisplay;
  const dir = stateDir ?? (await mkdtemp(path.join(tmpdir(), "corvalen-e2e-")));
  const child = spawn(programPath, args, {
    env: programEnv(usedDisplay ?? { env: {} }, dir, env),
    stdio: ["ignore", "pipe", "pipe"],
  });
  const output = { text: "" };
  const stdout = collect(child.stdout, output);
  const stderr = collect(child.stderr, output);
  remember("the program", child, output);
  return {
    child,
    stateDir: dir,
    display: usedDisplay,
    windows: usedDisplay ? windowTools(usedDisplay) : null,
    get stdout() {
      return stdout.text;
    },
    get stderr() {
      return stderr.text;
    },
    exited: exitOf(child),
    async close() {
      const tree = await descendants(child.pid);
      await stop(child);
      if (ownDisplay) await ownDisplay.stop();
      await ended(tree);
      if (!stateDir)
        await rm(dir, { recursive: true, force: true, maxRetries: 5 });
    },
  };
}

const INVOKE = `
  const [command, args, hasArgs, done] = arguments;
  const ipc = window.__CORVALEN_IPC__;
  if (!ipc) return done({ ok: false, missing: true });
  (hasArgs ? ipc.invoke(command, args) : ipc.invoke(command)).then(
    (value) => done({ ok: true, value: value === undefined ? null : value }),
    (reason) => done({ ok: false, reason }),
  );`;

// The program under WebKitWebDriver, with a session on its main window. A
// given `stateDir` is used and kept, so that a second run can start on it.
export async function startProgram({
  windowManager = false,
  env = {},
  stateDir: keptDir,
  screen,
} = {}) {
  const display = await startDisplay({ windowManager, screen });
  const stateDir =
    keptDir ?? (await mkdtemp(path.join(tmpdir(), "corvalen-e2e-")));
  // The program is started here, its automation served on a port this
  // harness picked, and the driver is pointed at it. Left to itself the
  // driver picks that port in the shared ephemeral range, where another
  // program's connection can take it before the program listens on it.
  let program, output, stdout, stderr, inspectorPort;
  let driverProcess, driverLog, port;
  const programStarts = async () => {
    inspectorPort = await quietPort();
    program = spawn(programPath, ["--automation"], {
      env: {
        ...programEnv(display, stateDir, env),
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
      },
      stdio: ["ignore", "pipe", "pipe"],
    });
    output = { text: "" };
    stdout = collect(program.stdout, output);
    stderr = collect(program.stderr, output);
    remember("the program", program, output);
  };
  const driverStarts = async () => {
    port = await quietPort();
    driverProcess = spawn(
      "WebKitWebDriver",
      [
        `--port=${port}`,
        "--host=127.0.0.1",
        `--target=127.0.0.1:${inspectorPort}`,
      ],
      {
        env: programEnv(display, stateDir, env),
        stdio: ["ignore", "ignore", "pipe"],
      },
    );
    driverLog = collect(driverProcess.stderr);
    remember("WebKitWebDriver", driverProcess, driverLog);
  };
  await programStarts();
  const handles = new Map();
  // WebKitWebDriver on a port of its own, ready for a session.
  const driverUp = async () => {
    for (let attempt = 1; ; attempt++) {
      await driverStarts();
      const up = await waitFor(
        async () => {
          if (await listensOn(driverProcess.pid, port)) return "up";
          return driverProcess.exitCode !== null ||
            driverProcess.signalCode !== null
            ? "ended"
            : false;
        },
        { what: "WebKitWebDriver's port" },
      );
      if (up === "up") break;
      if (attempt === 3)
        throw new Error(
          `WebKitWebDriver could not listen on a port three times`,
        );
      recordRetry(PORT_RACE, `WebKitWebDriver could not listen on ${port}`);
    }
    const baseUrl = `http://127.0.0.1:${port}`;
    await waitFor(
      () => WebDriver.request(baseUrl, "GET", "/status").then((s) => s.ready),
      {
        what: "WebKitWebDriver",
      },
    );
    return baseUrl;
  };
  const capabilities = {
    "webkitgtk:browserOptions": {
      binary: programPath,
      args: ["--automation"],
    },
  };
  let driver;

  const app = {
    display,
    stateDir,
    windows: windowTools(display),
    get driver() {
      return driver;
    },
    get stdout() {
      return stdout.text;
    },
    get stderr() {
      return stderr.text;
    },
    get pid() {
      return program?.pid;
    },

    // The page's answer as { ok, value } or { ok: false, reason }.
    async invokeResult(command, args) {
      const result = await driver.executeAsync(INVOKE, [
        command,
        args ?? null,
        args !== undefined,
      ]);
      if (result.missing) throw new Error("the page has no __CORVALEN_IPC__");
      return result;
    },
    async invoke(command, args) {
      const result = await app.invokeResult(command, args);
      if (!result.ok) throw new InvokeError(command, result.reason);
      return result.value;
    },

    // Switches the session to the page of "main" or "overlay".
    async switchToWindow(label) {
      // The overlay's page loads once the main page's start is done: until
      // then its window shows no page of ours.
      await waitFor(
        async () => {
          if (handles.has(label)) return true;
          for (const handle of await driver.windowHandles()) {
            await driver.switchToWindow(handle);
            const url = await driver.url();
            if (url.includes("surface=overlay")) handles.set("overlay", handle);
            else if (url.includes("index.html")) handles.set("main", handle);
          }
          return handles.has(label);
        },
        { what: `the ${label} window's page` },
      );
      const handle = handles.get(label);
      await driver.switchToWindow(handle);
      await app.waitForPage();
    },

    async waitForPage() {
      await waitFor(() => driver.execute(PAGE_READY), {
        what: "the page and its bridge",
        timeout: 60000,
      });
    },
    // The same, just after the session was made: a session the driver has
    // lost ends the wait at once, saying whether the program still runs.
    async waitForFirstPage() {
      await waitFor(
        async () => {
          try {
            return await driver.execute(PAGE_READY);
          } catch (error) {
            if (error.error === "invalid session id") {
              error.fatal = true;
              error.message += `; the program ${program.exitCode !== null || program.signalCode !== null ? `ended (${program.exitCode ?? program.signalCode})` : "runs on"}`;
            }
            throw error;
          }
        },
        { what: "the page and its bridge", timeout: 60000 },
      );
    },

    // Records events of `name` in the current page; `events(name)` reads them.
    // Returns once the host knows the page listens: the page's calls are
    // handled in order, so a reply to a later call proves it.
    async listen(name) {
      await driver.execute(
        `const name = arguments[0];
         window.__e2eEvents = window.__e2eEvents || {};
         window.__e2eEvents[name] = window.__e2eEvents[name] || [];
         window.__CORVALEN_IPC__.listen(name, (p) => window.__e2eEvents[name].push(p));`,
        [name],
      );
      await app.invoke("protocol_info", {});
    },
    async events(name) {
      return driver.execute(
        "return (window.__e2eEvents || {})[arguments[0]] || []",
        [name],
      );
    },

    async close() {
      // Taken first: once the program ends, its children are no longer below it.
      const tree = [program.pid, ...(await descendants(program.pid))];
      if (driver) await driver.deleteSession().catch(() => {});
      await stop(driverProcess);
      await stop(program);
      await display.stop();
      await ended(tree);
      if (!keptDir)
        await rm(stateDir, { recursive: true, force: true, maxRetries: 5 });
    },
  };

  try {
    // Another test's pick of the same port, taken first, leaves this one's
    // process without it (the program then runs without its automation, the
    // driver ends): start it again on another port, and never talk to a port
    // some other process listens on.
    for (let attempt = 1; ; attempt++) {
      const up = await waitFor(
        async () => {
          if (await listensOn(program.pid, inspectorPort)) return "up";
          if (/Failed to start remote inspector server/.test(output.text))
            return "taken";
          if (program.exitCode !== null || program.signalCode !== null)
            throw new Error(
              `the program ended before its automation was up (${program.exitCode ?? program.signalCode})`,
            );
          return false;
        },
        // A program starting on a busy machine may take well past the usual
        // wait; one that ended says so at once.
        { what: "the program's automation port", timeout: 90000 },
      );
      if (up === "up") break;
      if (attempt === 3)
        throw new Error(
          `port ${inspectorPort} for the automation was taken three times`,
        );
      recordRetry(PORT_RACE, `the automation port ${inspectorPort} was taken`);
      const tree = [program.pid, ...(await descendants(program.pid))];
      await stop(program);
      await ended(tree);
      await programStarts();
    }
    driver = await WebDriver.newSession(await driverUp(), capabilities);
    // Scripts that wait for the page (a frame drawn, a font loaded) end as
    // soon as it is there; the limit only has to hold on a busy machine.
    await driver.setTimeouts({ script: 120000 });
    handles.set("main", await driver.windowHandle());
    driver.currentHandle = handles.get("main");
    await app.waitForFirstPage();
    return app;
  } catch (error) {
    const peers = await peersOf(inspectorPort).catch((e) => e.message);
    const state = (child) =>
      child
        ? `${child.pid} ${child.exitCode ?? child.signalCode ?? "running"}`
        : "not started";
    await app.close();
    error.message += `\n--- program ${state(program)}, driver ${state(driverProcess)}; on the automation port: ${peers}`;
    error.message += `\n--- program output ---\n${output.text}${driverLog?.text ?? ""}`;
    throw error;
  }
}

// One program for the tests of a `describe` block: started before the first,
// closed after the last. The returned object stands for it once started.
export function useProgram(options) {
  let app;
  before(async () => {
    app = await startProgram(options);
  });
  after(() => app?.close());
  return new Proxy(
    {},
    {
      get(_, key) {
        if (!app) throw new Error("the program starts in before()");
        return app[key];
      },
    },
  );
}
