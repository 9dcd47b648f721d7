// The community mode of the real program against the test community server,
// driven through the page as a user would: sign in, chat with another member
// (a test WebSocket client on the same server) both ways, react, edit and
// reply, see who is typing and another channel's unread count, open a member
// card, and switch to another community on the rail and back.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { TestClient } from "../community-server/contract/client.mjs";
import {
  buildDir,
  startCommunityServer,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import {
  click,
  clickInToolbar,
  element,
  ENTER,
  press,
  seriousViolations,
  setValue,
  signIn,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-community-"));
});
after(async () => {
  await place.app?.close();
  place.bea?.close();
  await rm(place.dir, { recursive: true, force: true });
});

async function shots(app, name) {
  for (const [width, height] of [
    [800, 600],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `community-${name}-${width}x${height}.png`,
      ),
    );
  }
  await setViewport(app, 1280, 800);
}

// The id of the shown message holding `text`.
const messageId = (app, text) =>
  waitFor(
    () =>
      app.driver.execute(
        `return [...document.querySelectorAll('[data-testid="message"]')]
           .find((m) => m.textContent.includes(arguments[0]))?.dataset.messageId ?? null;`,
        [text],
      ),
    { what: `a message holding ${JSON.stringify(text)}` },
  );

test("chat with another member, a member card, and a switch of community on the rail", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  const other = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed({
    accounts: [
      {
        username: "ada",
        password: "correct horse",
        displayName: "Ada Lovelace",
        id: "acc-ada",
      },
      {
        username: "bea",
        password: "correct horse",
        displayName: "Bea Brandt",
        id: "acc-bea",
      },
    ],
    channels: [
      {
        id: "ch-general",
        name: "general",
        kind: "text",
        categoryId: "cat-1",
        position: 0,
        topic: "",
      },
      {
        id: "ch-ops",
        name: "ops",
        kind: "text",
        categoryId: "cat-1",
        position: 1,
        topic: "",
      },
      {
        id: "ch-hangar",
        name: "hangar",
        kind: "voice",
        categoryId: "",
        position: 0,
        topic: "",
      },
    ],
    calls: { "ch-hangar": [{ userId: "acc-bea" }] },
    profiles: [
      {
        accountId: "acc-bea",
        callsign: "Viper",
        bio: "Escort pilot, night shifts.",
      },
    ],
  });

  const app = (place.app = await startProgram({
    stateDir: place.dir,
    windowManager: true,
  }));
  await signIn(app, server.url, "ada");
  // The rail holds the community under the name the server gave.
  await element(app, '[data-testid="rail-entry"][aria-label^="Test Wing"]');
  await element(app, '[data-testid="room-row-label"]', {
    text: "Bea Brandt, connected",
  });

  const bea = (place.bea = await TestClient.open(await server.wsUrl));
  await bea.hello({ auth: await server.issueToken("bea") });

  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await element(app, '[data-testid="chat-view"]');
  await setValue(app, '[data-testid="composer-input"]', "Hello from Ada");
  await click(app, '[data-testid="send"]');
  const { frame: sent } = await bea.next(
    (f) =>
      f.payload?.type === "message" &&
      f.payload.message.body === "Hello from Ada",
  );
  const adaMessage = sent.payload.message.id;

  // Bea types, then answers in a reply: Ada sees both live.
  await bea.request("typing.set", { channelId: "ch-general", typing: true });
  await element(app, '[data-testid="typing-line"]', {
    text: "Bea Brandt is typing…",
  });
  const answer = await bea.request("message.send", {
    channelId: "ch-general",
    body: "Answer from Bea",
    replyToId: adaMessage,
    attachments: [],
  });
  await bea.request("typing.set", { channelId: "ch-general", typing: false });
  await element(app, `[data-message-id="${answer.id}"]`, {
    text: "Answer from Bea",
  });
  assert.equal(await messageId(app, "Answer from Bea"), answer.id);
  await element(
    app,
    `[data-message-id="${answer.id}"] [data-testid="reply-preview"]`,
    { text: "Hello from Ada" },
  );

  // A reaction on Bea's answer reaches her.
  await clickInToolbar(
    app,
    `[data-message-id="${answer.id}"] [aria-label="Add reaction"]`,
  );
  await element(app, '[data-testid="emoji-picker"]');
  await click(app, '[data-testid="emoji-picker"] .cv-emoji-cell');
  await bea.next(
    (f) =>
      f.payload?.type === "message" &&
      f.payload.message.id === answer.id &&
      f.payload.message.reactions.length === 1,
  );
  await element(
    app,
    `[data-message-id="${answer.id}"] [data-testid="reaction"]`,
  );

  // Ada edits her message and replies to Bea's.
  await clickInToolbar(
    app,
    `[data-message-id="${adaMessage}"] [aria-label="Edit"]`,
  );
  await setValue(app, '[aria-label="Edit message"]', "Hello from Ada, edited");
  await press(app, ENTER);
  await element(app, `[data-message-id="${adaMessage}"]`, {
    text: "Hello from Ada, edited",
  });
  await element(app, `[data-message-id="${adaMessage}"] time`, {
    text: "edited",
  });
  await bea.next(
    (f) =>
      f.payload?.type === "message" &&
      f.payload.message.body === "Hello from Ada, edited",
  );
  await clickInToolbar(
    app,
    `[data-message-id="${answer.id}"] [aria-label="Reply"]`,
  );
  await element(app, '[data-testid="reply-banner"]', { text: "Bea Brandt" });
  await setValue(app, '[data-testid="composer-input"]', "Thanks, Bea");
  await click(app, '[data-testid="send"]');
  const { frame: reply } = await bea.next(
    (f) =>
      f.payload?.type === "message" && f.payload.message.body === "Thanks, Bea",
  );
  assert.equal(reply.payload.message.replyToId, answer.id);

  // A message in another channel shows as its unread count.
  await bea.request("message.send", {
    channelId: "ch-ops",
    body: "Ops check",
    replyToId: null,
    attachments: [],
  });
  await element(
    app,
    '[data-testid="channel-list"] button[data-channel-name="ops"] .cv-badge',
    { text: "1" },
  );

  // Bea's member card, pinned from the member pane.
  await click(app, '[data-testid="member-pane"] [data-member="acc-bea"]');
  await element(app, '[data-testid="member-card"][data-pinned="true"]', {
    text: "Viper",
  });
  await element(app, '[data-testid="member-card"]', {
    text: "Escort pilot, night shifts.",
  });
  assert.deepEqual(await seriousViolations(app), []);
  await shots(app, "chat-card");
  await press(app, "\uE00C");
  await waitFor(
    () =>
      app.driver.execute(
        "return !document.querySelector('[data-testid=\"member-card\"]')",
      ),
    { what: "the card to close" },
  );

  // Another community on the rail: added, opened (its sign-in shows), and back.
  await click(app, '[data-testid="rail-add"]');
  await setValue(app, '[data-testid="rail-add-field"]', await other.url);
  await click(app, '[data-testid="rail-add-submit"]');
  await waitFor(
    () =>
      app.driver.execute(
        "return document.querySelectorAll('[data-testid=\"rail-entry\"]').length === 2",
      ),
    { what: "two rail entries" },
  );
  await shots(app, "rail");
  // In the hangar's call when switching: the server hears one leave.
  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="hangar"]',
  );
  await click(app, '[data-testid="voice-join"]');
  await element(app, '[data-testid="call-panel"]');
  // The chat while in the call, for people to look at.
  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await element(app, '[data-testid="chat-view"]');
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "community-chat-in-call-1280x800.png"),
  );
  await shots(app, "chat-in-call");
  await click(app, '[data-testid="rail-entry"]:not([aria-current])');
  await click(app, '[data-testid="rail-switch"] [data-primary]');
  await element(app, '[data-testid="connect-form"]');
  assert.equal(
    await app.driver.execute(
      "return document.querySelector('[data-testid=\"app-root\"]').dataset.mode",
    ),
    "local",
  );
  assert.deepEqual(await seriousViolations(app), []);
  await click(app, '[data-testid="rail-entry"]:not([aria-current])');
  await element(app, '[data-testid="connection-badge"][data-state="online"]', {
    timeout: 60000,
  });
  await element(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  // Back online, everything the first visit sent has arrived.
  const leaves = (await server.received()).requests.filter(
    (r) => r.method === "call.leave",
  );
  assert.deepEqual(
    leaves.map((r) => r.params.channelId),
    ["ch-hangar"],
  );
});
