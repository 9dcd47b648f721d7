// The community screens by keyboard alone: Tab walks from the community
// rail to the channel list, Enter opens a channel, the message log takes
// the focus and the arrows move it between messages, then the composer and
// the member pane; wherever the focus lands it is drawn.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { TestClient } from "../community-server/contract/client.mjs";
import { startCommunityServer, startProgram, waitFor } from "./lib/harness.mjs";
import { KEY, element, press, signIn } from "./lib/page.mjs";
import { setViewport } from "./lib/shots.mjs";

const ENTER = "\uE007";
const UP = "\uE013";

const ACCOUNTS = [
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
];
const CHANNELS = [
  {
    id: "ch-general",
    name: "general",
    kind: "text",
    categoryId: "",
    position: 0,
    topic: "",
  },
  {
    id: "ch-ops",
    name: "ops",
    kind: "text",
    categoryId: "",
    position: 1,
    topic: "",
  },
];

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-keys-"));
});
after(async () => {
  await rm(place.dir, { recursive: true, force: true });
});

// What has the focus: the nearest of the given places holding it, and
// whether the focused element shows a ring.
const focusIn = (app, selector) =>
  app.driver.execute(
    `const el = document.activeElement;
     if (!el || !el.closest(arguments[0])) return null;
     const s = getComputedStyle(el);
     return {
       drawn: (s.outlineStyle !== "none" && parseFloat(s.outlineWidth) > 0) || s.boxShadow !== "none",
       id: el.dataset.messageId ?? el.closest("[data-message-id]")?.dataset.messageId ?? "",
     };`,
    [selector],
  );

// Tab until the focus enters the place; a walk that never reaches it fails.
// The answer tells where the focus landed and after how many Tabs.
async function tabTo(app, selector) {
  for (let i = 0; i < 60; i++) {
    const at = await focusIn(app, selector);
    if (at) {
      assert.ok(at.drawn, `the focus in ${selector} is drawn`);
      return { ...at, tabs: i };
    }
    await press(app, KEY.tab);
  }
  assert.fail(`Tab never reached ${selector}`);
}

test("Tab walks rail, channels, log, composer and members, each focus drawn", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed({ accounts: ACCOUNTS, channels: CHANNELS });
  const app = await startProgram({
    stateDir: await mkdtemp(path.join(place.dir, "state-")),
    windowManager: true,
  });
  t.after(() => app.close());
  const bea = await TestClient.open(await server.wsUrl);
  t.after(() => bea.close());
  await bea.hello({ auth: await server.issueToken("bea") });
  for (let i = 1; i <= 40; i++)
    await bea.request("message.send", {
      channelId: "ch-general",
      body: `line ${i}`,
      replyToId: null,
      attachments: [],
    });

  await signIn(app, server.url, "ada");
  await setViewport(app, 1280, 800);
  await app.driver.execute("document.activeElement?.blur()");

  await tabTo(app, '[data-testid="rail-entry"]');
  await tabTo(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await press(app, ENTER);
  await element(app, '[data-testid="chat-view"] h2', { text: "# general" });
  await element(app, '[data-testid="message"]');

  const inLog = await tabTo(app, '[data-testid="message-list"]');
  await press(app, UP);
  await waitFor(
    async () =>
      (await focusIn(app, '[data-testid="message-list"]'))?.id !== inLog.id,
    {
      what: "Up moves the focus to another message",
    },
  );

  // From a message, Tab passes its own buttons and the composer's tools
  // only, not every message's buttons (forty messages would be 120 Tabs).
  const composer = await tabTo(app, '[data-testid="composer-input"]');
  assert.ok(composer.tabs <= 12, `${composer.tabs} Tabs from the log`);
  await tabTo(app, '[data-testid="member-row"]');
});
