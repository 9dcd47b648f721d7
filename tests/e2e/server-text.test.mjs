// What a community server sends is drawn as text and pictures only: a
// member's profile whose colour and banner name outside addresses makes no
// request leave the program, a very large message leaves the window
// answering, and names that turn their text around, hide characters or run
// to thousands of characters stay on their line, cut with an ellipsis.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  buildDir,
  startCommunityServer,
  startProgram,
  waitFor,
} from "./lib/harness.mjs";
import { click, element, press, setValue } from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

const place = {};
before(async () => {
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-server-text-"));
});
after(async () => {
  await place.app?.close();
  await rm(place.dir, { recursive: true, force: true });
});

// A web server on this computer that notes every request made to it.
async function startTracker(t) {
  const hits = [];
  const server = createServer((request, response) => {
    hits.push(request.url);
    response.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  t.after(() => new Promise((resolve) => server.close(resolve)));
  return { url: `http://127.0.0.1:${server.address().port}`, hits };
}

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
  {
    username: "cal",
    password: "correct horse",
    displayName: "Cal Diaz",
    id: "acc-cal",
  },
];

async function signIn(t, seed) {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed(seed);
  const stateDir = await mkdtemp(path.join(place.dir, "state-"));
  const app = (place.app = await startProgram({
    stateDir,
    windowManager: true,
  }));
  t.after(async () => {
    await app.close();
    place.app = null;
  });
  await setViewport(app, 1280, 800);
  await element(app, '[data-testid="connect-form"]');
  await setValue(app, '[data-testid="connect-address"]', server.url);
  await setValue(app, '[data-testid="connect-username"]', "ada");
  await setValue(app, '[data-testid="connect-password"]', "correct horse");
  await click(app, '[data-testid="connect-submit"]');
  await element(app, '[data-testid="connection-badge"][data-state="online"]', {
    timeout: 60000,
  });
  return { server, app };
}

// Every address the shown page draws from: pictures, and pictures named in styles.
const DRAWN_ADDRESSES = `
  const found = [];
  for (const el of document.querySelectorAll("*")) {
    if (el instanceof HTMLImageElement) found.push(el.currentSrc || el.src);
    const style = getComputedStyle(el);
    for (const p of ["background-image", "border-image-source", "list-style-image", "mask-image", "content"])
      for (const m of style.getPropertyValue(p).matchAll(/url\\(\\s*["']?([^"')]*)/g)) found.push(m[1]);
  }
  return found.filter((a) => !/^(data:|corvalen:|corvalen-file:)/.test(a));`;

test("a member's profile naming outside addresses makes no request leave the program", async (t) => {
  const tracker = await startTracker(t);
  const { app } = await signIn(t, {
    accounts: ACCOUNTS,
    profiles: [
      {
        accountId: "acc-bea",
        callsign: "Viper",
        accentColor: `url(${tracker.url}/accent.png)`,
        // A banner that closes its own url( and names another address.
        bannerImage: `data:image/png;base64,AAAA"), url("${tracker.url}/banner.png`,
        avatarImage: `${tracker.url}/avatar.png`,
      },
      {
        accountId: "acc-cal",
        callsign: "Rook",
        accentColor: `image-set("${tracker.url}/set.png" 1x)`,
        bannerImage: `${tracker.url}/banner2.png`,
      },
    ],
  });

  for (const [id, callsign] of [
    ["acc-bea", "Viper"],
    ["acc-cal", "Rook"],
  ]) {
    await click(app, `[data-testid="member-pane"] [data-member="${id}"]`);
    await element(app, '[data-testid="member-card"][data-pinned="true"]', {
      text: callsign,
    });
    // Two frames later the card has been styled and painted.
    await app.driver.executeAsync(
      "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));",
    );
    assert.deepEqual(
      await app.driver.execute(DRAWN_ADDRESSES),
      [],
      `what ${callsign}'s card draws`,
    );
    await screenshot(
      app,
      path.join(buildDir, "screenshots", `server-text-card-${callsign}.png`),
    );
    await press(app, "\uE00C");
    await waitFor(
      () =>
        app.driver.execute(
          "return !document.querySelector('[data-testid=\"member-card\"]')",
        ),
      {
        what: "the card to close",
      },
    );
  }

  // Should anything still slip into the page, its content policy keeps
  // pictures to the program's own addresses: the probe fails without a request.
  const probe = await app.driver.executeAsync(
    `const [address, done] = arguments;
     const img = new Image();
     img.onload = () => done("loaded");
     img.onerror = () => done("refused");
     img.src = address;`,
    [`${tracker.url}/probe.png`],
  );
  assert.equal(probe, "refused");
  assert.deepEqual(tracker.hits, []);
});

test("a 20 MB message is drawn cut and the composer still answers", async (t) => {
  const { server, app } = await signIn(t, {
    accounts: ACCOUNTS,
    channels: [
      {
        id: "ch-general",
        name: "general",
        kind: "text",
        categoryId: "",
        position: 0,
        topic: "",
      },
    ],
  });
  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await element(app, '[data-testid="chat-view"]');

  // Stars, backticks and addresses without end: the marks that made the
  // formatter read the body again and again.
  const unit = "**a *b `c http://x.io/" + ".".repeat(40) + " @bea ";
  const body = "Flood: " + unit.repeat(Math.ceil(20_000_000 / unit.length));
  await server.pushEvent("chat", {
    type: "message",
    message: {
      id: "msg-flood",
      channelId: "ch-general",
      authorId: "acc-bea",
      body,
      sentAt: new Date().toISOString(),
      editedAt: null,
      reactions: [],
      attachments: [],
      replyToId: null,
    },
  });
  await element(
    app,
    '[data-message-id="msg-flood"] [data-testid="body-more"]',
    { timeout: 60000 },
  );
  const more = (n) =>
    `Show more (${(body.length - n).toLocaleString("en-US")} more characters)`;
  const drawn = () =>
    app.driver.execute(
      "return document.querySelector('[data-message-id=\"msg-flood\"] .cv-message-body').textContent.length;",
    );
  await element(
    app,
    '[data-message-id="msg-flood"] [data-testid="body-more"]',
    { text: more(4000) },
  );
  const shown = await drawn();
  assert.ok(shown < 5000, `${shown} characters drawn`);

  // The window answers: typed text arrives in the composer.
  await setValue(app, '[data-testid="composer-input"]', "still here");
  await waitFor(
    () =>
      app.driver.execute(
        "return document.querySelector('[data-testid=\"composer-input\"]').value === 'still here'",
      ),
    { what: "the composer to take the text" },
  );

  // One press draws the next part, and the window still answers.
  await click(app, '[data-message-id="msg-flood"] [data-testid="body-more"]');
  await element(
    app,
    '[data-message-id="msg-flood"] [data-testid="body-more"]',
    { text: more(8000) },
  );
  assert.ok((await drawn()) > shown);
  await setValue(app, '[data-testid="composer-input"]', "and again");
  await waitFor(
    () =>
      app.driver.execute(
        "return document.querySelector('[data-testid=\"composer-input\"]').value === 'and again'",
      ),
    { what: "the composer to take the text again" },
  );
});

test("long, turned and hidden-character names stay on their line", async (t) => {
  const longServer = "W".repeat(20_000);
  const longChannel = "c".repeat(80);
  const longKey = "k".repeat(60);
  const { app } = await signIn(t, {
    accounts: [
      ACCOUNTS[0],
      { ...ACCOUNTS[1], displayName: "Wing\u202Eevil" },
      { ...ACCOUNTS[2], displayName: "ad\u200Bmin\u2066" },
    ],
    info: {
      name: longServer,
      icon: "",
      iconImage: "",
      features: ["presenceActivity", "profilePrecondition"],
    },
    channels: [
      {
        id: "ch-general",
        name: "general",
        kind: "text",
        categoryId: "",
        position: 0,
        topic: "",
      },
      {
        id: "ch-long",
        name: longChannel,
        kind: "text",
        categoryId: "",
        position: 1,
        topic: "",
      },
    ],
    messages: [
      {
        channelId: "ch-general",
        authorId: "acc-bea",
        body: "one",
        reactions: [
          { emoji: "👍", userIds: ["acc-cal"] },
          { emoji: longKey, userIds: ["acc-cal"] },
        ],
      },
    ],
  });
  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await element(app, '[data-testid="reaction"]');
  await element(app, '[data-testid="member-pane"] [data-member="acc-bea"]');

  const layout = await app.driver.execute(
    `
    const height = (el) => el.getBoundingClientRect().height;
    const channel = (name) => document.querySelector('[data-testid="channel-list"] button[data-channel-name="' + name + '"]');
    const pills = [...document.querySelectorAll('[data-testid="reaction"]')];
    const names = [...document.querySelectorAll('[data-testid="member-pane"] [data-member] .cv-member-name')];
    return {
      pageWidth: document.documentElement.scrollWidth,
      windowWidth: window.innerWidth,
      channelHeights: [height(channel("general")), height(channel(arguments[0]))],
      pillHeights: pills.map(height),
      names: names.map((n) => n.textContent),
      isolated: names.every((n) => n.querySelector("bdi") !== null),
    };`,
    [longChannel],
  );
  await screenshot(
    app,
    path.join(buildDir, "screenshots", "server-text-names.png"),
  );

  assert.ok(
    layout.pageWidth <= layout.windowWidth,
    `page ${layout.pageWidth} px wide in ${layout.windowWidth}`,
  );
  assert.equal(
    layout.channelHeights[1],
    layout.channelHeights[0],
    "the long channel name on one line",
  );
  assert.equal(
    layout.pillHeights[1],
    layout.pillHeights[0],
    "the long reaction key on one line",
  );
  assert.ok(layout.names.includes("Wingevil"), JSON.stringify(layout.names));
  assert.ok(layout.names.includes("admin"), JSON.stringify(layout.names));
  assert.ok(layout.isolated, "every member name isolated");
});
