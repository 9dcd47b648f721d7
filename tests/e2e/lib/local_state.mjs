// The local files of a running program's state directory, for tests that
// start from an empty one. The pages load the workspace, profile and settings
// as soon as they start, so a test waits for that load to end and then takes
// the files away again (the web view's own storage stays).
import { access, readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";

import { waitFor } from "./harness.mjs";

const LOCAL_FILES = [
  "workspace.json",
  "profile.json",
  "profile.lock",
  "settings.json",
  "settings.last-good.json",
  "workspaces",
  "media",
];

export function statePath(app, ...parts) {
  return path.join(app.stateDir, ...parts);
}

export async function exists(file) {
  return access(file).then(
    () => true,
    () => false,
  );
}

// Waits until the page's start-up calls are answered. Commands that touch the
// disk run one at a time on the command thread in the order they arrive, so
// once such a call of ours is answered (managed_pins only reads), those the
// page made before it are done.
const started = new WeakSet();

export async function pageStartDone(app) {
  await app.switchToWindow("main");
  if (!started.has(app)) {
    await waitFor(() => exists(statePath(app, "settings.json")), {
      what: "the pages' first load",
    });
    started.add(app);
  }
  await app.invoke("managed_pins", {});
  await app.invoke("managed_pins", {});
}

export async function emptyState(app) {
  await pageStartDone(app);
  for (const name of LOCAL_FILES)
    await rm(statePath(app, name), { recursive: true, force: true });
}

export async function readState(app, ...parts) {
  return readFile(statePath(app, ...parts));
}

export async function writeState(app, name, bytes) {
  await writeFile(statePath(app, name), bytes);
}
