// Start-up, the two windows and how the program ends.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as delay } from "node:timers/promises";

import {
  launchProgram,
  programPath,
  startDisplay,
  startProgram,
  toolsDir,
  waitFor,
  windowTools,
} from "./lib/harness.mjs";
import { click, element, setValue } from "./lib/page.mjs";
import { WebDriver } from "./lib/webdriver.mjs";

const STARTUP_LINE = "Corvalen desktop \u2014 protocol v0.1.0\n";

test("prints the start-up line and opens main shown and overlay hidden", async (t) => {
  const app = await launchProgram();
  t.after(() => app.close());
  const [main] = await waitFor(
    () => app.windows.find("Corvalen").then((w) => w.length && w),
    {
      what: "the main window",
    },
  );
  const [overlay] = await waitFor(
    () => app.windows.find("Corvalen Overlay").then((w) => w.length && w),
    { what: "the overlay window" },
  );
  assert.ok(app.stdout.startsWith(STARTUP_LINE), JSON.stringify(app.stdout));

  const mainInfo = await app.windows.info(main);
  assert.match(mainInfo, /Map State: IsViewable/);
  assert.match(
    await app.windows.property(main, "WM_NORMAL_HINTS"),
    /minimum size: 800 by 560/,
  );

  const overlayInfo = await app.windows.info(overlay);
  assert.match(overlayInfo, /Map State: IsUnMapped/);
  assert.match(overlayInfo, /Depth: 32/, "the overlay has an RGBA visual");
  assert.match(overlayInfo, /Width: 420\s+Height: 260/);
});

test("closing main ends the program with 0 while the overlay exists", async (t) => {
  const app = await launchProgram();
  t.after(() => app.close());
  const [main] = await waitFor(
    () => app.windows.find("Corvalen").then((w) => w.length && w),
    {
      what: "the main window",
    },
  );
  // Both windows are created at start, but not in the same instant: wait for the
  // overlay too, so that the close below happens while it exists.
  const overlays = await waitFor(
    () => app.windows.find("Corvalen Overlay").then((w) => w.length && w),
    { what: "the overlay window" },
  );
  assert.equal(overlays.length, 1);
  await app.windows.requestClose(main);
  assert.deepEqual(await app.exited, { code: 0, signal: null });
});

test("no display is a fatal start-up error with code 101", async (t) => {
  const app = await launchProgram({ display: null, env: { DISPLAY: "" } });
  t.after(() => app.close());
  assert.deepEqual(await app.exited, { code: 101, signal: null });
  assert.equal(app.stdout, STARTUP_LINE);
  assert.match(app.stderr, /^error while running Corvalen desktop: .+\n$/);
});

test("the web storage lives under the state directory", async (t) => {
  const display = await startDisplay();
  t.after(() => display.stop());
  const app = await launchProgram({ display });
  t.after(() => app.close());
  const { access } = await import("node:fs/promises");
  await waitFor(() => access(`${app.stateDir}/webview/data`).then(() => true), {
    what: "webview/data in the state directory",
  });
});

test("without --automation the program refuses a WebDriver session", async (t) => {
  const display = await startDisplay();
  const stateDir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-"));
  const port = await new Promise((resolve) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port: free } = server.address();
      server.close(() => resolve(free));
    });
  });
  const driver = spawn(
    "WebKitWebDriver",
    [`--port=${port}`, "--host=127.0.0.1"],
    {
      env: {
        ...process.env,
        ...display.env,
        GDK_BACKEND: "x11",
        CORVALEN_DESKTOP_STATE_DIR: stateDir,
      },
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  let output = "";
  driver.stdout.setEncoding("utf8");
  driver.stdout.on("data", (chunk) => (output += chunk));
  t.after(async () => {
    driver.kill("SIGKILL");
    await display.stop(); // the program goes with its display
    await rm(stateDir, { recursive: true, force: true });
  });
  const baseUrl = `http://127.0.0.1:${port}`;
  await waitFor(
    () => WebDriver.request(baseUrl, "GET", "/status").then((s) => s.ready),
    {
      what: "WebKitWebDriver",
    },
  );

  // The refusal is silence: the program never starts the automation session,
  // so the driver's request neither succeeds nor fails. A failure (the driver
  // or the program ending, a launch error) is not a refusal and fails here.
  const session = WebDriver.newSession(baseUrl, {
    "webkitgtk:browserOptions": { binary: programPath, args: [] },
  }).then(
    () => "created",
    (error) => `failed: ${error.message}`,
  );
  await waitFor(() => output.includes(STARTUP_LINE), {
    what: "the program's start-up line",
  });
  // The program is up with its main window; with --automation the session
  // would be handed that window by now or within moments.
  const windows = windowTools(display);
  await waitFor(() => windows.find("Corvalen").then((w) => w.length === 1), {
    what: "the main window",
  });
  const outcome = await Promise.race([
    session,
    delay(10000).then(() => "still pending"),
  ]);
  assert.equal(outcome, "still pending");
  assert.equal(driver.exitCode, null, "the driver is still running");
  assert.equal(
    (await windows.find("Corvalen")).length,
    1,
    "the program is still running",
  );
});

// The processes below `pid` named `name`, with their environment.
async function processesNamed(pid, name) {
  const found = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => "");
    const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
    const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (comm !== name || parent !== pid) continue;
    const environ = await readFile(`/proc/${entry}/environ`, "utf8").catch(
      () => "",
    );
    found.push({ pid: Number(entry), env: environ.split("\0") });
  }
  return found;
}

test("as users run it, with software GL: the processor paints, the overlay shows and draws, main closes with 0", async (t) => {
  const stateDir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-"));
  t.after(() => rm(stateDir, { recursive: true, force: true }));
  // The overlay on, with its hotkey, set once through the settings.
  const setup = await startProgram({ stateDir });
  try {
    await click(setup, '[data-testid="nav-settings"]');
    await click(setup, '[data-testid="settings-category-overlay"]');
    await click(setup, '[data-testid="overlay-enable"]');
    await setValue(setup, '[data-testid="overlay-hotkey"]', "Alt+`");
    await setup.driver.execute("document.activeElement.blur()");
    await element(setup, '[data-testid="overlay-panel"]', {
      text: "Press Alt+` to take the cursor",
    });
  } finally {
    await setup.close();
  }

  // Without --automation and without the harness's painting choice; Xvfb
  // has no GPU, so GL is Mesa's software rasteriser.
  const app = await launchProgram({
    stateDir,
    env: { WEBKIT_SKIA_ENABLE_CPU_RENDERING: null },
  });
  t.after(() => app.close());
  const [main] = await waitFor(
    () => app.windows.find("Corvalen").then((w) => w.length && w),
    {
      what: "the main window",
    },
  );
  const [overlay] = await waitFor(
    () => app.windows.find("Corvalen Overlay").then((w) => w.length && w),
    {
      what: "the overlay window",
    },
  );
  await waitFor(
    async () => /Map State: IsViewable/.test(await app.windows.info(overlay)),
    {
      what: "the overlay shown by the page at start",
    },
  );
  const web = await processesNamed(app.child.pid, "WebKitWebProces");
  assert.ok(web.length >= 1, "the program runs its web process");
  for (const p of web)
    assert.ok(
      p.env.includes("WEBKIT_SKIA_ENABLE_CPU_RENDERING=1"),
      `web process ${p.pid} paints with the processor`,
    );

  // The overlay's page draws into it (with the processor, as main does).
  const ink = async () =>
    Number(
      await app.display.x(path.join(toolsDir, "x11-window-ink"), [overlay]),
    );
  await waitFor(async () => (await ink()) > 1000, {
    what: "the overlay drawn",
  });

  await app.windows.requestClose(main);
  assert.deepEqual(await app.exited, { code: 0, signal: null });
});
