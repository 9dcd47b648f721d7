// The local chat and its attachments through the page bridge, on a state
// directory without a server.
import assert from "node:assert/strict";
import { rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { describe, test } from "node:test";

import { useProgram } from "./lib/harness.mjs";
import {
  emptyState,
  exists,
  pageStartDone,
  readState,
  statePath,
  writeState,
} from "./lib/local_state.mjs";

// A whole 1x1 PNG picture.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR4nGNgAAIAAAUAAXpeqz8AAAAASUVORK5CYII=",
  "base64",
);

// Many calls in one script: each answer as { ok, value } or { ok: false, reason }.
async function invokeAll(app, calls) {
  return app.driver.executeAsync(
    `const [calls, done] = arguments;
     (async () => {
       const out = [];
       for (const [command, args] of calls) {
         try { out.push({ ok: true, value: await window.__CORVALEN_IPC__.invoke(command, args) }); }
         catch (reason) { out.push({ ok: false, reason }); }
       }
       return out;
     })().then(done, (e) => done(String(e)));`,
    [calls],
  );
}

async function unread(app, channelId) {
  const summaries = await app.invoke("get_channel_summaries");
  return summaries.find((s) => s.channelId === channelId)?.unread;
}

describe("chat commands", () => {
  const app = useProgram();
  let general;
  let profile;

  test("a conversation starts from an empty state directory", async () => {
    await emptyState(app);
    assert.deepEqual(await app.invoke("get_channels"), []);
    general = await app.invoke("create_channel", { name: "  General  " });
    assert.equal(general.name, "General");
    assert.match(general.id, /^chn_/);
    assert.deepEqual(await app.invoke("get_channels"), [general]);

    assert.equal(await exists(statePath(app, "profile.json")), false);
    const message = await app.invoke("send_message", {
      channelId: general.id,
      body: "first light",
    });
    profile = await app.invoke("get_profile");
    assert.equal(profile.displayName, "New User");
    assert.equal(message.authorId, profile.id);
    assert.equal(message.body, "first light");
    assert.equal(await unread(app, general.id), 1);
  });

  test("mark_read without a channelId is refused and writes no read mark", async () => {
    assert.deepEqual(await app.invokeResult("mark_read", {}), {
      ok: false,
      reason:
        "invalid args `channelId` for command `mark_read`: command mark_read missing required key channelId",
    });
    assert.equal(await unread(app, general.id), 1);
    const read = await app.invoke("mark_read", { channelId: general.id });
    assert.equal(read.channelId, general.id);
    assert.equal(await unread(app, general.id), 0);
    await app.invoke("send_message", {
      channelId: general.id,
      body: "after the mark",
    });
    assert.equal(await unread(app, general.id), 1);
  });

  test("reactions toggle and search finds the message", async () => {
    const [message] = (
      await app.invoke("get_messages", { channelId: general.id })
    ).messages;
    const reacted = await app.invoke("toggle_reaction", {
      messageId: message.id,
      emoji: "\u{1F44D}",
    });
    assert.deepEqual(reacted.reactions, [
      { emoji: "\u{1F44D}", userIds: [profile.id] },
    ]);
    const undone = await app.invoke("toggle_reaction", {
      messageId: message.id,
      emoji: "\u{1F44D}",
    });
    assert.deepEqual(undone.reactions, []);

    const found = await app.invoke("search_messages", {
      query: "light",
      channelId: null,
      hasAttachment: null,
    });
    assert.deepEqual(
      found.map((m) => m.id),
      [message.id],
    );
  });

  test("messages come in pages of fifty unless a limit is given", async () => {
    const busy = await app.invoke("create_channel", { name: "busy" });
    const sent = await invokeAll(
      app,
      Array.from({ length: 55 }, (_, i) => [
        "send_message",
        { channelId: busy.id, body: `m${i}` },
      ]),
    );
    assert.ok(
      sent.every((r) => r.ok),
      JSON.stringify(sent.find((r) => !r.ok)),
    );
    const ids = sent.map((r) => r.value.id);

    const page = await app.invoke("get_messages", { channelId: busy.id });
    assert.deepEqual(
      page.messages.map((m) => m.id),
      ids.slice(5),
    );
    assert.equal(page.hasMore, true);
    const older = await app.invoke("get_messages", {
      channelId: busy.id,
      limit: 50,
      before: ids[5],
    });
    assert.deepEqual(
      older.messages.map((m) => m.id),
      ids.slice(0, 5),
    );
    assert.equal(older.hasMore, false);

    for (const [limit, detail] of [
      [-1, "invalid value: integer `-1`, expected u64"],
      [1.5, "invalid type: floating point `1.5`, expected u64"],
    ]) {
      assert.deepEqual(
        await app.invokeResult("get_messages", { channelId: busy.id, limit }),
        {
          ok: false,
          reason: `invalid args \`limit\` for command \`get_messages\`: ${detail}`,
        },
      );
    }
  });

  test("an attached picture is stored in the workspace's attachments folder", async () => {
    const chosen = statePath(app, "chosen picture.png");
    await writeFile(chosen, PNG);
    const attachment = await app.invoke("attach_file", { sourcePath: chosen });
    assert.equal(attachment.mime, "image/png");
    assert.equal(attachment.size, PNG.length);
    const message = await app.invoke("send_message", {
      channelId: general.id,
      body: "",
      attachments: [attachment],
    });
    assert.deepEqual(message.attachments, [attachment]);

    const workspace = await app.invoke("get_workspace");
    const attachments = statePath(
      app,
      "workspaces",
      workspace.id,
      "attachments",
    );
    const src = await app.invoke("attachment_src", { path: attachment.path });
    assert.equal(path.dirname(src), attachments);
    assert.deepEqual(
      await readState(app, "workspaces", workspace.id, attachment.path),
      PNG,
    );
    const withPicture = await app.invoke("search_messages", {
      query: "",
      hasAttachment: true,
    });
    assert.deepEqual(
      withPicture.map((m) => m.id),
      [message.id],
    );
  });

  test("a damaged workspace.json stops every chat command and stays byte for byte", async () => {
    const damaged = Buffer.from('{"id": "wks_x", "name": "Ops"');
    await writeState(app, "workspace.json", damaged);
    const calls = [
      ["get_channels", {}],
      ["create_channel", { name: "x" }],
      ["get_messages", { channelId: general.id }],
      ["send_message", { channelId: general.id, body: "x" }],
      ["edit_message", { messageId: "msg_x", body: "x" }],
      ["delete_message", { messageId: "msg_x" }],
      ["search_messages", { query: "x" }],
      ["toggle_reaction", { messageId: "msg_x", emoji: "x" }],
      ["mark_read", { channelId: general.id }],
      ["get_channel_summaries", {}],
      ["attach_file", { sourcePath: statePath(app, "chosen picture.png") }],
      ["attachment_src", { path: "attachments/x.png" }],
      ["open_attachment", { path: "attachments/x.png" }],
    ];
    const answers = await invokeAll(app, calls);
    answers.forEach((answer, i) => {
      assert.equal(answer.ok, false, calls[i][0]);
      assert.match(
        answer.reason,
        /^The local workspace could not be loaded: .*workspace\.json.*\.$/s,
        calls[i][0],
      );
    });

    // Unsafe attachment paths are refused before the workspace is read.
    for (const unsafe of [
      "attachments/../x",
      "attachments/a/b",
      "/etc/passwd",
    ]) {
      for (const command of ["attachment_src", "open_attachment"]) {
        assert.deepEqual(await app.invokeResult(command, { path: unsafe }), {
          ok: false,
          reason: "unsafe attachment path",
        });
      }
    }
    assert.deepEqual(await readState(app, "workspace.json"), damaged);
  });

  test("opening an attachment that is not there says so, without the state folder's path", async () => {
    await pageStartDone(app);
    await rm(statePath(app, "workspace.json"), { force: true });
    const result = await app.invokeResult("open_attachment", {
      path: "attachments/missing.png",
    });
    assert.equal(result.ok, false);
    assert.match(result.reason, /not on this computer/);
    assert.ok(!result.reason.includes(statePath(app)), result.reason);
  });
});
