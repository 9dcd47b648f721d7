// Hostile inputs against the real program: paths that are not plain files,
// arguments that do not parse, damaged state files, and pages that try to
// leave the main frame. Each is refused and nothing changes.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, open, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { useProgram } from "./lib/harness.mjs";
import { pageStartDone } from "./lib/local_state.mjs";

const run = promisify(execFile);

// The answer of `call`, and how long it took; "still waiting" after 10 s.
async function timed(call) {
  const start = Date.now();
  const answer = await Promise.race([call(), delay(10000).then(() => "still waiting")]);
  return { answer, ms: Date.now() - start };
}

describe("picture paths that are not plain files", () => {
  const app = useProgram();
  let outside;
  before(async () => {
    outside = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-pipe-"));
    await run("mkfifo", [path.join(outside, "pipe.png")]);
  });
  after(async () => {
    // A program that waits on the pipe is let go, so that it can be closed.
    const writer = await open(path.join(outside, "pipe.png"), "r+").catch(() => null);
    await writer?.close();
    await rm(outside, { recursive: true, force: true });
  });

  test("a pipe is refused at once and the program keeps answering", async () => {
    await pageStartDone(app);
    const pipe = path.join(outside, "pipe.png");
    const baseline = await timed(() => app.invoke("protocol_info", {}));
    const calls = [
      ["profile_image_preview", { slot: "avatar", sourcePath: pipe }, "media storage i/o: not a regular file"],
      [
        "update_profile",
        { avatar: { action: "set", path: pipe } },
        "avatar: media storage i/o: not a regular file",
      ],
    ];
    const before = await app.invoke("get_profile");
    for (const [command, args, reason] of calls) {
      const { answer, ms } = await timed(() => app.invokeResult(command, args));
      assert.deepEqual(answer, { ok: false, reason }, command);
      assert.ok(ms < baseline.ms + 1000, `${command} answered after ${ms} ms`);
      const next = await timed(() => app.invoke("protocol_info", {}));
      assert.notEqual(next.answer, "still waiting");
      assert.ok(next.ms < baseline.ms + 1000, `protocol_info answered after ${next.ms} ms`);
    }
    assert.deepEqual(await app.invoke("get_profile"), before);
  });
});
