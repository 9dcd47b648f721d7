// A member's chat day in the real program against the test community server,
// driven through the page: signing in from a local channel lands on one of
// the community's channels; a rail switch leaves nothing of the old
// community behind; messages that came while the user was elsewhere are
// counted and marked "New"; a picture attached in a server channel reaches
// another member; a send the dropped link never answered goes out after
// reconnecting; Delete only on the user's own messages.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { TestClient } from "../community-server/contract/client.mjs";
import { chooseFile } from "./lib/dialog.mjs";
import {
  buildDir,
  startCommunityServer,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import {
  ENTER,
  KEY,
  click,
  element,
  press,
  seriousViolations,
  setValue,
  signIn,
  textOf,
  textsOf,
  type,
} from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGNgYPgPRQxIDAYGAPUVC/UxF7ddAAAAAElFTkSuQmCC",
  "base64",
);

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
  {
    id: "ch-log",
    name: "log",
    kind: "text",
    categoryId: "",
    position: 2,
    topic: "",
  },
];

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-chat-day-"));
  place.files = await mkdtemp(
    path.join(tmpdir(), "corvalen-e2e-chat-day-files-"),
  );
});
after(async () => {
  await rm(place.dir, { recursive: true, force: true });
  await rm(place.files, { recursive: true, force: true });
});

// A fresh program on its own state, a seeded server and Bea on a test client,
// each closed by `t.after`: the test's, or a describe block's own.
async function start(t) {
  const cleanup = (close) => t.after(close);
  const server = await startCommunityServer({ cleanup });
  await server.seed({ accounts: ACCOUNTS, channels: CHANNELS });
  const stateDir = await mkdtemp(path.join(place.dir, "state-"));
  const app = await startProgram({ stateDir, windowManager: true });
  cleanup(() => app.close());
  const bea = await TestClient.open(await server.wsUrl);
  cleanup(() => bea.close());
  await bea.hello({ auth: await server.issueToken("bea") });
  const say = (channelId, body) =>
    bea.request("message.send", {
      channelId,
      body,
      replyToId: null,
      attachments: [],
    });
  return { server, app, bea, say };
}

const activeChannel = (app) =>
  app.driver.execute(
    `return document.querySelector('[data-testid="channel-list"] [aria-current="page"]')?.dataset.channelName ?? null;`,
  );

async function shoot(app, look) {
  for (const [width, height] of [
    [1280, 800],
    [1920, 1080],
  ]) {
    await setViewport(app, width, height);
    await screenshot(
      app,
      path.join(
        buildDir,
        "screenshots",
        `chat-unread-${look}-${width}x${height}.png`,
      ),
    );
  }
  await setViewport(app, 1280, 800);
}

async function openChannel(app, name) {
  await click(
    app,
    `[data-testid="channel-list"] button[data-channel-name="${name}"]`,
  );
  await element(app, '[data-testid="chat-view"] h2', { text: `# ${name}` });
}

const messageText = (app, text) =>
  waitFor(
    () =>
      app.driver.execute(
        `return [...document.querySelectorAll('[data-testid="message"]')]
           .find((m) => m.textContent.includes(arguments[0]))?.dataset.messageId ?? null;`,
        [text],
      ),
    { what: `a message holding ${JSON.stringify(text)}` },
  );

test("signing in from a local channel lands on a server channel; stepping and places keep to the community", async (t) => {
  const { server, app } = await start(t);
  await click(app, '[data-testid="create-channel"]');
  await setValue(app, '[data-testid="new-channel"]', "notes");
  await press(app, "\uE007");
  await element(app, '[data-testid="chat-view"] h2', { text: "# notes" });

  await signIn(app, server.url, "ada");
  await waitFor(
    async () =>
      CHANNELS.some((c) => c.name === "general") &&
      (await activeChannel(app)) !== null,
    {
      what: "a server channel open",
    },
  );
  const first = await activeChannel(app);
  assert.ok(
    CHANNELS.some((c) => c.name === first),
    `${first} is a server channel`,
  );
  await element(app, '[data-testid="chat-view"] h2', { text: `# ${first}` });
  assert.equal(await textOf(app, '[data-testid="chat-error"]'), null);

  // Ctrl+J walks the community's channels only.
  const seen = new Set([first]);
  for (let i = 0; i < 3; i++) {
    const from = await activeChannel(app);
    await press(app, KEY.control, "j");
    await waitFor(async () => (await activeChannel(app)) !== from, {
      what: "the next channel",
    });
    seen.add(await activeChannel(app));
  }
  assert.deepEqual([...seen].sort(), CHANNELS.map((c) => c.name).sort());
  const places = (await textOf(app, '[data-testid="places"]')) ?? "";
  assert.ok(!places.includes("notes") && !places.includes("chn_"), places);
});

test("a rail switch forgets the old community's channel, history and notifications", async (t) => {
  const { server, app, say } = await start(t);
  const other = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await signIn(app, server.url, "ada");
  await openChannel(app, "general");
  await say("ch-ops", "@AdaLovelace ops need you");
  await element(app, '[data-testid="notify-badge"]');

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
  await click(app, '[data-testid="rail-entry"]:not([aria-current])');
  await element(app, '[data-testid="connect-form"]');
  assert.equal(await textOf(app, '[data-testid="notify-badge"]'), null);
  assert.equal(await textOf(app, '[data-testid="chat-view"]'), null);
  assert.equal(
    await app.driver.execute(
      "return document.querySelector('[aria-label=\"Back\"]')?.disabled ?? null",
    ),
    true,
  );

  // Back on the first community: its channels, none of the old state.
  await click(app, '[data-testid="rail-entry"]:not([aria-current])');
  await element(app, '[data-testid="connection-badge"][data-state="online"]', {
    timeout: 60000,
  });
  await element(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  assert.equal(await textOf(app, '[data-testid="notify-badge"]'), null);
  await openChannel(app, "general");
  assert.equal(await textOf(app, '[data-testid="chat-error"]'), null);
});

test("messages that came while the user was elsewhere are counted and marked New, with a jump to the first", async (t) => {
  const { server, app, say } = await start(t);
  await signIn(app, server.url, "ada");
  await openChannel(app, "general");
  await say("ch-general", "before the break");
  await messageText(app, "before the break");

  await click(app, '[data-testid="nav-dock"]');
  for (let i = 1; i <= 40; i++) await say("ch-general", `while away ${i}`);
  await element(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"] .cv-badge',
    { text: "40" },
  );

  await openChannel(app, "general");
  await messageText(app, "while away 40");
  const next = await app.driver.execute(
    `return document.querySelector('[data-testid="new-divider"]')?.nextElementSibling?.textContent ?? null;`,
  );
  assert.match(next, /while away 1\b/);
  await setViewport(app, 1280, 800);
  assert.deepEqual(await seriousViolations(app), []);
  await shoot(app, "dark-en");
  await click(app, '[data-testid="jump-unread"]');
  await waitFor(
    () =>
      app.driver.execute(
        `const list = document.querySelector('[data-testid="message-list"]').getBoundingClientRect();
         const d = document.querySelector('[data-testid="new-divider"]').getBoundingClientRect();
         return d.top >= list.top && d.bottom <= list.bottom;`,
      ),
    { what: "the New divider in view" },
  );
  await waitFor(
    async () =>
      (await textOf(
        app,
        '[data-testid="channel-list"] button[data-channel-name="general"] .cv-badge',
      )) === null,
    { what: "the channel read" },
  );
});

// The unread channel in each look: the page reloads with the stored look
// (the session resumes), the channel is seen once, left, and written to.
test("the unread channel in the light theme and in German", async (t) => {
  const { server, app, say } = await start(t);
  await signIn(app, server.url, "ada");
  let n = 0;
  for (const look of [
    { theme: "light", locale: "en" },
    { theme: "dark", locale: "de" },
    { theme: "light", locale: "de" },
  ]) {
    const settings = await app.invoke("get_settings");
    await app.invoke("update_settings", {
      settings: {
        ...settings,
        ...look,
        themePreset: look.theme === "light" ? "warm-light" : "rivuzez-dark",
      },
    });
    await app.driver.execute("window.__e2eOldPage = true; location.reload()");
    await waitFor(
      () =>
        app.driver.execute(
          `return !window.__e2eOldPage && document.documentElement.dataset.theme === arguments[0] &&
             document.querySelector('[data-testid=connection-badge]')?.dataset.state === "online";`,
          [look.theme],
        ),
      {
        what: `the page again, ${look.theme} ${look.locale}, online`,
        timeout: 60000,
      },
    );
    await say("ch-general", `seen in ${look.theme} ${look.locale}`);
    await click(
      app,
      '[data-testid="channel-list"] button[data-channel-name="general"]',
    );
    await messageText(app, `seen in ${look.theme} ${look.locale}`);
    await click(app, '[data-testid="nav-dock"]');
    for (let i = 0; i < 30; i++)
      await say("ch-general", `${look.theme} ${look.locale} ${++n}`);
    await element(
      app,
      '[data-testid="channel-list"] button[data-channel-name="general"] .cv-badge',
      { text: "30" },
    );
    await click(
      app,
      '[data-testid="channel-list"] button[data-channel-name="general"]',
    );
    await element(app, '[data-testid="jump-unread"]');
    await setViewport(app, 1280, 800);
    assert.deepEqual(await seriousViolations(app), []);
    await shoot(app, `${look.theme}-${look.locale}`);
  }
});

test("a send the dropped link never answered goes out once after reconnecting", async (t) => {
  const { server, app } = await start(t);
  await signIn(app, server.url, "ada");
  await openChannel(app, "general");
  const sends = async () =>
    (await server.received()).requests.filter(
      (q) => q.method === "message.send",
    );
  await server.fault("hang", { method: "message.send" });
  await setValue(app, '[data-testid="composer-input"]', "through the storm");
  await click(app, '[data-testid="send"]');
  await waitFor(async () => (await sends()).length === 1, {
    what: "the send at the server",
  });
  await server.clearFaults();
  await server.dropConnections();
  await messageText(app, "through the storm");
  await element(app, '[data-testid="connection-badge"][data-state="online"]', {
    timeout: 30000,
  });
  const all = await sends();
  assert.equal(all.length, 2);
  assert.equal(all[1].idempotencyKey, all[0].idempotencyKey);
  assert.equal(await textOf(app, '[data-testid="chat-error"]'), null);
  assert.equal(
    await app.driver.execute(
      "return document.querySelector('[data-testid=\"composer-input\"]').value",
    ),
    "",
  );
  assert.deepEqual(
    (await textsOf(app, '[data-testid="message"] .cv-message-body')).filter(
      (b) => b.includes("through the storm"),
    ),
    ["through the storm"],
  );
});

// One program signed in as Ada on one server for the tests that only read and
// write messages: each begins by opening #general, sends nothing the others
// count, and leaves no dialog open. The tests that sign in from a fresh
// start, switch community, count unread messages, change the look or drop
// the link start their own.
describe("a member signed in on one program", () => {
  let day;
  const closing = [];
  before(async () => {
    day = await start({ after: (close) => closing.push(close) });
    await signIn(day.app, day.server.url, "ada");
  });
  after(async () => {
    for (const close of closing.reverse()) await close();
  });

  test("Delete is offered only on the user's own messages", async () => {
    const { app, say } = day;
    await openChannel(app, "general");
    await say("ch-general", "from bea");
    await setValue(app, '[data-testid="composer-input"]', "from ada");
    await click(app, '[data-testid="send"]');
    const theirs = await messageText(app, "from bea");
    const mine = await messageText(app, "from ada");
    const deletable = (id) =>
      app.driver.execute(
        `return !!document.querySelector('[data-message-id="' + arguments[0] + '"] [aria-label="Delete"]');`,
        [id],
      );
    assert.equal(await deletable(mine), true);
    assert.equal(await deletable(theirs), false);
  });

  // A mention picked from the list pings the member it names: the word the
  // picker inserts is the one the receiving program matches as a mention.
  test("a mention picked from the list reaches its member as a mention", async (t) => {
    const { server, app } = day;
    const bea = await startProgram({
      stateDir: await mkdtemp(path.join(place.dir, "bea-")),
      windowManager: true,
    });
    t.after(() => bea.close());
    await signIn(bea, server.url, "bea");
    await openChannel(bea, "ops");
    await openChannel(app, "general");

    await type(app, '[data-testid="composer-input"]', "over to @Be");
    await click(app, '.cv-mention-list [role="option"]', {
      text: "@Bea Brandt",
    });
    await waitFor(
      async () =>
        (await app.driver.execute(
          `return document.querySelector('[data-testid="composer-input"]').value`,
        )) === "over to @BeaBrandt ",
      { what: "the picked mention in the composer" },
    );
    await type(app, '[data-testid="composer-input"]', "for the briefing");
    await press(app, ENTER);
    const id = await messageText(app, "for the briefing");
    await element(app, '[data-testid="message"] .cv-mention', {
      text: "@BeaBrandt",
    });

    await click(bea, '[data-testid="notify-bell"]');
    const item = await element(
      bea,
      `[data-testid="notify-item-message:${id}"]`,
    );
    assert.ok(item);
    assert.equal(
      await bea.driver.execute(
        `return document.querySelector(arguments[0]).dataset.kind`,
        [`[data-testid="notify-item-message:${id}"]`],
      ),
      "action",
    );
  });

  test("a picture attached in a server channel reaches another member", async () => {
    const { app, bea } = day;
    const picture = path.join(place.files, "route-map.png");
    await writeFile(picture, PNG);
    await openChannel(app, "general");
    await click(app, '[data-testid="attach-files"]');
    await chooseFile(app, "Open Files", picture, () =>
      textOf(app, '[aria-label="Attached files"]'),
    );
    await element(app, '[aria-label="Attached files"]', {
      text: "route-map.png",
    });
    await setValue(app, '[data-testid="composer-input"]', "Route attached");
    await click(app, '[data-testid="send"]');
    const { frame } = await bea.next(
      (f) =>
        f.payload?.type === "message" &&
        f.payload.message.body === "Route attached",
    );
    const [attachment] = frame.payload.message.attachments;
    assert.equal(attachment.name, "route-map.png");
    assert.equal(attachment.mime, "image/png");
    assert.equal(attachment.size, PNG.length);
    await element(app, '[data-testid="attachment-image"]');
    assert.equal(await textOf(app, '[aria-label="Attached files"]'), null);

    // Bea's picture names the file where her computer keeps it: here it is a
    // chip that says so, with no path and nothing to open.
    await bea.request("message.send", {
      channelId: "ch-general",
      body: "Bea's route",
      replyToId: null,
      attachments: [
        {
          id: "att-bea",
          name: "bea-route.png",
          mime: "image/png",
          size: 2048,
          path: "attachments/att_bea_bea-route.png",
        },
      ],
    });
    await element(app, '[data-testid="attachment-away"]');
    assert.equal(
      (await textOf(app, '[data-testid="attachment-away"]')).trim(),
      "bea-route.png 2.0 KBThis picture is on the sender's computer, not this one.",
    );
    await click(app, '[data-testid="attachment-away"]');
    await setViewport(app, 1280, 800);
    await screenshot(
      app,
      path.join(buildDir, "screenshots", "chat-teammate-picture-1280x800.png"),
    );
    assert.equal(await textOf(app, '[data-testid="chat-error"]'), null);
    assert.equal(
      await app.driver.execute(
        "return document.querySelector('[data-testid=\"chat-view\"]').textContent.includes('attachments/')",
      ),
      false,
    );
  });
});
