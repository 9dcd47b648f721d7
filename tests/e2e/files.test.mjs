// File addresses and the opener: pages reach attachments, pictures and
// captures below the state directory, and nothing else there.
import assert from "node:assert/strict";
import {
  chmod,
  mkdir,
  mkdtemp,
  readFile,
  realpath,
  rm,
  symlink,
  writeFile,
} from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { startProgram, waitFor } from "./lib/harness.mjs";

const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  "base64",
);

// A desktop whose default program for text files and web addresses writes
// what it was given to a file, so the tests see what the opener started.
async function fakeDesktop() {
  const root = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-desktop-"));
  const marker = path.join(root, "opened.txt");
  const script = path.join(root, "record-open");
  await writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${marker}'\n`);
  await chmod(script, 0o755);
  await mkdir(path.join(root, "data/applications"), { recursive: true });
  await writeFile(
    path.join(root, "data/applications/corvalen-e2e-open.desktop"),
    `[Desktop Entry]\nType=Application\nName=Record\nExec=${script} %u\nMimeType=text/plain;x-scheme-handler/https;\n`,
  );
  await mkdir(path.join(root, "config"), { recursive: true });
  await writeFile(
    path.join(root, "config/mimeapps.list"),
    "[Default Applications]\ntext/plain=corvalen-e2e-open.desktop\nx-scheme-handler/https=corvalen-e2e-open.desktop\n",
  );
  return {
    env: {
      XDG_DATA_HOME: path.join(root, "data"),
      XDG_CONFIG_HOME: path.join(root, "config"),
    },
    opened: () =>
      readFile(marker, "utf8").then(
        (t) => t.split("\n").filter(Boolean),
        () => [],
      ),
    remove: () => rm(root, { recursive: true, force: true }),
  };
}

describe("file addresses and the opener", () => {
  let app;
  let desktop;
  let files;

  before(async () => {
    desktop = await fakeDesktop();
    app = await startProgram({ env: desktop.env });
    const state = app.stateDir;
    const attachments = path.join(state, "workspaces/wks_e2e/attachments");
    await mkdir(attachments, { recursive: true });
    await mkdir(path.join(state, "media"), { recursive: true });
    await mkdir(path.join(state, "captures"), { recursive: true });
    files = {
      picture: path.join(attachments, "picture.png"),
      note: path.join(attachments, "note.txt"),
      inner: path.join(attachments, "same-picture.png"),
      escape: path.join(attachments, "escape.txt"),
      media: path.join(state, "media", "avatar.png"),
      capture: path.join(state, "captures", "main.png"),
      registry: path.join(state, "bridge.json"),
      pins: path.join(state, "server-pins.json"),
      outside: path.join(state, "workspaces/wks_e2e/messaging.db"),
    };
    await writeFile(files.picture, PNG);
    await writeFile(files.note, "a note\n");
    await writeFile(files.media, PNG);
    await writeFile(files.capture, PNG);
    await writeFile(files.registry, '{"devices":[]}');
    await writeFile(files.pins, "[]");
    await writeFile(files.outside, "db");
    await symlink("picture.png", files.inner);
    await symlink("../../../bridge.json", files.escape);
  });
  after(async () => {
    await app?.close();
    await desktop?.remove();
  });

  // What a page gets for a path: the text, or "refused" when the load fails.
  const load = (file) =>
    app.driver.executeAsync(
      `const [file, done] = arguments;
       fetch(window.__CORVALEN_IPC__.convertFileSrc(file))
         .then((r) => r.text()).then(done, () => done("refused"));`,
      [file],
    );

  test("a page loads attachments, pictures and captures, also as images", async () => {
    await app.switchToWindow("main");
    assert.equal(await load(files.note), "a note\n");
    for (const picture of [
      files.picture,
      files.inner,
      files.media,
      files.capture,
    ]) {
      const width = await app.driver.executeAsync(
        `const [file, done] = arguments;
         const image = new Image();
         image.onload = () => done(image.naturalWidth);
         image.onerror = () => done("refused");
         image.src = window.__CORVALEN_IPC__.convertFileSrc(file);`,
        [picture],
      );
      assert.equal(width, 1, picture);
    }
    await app.switchToWindow("overlay");
    assert.equal(await load(files.note), "a note\n");
  });

  test("every other file of the state directory is refused", async () => {
    await app.switchToWindow("main");
    const refused = [
      files.registry,
      files.pins,
      files.outside,
      files.escape,
      path.join(
        app.stateDir,
        "workspaces/wks_e2e/attachments/../../../bridge.json",
      ),
      path.join(app.stateDir, "workspaces/wks_e2e/attachments"),
      path.join(app.stateDir, "workspaces/wks_e2e/attachments/missing.png"),
      "/etc/passwd",
      "attachments/note.txt",
    ];
    for (const file of refused) assert.equal(await load(file), "refused", file);
  });

  test("open_path starts the default program for files in scope only", async () => {
    await app.switchToWindow("main");
    assert.equal(
      await app.invoke("plugin:opener|open_path", { path: files.note }),
      null,
    );
    await waitFor(async () => (await desktop.opened()).length === 1, {
      what: "the program started",
    });
    // The program gets the file with every link resolved.
    const note = await realpath(files.note);
    assert.deepEqual(await desktop.opened(), [note]);

    const registry = await app.invokeResult("plugin:opener|open_path", {
      path: files.registry,
    });
    assert.equal(
      registry.reason,
      `${files.registry} was not opened: Corvalen opens only its own attachments, pictures and captures.`,
    );
    const escape = await app.invokeResult("plugin:opener|open_path", {
      path: files.escape,
    });
    assert.match(escape.reason, /was not opened: Corvalen opens only/);
    const missing = path.join(path.dirname(files.note), "gone.txt");
    assert.equal(
      (await app.invokeResult("plugin:opener|open_path", { path: missing }))
        .reason,
      `${missing} was not opened: there is no such file.`,
    );

    await app.switchToWindow("overlay");
    const fromOverlay = await app.invokeResult("plugin:opener|open_path", {
      path: files.note,
    });
    assert.equal(
      fromOverlay.reason,
      "Command plugin:opener|open_path not allowed by ACL",
    );
    assert.deepEqual(await desktop.opened(), [note]);
  });

  test("a link to a new window opens in the system's handler; other links stay put", async () => {
    await app.switchToWindow("main");
    const click = async (href, target) => {
      await app.driver.execute(
        `const a = document.createElement("a");
         a.id = "e2e-link"; a.href = arguments[0]; a.textContent = "link";
         if (arguments[1]) a.target = arguments[1];
         a.style = "position:fixed;left:10px;top:10px;z-index:99999;font-size:30px";
         document.getElementById("e2e-link")?.remove();
         document.body.append(a);`,
        [href, target],
      );
      await app.driver.click(await app.driver.findElement("#e2e-link"));
    };
    await click("https://example.org/blank", "_blank");
    await waitFor(async () => (await desktop.opened()).length === 2, {
      what: "the address handed on",
    });
    assert.equal((await desktop.opened())[1], "https://example.org/blank");
    await click("file:///etc/hostname", "_blank");
    await click("https://example.org/same-window");
    // A last handed-on address shows that the clicks before it changed nothing.
    await click("https://example.org/last", "_blank");
    await waitFor(async () => (await desktop.opened()).length === 3, {
      what: "the last address",
    });
    assert.equal((await desktop.opened())[2], "https://example.org/last");
    assert.equal(await app.driver.url(), "corvalen://localhost/index.html");
  });
});
