// Hostile inputs against the real program: paths that are not plain files,
// arguments that do not parse, damaged state files, and pages that try to
// leave the main frame. Each is refused and nothing changes.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import {
  chmod,
  lstat,
  mkdir,
  mkdtemp,
  open,
  readdir,
  rm,
  writeFile,
} from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { startProgram, useProgram } from "./lib/harness.mjs";
import {
  emptyState,
  exists,
  pageStartDone,
  statePath,
} from "./lib/local_state.mjs";

const run = promisify(execFile);

// The answer of `call`, and how long it took; "still waiting" after 10 s.
async function timed(call) {
  const start = Date.now();
  const answer = await Promise.race([
    call(),
    delay(10000).then(() => "still waiting"),
  ]);
  return { answer, ms: Date.now() - start };
}

describe("a workspace id that leads out of the state directory", () => {
  const app = useProgram();
  let outside;
  before(async () => {
    outside = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-escape-"));
  });
  after(() => rm(outside, { recursive: true, force: true }));

  test("is a damaged workspace.json, and nothing is created outside", async () => {
    await emptyState(app);
    const file = statePath(app, "workspace.json");
    const ids = [
      path.relative(statePath(app, "workspaces"), path.join(outside, "up")),
      path.join(outside, "abs"),
    ];
    for (const id of ids) {
      await writeFile(
        file,
        JSON.stringify({
          id,
          name: "W",
          icon: "i",
          createdAt: "2026-01-01T00:00:00Z",
        }),
      );
      const sentence =
        `The local workspace could not be loaded: ${file} is damaged (id: must be one folder name) and was ` +
        "left unchanged; repair or restore it, or remove it to start a new workspace.";
      for (const [command, args] of [
        ["get_workspace", {}],
        ["create_channel", { name: "general" }],
        ["send_message", { channelId: "chn_1", body: "hi", attachments: [] }],
        ["attach_file", { sourcePath: file }],
      ]) {
        assert.deepEqual(
          await app.invokeResult(command, args),
          { ok: false, reason: sentence },
          `${command} ${id}`,
        );
      }
    }
    assert.deepEqual(await readdir(outside), []);
    assert.equal(await exists(statePath(app, "workspaces")), false);
  });
});

// Every folder and file the program makes under the state directory, found by
// walking it; the web view's folder is WebKit's own and only itself is checked.
async function modesUnder(dir, out = []) {
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    const mode = (await lstat(full)).mode & 0o777;
    out.push([full, entry.isDirectory() ? "folder" : "file", mode]);
    if (entry.isDirectory() && entry.name !== "webview")
      await modesUnder(full, out);
  }
  return out;
}

const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR4nGNgAAIAAAUAAXpeqz8AAAAASUVORK5CYII=",
  "base64",
);

test("temporaries of interrupted writes are removed at start when their process is gone", async () => {
  const stateDir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-"));
  // A process that has ended: its id is free.
  const child = spawn("true");
  await new Promise((resolve) => child.once("exit", resolve));
  const gone = [
    `.settings.json.tmp-${child.pid}-0`,
    `media/.picture.png.tmp-${child.pid}-3`,
  ];
  const kept = `.profile.json.tmp-${process.pid}-0`; // this test runner still runs
  await mkdir(path.join(stateDir, "media"));
  for (const name of [...gone, kept])
    await writeFile(path.join(stateDir, name), "{");
  const app = await startProgram({ stateDir });
  try {
    await pageStartDone(app);
    for (const name of gone)
      assert.equal(await exists(path.join(stateDir, name)), false, name);
    assert.equal(await exists(path.join(stateDir, kept)), true);
  } finally {
    await app.close();
    await rm(stateDir, { recursive: true, force: true });
  }
});

test("a state folder that older builds left open is closed to other users at start", async () => {
  const stateDir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-"));
  await mkdir(path.join(stateDir, "media"));
  await writeFile(path.join(stateDir, "media", "old.png"), PNG);
  await writeFile(path.join(stateDir, "settings.json"), "{}");
  for (const [name, mode] of [
    ["", 0o755],
    ["media", 0o755],
    ["media/old.png", 0o644],
    ["settings.json", 0o644],
  ])
    await chmod(path.join(stateDir, name), mode);
  const app = await startProgram({ stateDir });
  try {
    await pageStartDone(app);
    const open = (await modesUnder(stateDir)).filter(
      ([, kind, mode]) => mode !== (kind === "folder" ? 0o700 : 0o600),
    );
    assert.deepEqual(open, []);
    assert.equal((await lstat(stateDir)).mode & 0o777, 0o700);
  } finally {
    await app.close();
    await rm(stateDir, { recursive: true, force: true });
  }
});

// One program for the tests below: each compares what the program answers
// before and after its own steps, or checks every file whatever made it, so
// none needs a fresh start. The damaged workspace and the checks of what a
// start does have programs of their own.
describe("hostile inputs to one running program", () => {
  const app = useProgram();

  describe("picture paths that are not plain files", () => {
    let outside;
    before(async () => {
      outside = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-pipe-"));
      await run("mkfifo", [path.join(outside, "pipe.png")]);
    });
    after(async () => {
      // A program that waits on the pipe is let go, so that it can be closed.
      const writer = await open(path.join(outside, "pipe.png"), "r+").catch(
        () => null,
      );
      await writer?.close();
      await rm(outside, { recursive: true, force: true });
    });

    test("a pipe is refused at once and the program keeps answering", async () => {
      await pageStartDone(app);
      const pipe = path.join(outside, "pipe.png");
      const baseline = await timed(() => app.invoke("protocol_info", {}));
      const calls = [
        [
          "profile_image_preview",
          { slot: "avatar", sourcePath: pipe },
          "media storage i/o: not a regular file",
        ],
        [
          "update_profile",
          { avatar: { action: "set", path: pipe } },
          "avatar: media storage i/o: not a regular file",
        ],
      ];
      const before = await app.invoke("get_profile");
      for (const [command, args, reason] of calls) {
        const { answer, ms } = await timed(() =>
          app.invokeResult(command, args),
        );
        assert.deepEqual(answer, { ok: false, reason }, command);
        assert.ok(
          ms < baseline.ms + 1000,
          `${command} answered after ${ms} ms`,
        );
        const next = await timed(() => app.invoke("protocol_info", {}));
        assert.notEqual(next.answer, "still waiting");
        assert.ok(
          next.ms < baseline.ms + 1000,
          `protocol_info answered after ${next.ms} ms`,
        );
      }
      assert.deepEqual(await app.invoke("get_profile"), before);
    });
  });

  describe("files under the state directory", () => {
    test("are the user's alone: folders 0700, files 0600", async () => {
      await pageStartDone(app);
      const picked = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-picked-"));
      try {
        const picture = path.join(picked, "face.png");
        await writeFile(picture, PNG);
        const channel = await app.invoke("create_channel", { name: "general" });
        const attachment = await app.invoke("attach_file", {
          sourcePath: picture,
        });
        await app.invoke("send_message", {
          channelId: channel.id,
          body: "hi",
          attachments: [attachment],
        });
        await app.invoke("update_profile", {
          avatar: { action: "set", path: picture },
        });
        await app.invoke("update_settings", {
          settings: await app.invoke("get_settings"),
        });
      } finally {
        await rm(picked, { recursive: true, force: true });
      }
      const found = await modesUnder(app.stateDir);
      const names = found.map(([full]) => path.relative(app.stateDir, full));
      for (const expected of [
        "messaging.db",
        "messaging.db.bak",
        "attachments",
        "media",
        "settings.json",
      ]) {
        assert.ok(
          names.some((name) => path.basename(name) === expected),
          `${expected} among ${names}`,
        );
      }
      const open = found.filter(
        ([, kind, mode]) => mode !== (kind === "folder" ? 0o700 : 0o600),
      );
      assert.deepEqual(
        open.map(
          ([full, kind, mode]) =>
            `${path.relative(app.stateDir, full)} (${kind}) ${mode.toString(8)}`,
        ),
        [],
      );
    });
  });

  describe("arguments the host cannot read", () => {
    test("an unpaired surrogate is refused and changes nothing", async () => {
      await pageStartDone(app);
      await app.invoke("set_custom_status", {
        status: { emoji: "🚀", text: "on a run" },
      });
      const profile = await app.invoke("get_profile");
      const workspace = await app.invoke("get_workspace");
      const calls = [
        [
          "update_profile",
          { displayName: "Vex", bio: "half \ud800" },
          "displayName",
          "unexpected end of hex escape",
        ],
        [
          "set_custom_status",
          { status: { emoji: "🙂", text: "\udc00" } },
          "status",
          "lone leading surrogate in hex escape",
        ],
        [
          "update_workspace",
          { name: "\ud83d" },
          "name",
          "unexpected end of hex escape",
        ],
      ];
      for (const [command, args, key, detail] of calls) {
        assert.deepEqual(
          await app.invokeResult(command, args),
          {
            ok: false,
            reason: `invalid args \`${key}\` for command \`${command}\`: ${detail}`,
          },
          command,
        );
      }
      assert.deepEqual(await app.invoke("get_profile"), profile);
      assert.deepEqual(await app.invoke("get_workspace"), workspace);
    });
  });

  describe("the main-frame rule", () => {
    test("a sandboxed srcdoc frame with the captured token never reaches the host", async () => {
      await pageStartDone(app);
      const before = await app.invoke("get_workspace");
      // Same-origin script takes the token from the bridge's own message, shows
      // that a message carrying it is answered from the main frame, then posts
      // the same from a sandboxed srcdoc frame.
      const outcome = await app.driver.executeAsync(
        `const done = arguments[arguments.length - 1];
         const channel = window.webkit.messageHandlers.corvalen;
         const post = channel.postMessage;
         let token = null;
         channel.postMessage = function (message) {
           token = message.token;
           return post.call(this, message);
         };
         window.__CORVALEN_IPC__.invoke("protocol_info", {}).then(async () => {
           channel.postMessage = post;
           const direct = await channel
             .postMessage({ token, cmd: "get_workspace", args: "{}" })
             .catch((refusal) => refusal.message);
           window.addEventListener("message", (event) => done({ direct, frame: String(event.data) }));
           const frame = document.createElement("iframe");
           frame.sandbox = "allow-scripts";
           frame.srcdoc =
             "<script>window.webkit.messageHandlers.corvalen.postMessage(" +
             JSON.stringify({ token, cmd: "update_workspace", args: JSON.stringify({ name: "Taken" }) }) +
             ").then((r) => parent.postMessage('answered ' + r, '*'), (e) => parent.postMessage('refused ' + e, '*'));" +
             "</" + "script>";
           document.body.append(frame);
           setTimeout(() => done({ direct, frame: "no answer" }), 5000);
         });`,
      );
      assert.ok(
        outcome.direct.startsWith("\u001e1{"),
        `the token works from the main frame: ${outcome.direct}`,
      );
      assert.equal(outcome.frame, "no answer");
      assert.deepEqual(await app.invoke("get_workspace"), before);
    });

    test("the page cannot navigate to about:blank", async () => {
      await pageStartDone(app);
      const url = await app.driver.url();
      await app.driver.execute("window.location.href = 'about:blank'");
      // An allowed navigation there takes milliseconds; watch for it a while.
      for (const end = Date.now() + 3000; Date.now() < end; await delay(100)) {
        assert.equal(await app.driver.url(), url);
      }
      assert.ok(
        await app.invoke("protocol_info", {}),
        "the page still has its bridge",
      );
    });
  });
});
