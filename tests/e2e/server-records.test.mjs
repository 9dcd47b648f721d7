// Records from a broken or hostile community server, in the real program: a
// field of the wrong kind in a message, a channel, a presence, a call or an
// operations change costs at most that field or that record. After each the
// window still draws its shell and the open channel, and a good message sent
// after it still arrives. A history with a poisoned message opens again
// after a restart.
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
import { click, element, goToSection, signIn } from "./lib/page.mjs";
import { screenshot, setViewport } from "./lib/shots.mjs";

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
  place.dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-records-"));
});
after(async () => {
  await rm(place.dir, { recursive: true, force: true });
});

const message = (id, fields = {}) => ({
  id,
  channelId: "ch-general",
  authorId: "acc-bea",
  body: `record ${id}`,
  sentAt: new Date().toISOString(),
  editedAt: null,
  reactions: [],
  attachments: [],
  replyToId: null,
  ...fields,
});

const chat = (id, fields) => [
  "chat",
  { type: "message", message: message(id, fields) },
];
const OBJ = { nested: { text: "x" } };

// Each case: what it breaks and the event that carries it.
const CASES = [
  ["message", "body", 12345, chat("bad-1", { body: 12345 })],
  ["message", "body", OBJ, chat("bad-2", { body: OBJ })],
  ["message", "reactions", "abc", chat("bad-3", { reactions: "abc" })],
  [
    "message",
    "reaction emoji",
    OBJ,
    chat("bad-4", { reactions: [{ emoji: OBJ, userIds: ["acc-ada"] }] }),
  ],
  [
    "message",
    "reaction userIds",
    7,
    chat("bad-5", { reactions: [{ emoji: "👍", userIds: 7 }] }),
  ],
  ["message", "attachments", "abc", chat("bad-6", { attachments: "abc" })],
  [
    "message",
    "attachment name",
    42,
    chat("bad-7", {
      attachments: [
        { id: "att-1", name: 42, mime: "image/png", size: "big", path: OBJ },
      ],
    }),
  ],
  ["message", "authorId", OBJ, chat("bad-8", { authorId: OBJ })],
  ["message", "sentAt", 99, chat("bad-9", { sentAt: 99 })],
  ["message", "replyToId", OBJ, chat("bad-10", { replyToId: OBJ })],
  ["message", "id", 5, chat(5)],
  [
    "message",
    "whole record",
    "abc",
    ["chat", { type: "message", message: "abc" }],
  ],
  [
    "channel",
    "name",
    OBJ,
    [
      "chat",
      { type: "channel", channel: { id: "ch-bad", name: OBJ, kind: "text" } },
    ],
  ],
  [
    "channel",
    "id",
    [1],
    ["chat", { type: "channel", channel: { id: [1], name: "x" } }],
  ],
  [
    "presence",
    "state",
    OBJ,
    [
      "presence",
      { type: "presence", presence: { userId: "acc-bea", state: OBJ } },
    ],
  ],
  [
    "presence",
    "customStatus",
    "abc",
    [
      "presence",
      {
        type: "presence",
        presence: { userId: "acc-bea", state: "online", customStatus: "abc" },
      },
    ],
  ],
  [
    "presence",
    "activity name",
    OBJ,
    [
      "presence",
      {
        type: "presence",
        presence: {
          userId: "acc-bea",
          state: "online",
          activity: { name: OBJ },
        },
      },
    ],
  ],
  [
    "presence",
    "presences",
    "abc",
    [null, { type: "presenceSnapshot", presences: "abc" }],
  ],
  [
    "call",
    "participants",
    "abc",
    [null, { type: "call", channelId: "ch-general", participants: "abc" }],
  ],
  [
    "call",
    "participant userId",
    OBJ,
    [
      null,
      {
        type: "call",
        channelId: "ch-general",
        participants: [{ userId: OBJ, muted: "yes" }],
      },
    ],
  ],
  ["call", "rooms", 5, [null, { type: "callSnapshot", rooms: 5 }]],
];

// The shell and the open channel draw, and no part of the window shows its fallback.
const windowState = (app) =>
  app.driver.execute(`
    const q = (css) => document.querySelector(css) !== null;
    return {
      shell: q('[data-testid="app-root"]') && q('[data-testid="channel-list"]') && q('[data-testid="section-title"]'),
      chat: q('[data-testid="chat-view"]'),
      members: document.querySelectorAll('[data-testid="member-row"]').length,
      fallbacks: [...document.querySelectorAll('[data-testid^="boundary-"]')].map((e) => e.dataset.testid),
      messages: [...document.querySelectorAll('[data-testid="message"]')].map((m) => m.textContent),
    };`);

async function shoot(app, name) {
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
        `server-records-${name}-${width}x${height}.png`,
      ),
    );
  }
  await setViewport(app, 1280, 800);
}

async function openGeneral(app) {
  await click(
    app,
    '[data-testid="channel-list"] button[data-channel-name="general"]',
  );
  await element(app, '[data-testid="chat-view"] h2', { text: "# general" });
}

test("one malformed field from the server costs at most its record; the window keeps drawing", async (t) => {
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
  await signIn(app, server.url, "ada");
  await openGeneral(app);

  const counts = { tried: 0, blanked: 0, lost: 0, fallbacks: 0 };
  for (const [area, field, bad, [stream, payload]] of CASES) {
    const what = `${area} ${field} = ${JSON.stringify(bad)}`;
    counts.tried += 1;
    await server.pushEvent(stream, payload);
    // A good message after the bad record shows that the link and the log go on.
    const canary = `after ${area} ${field} #${counts.tried}`;
    await bea.request("message.send", {
      channelId: "ch-general",
      body: canary,
      replyToId: null,
      attachments: [],
    });
    const state = await waitFor(
      async () => {
        const now = await windowState(app);
        return !now.shell || now.messages.some((m) => m.includes(canary))
          ? now
          : null;
      },
      { what: `the message after ${what}` },
    ).catch(() => null);
    if (!state?.shell) counts.blanked += 1;
    else if (!state.messages.some((m) => m.includes(canary))) counts.lost += 1;
    counts.fallbacks += state?.fallbacks.length ?? 0;
    assert.ok(state?.shell, `the shell draws after ${what}`);
    assert.ok(state.chat, `the chat draws after ${what}`);
    assert.ok(state.members > 0, `the member pane draws after ${what}`);
    assert.deepEqual(state.fallbacks, [], `nothing falls back after ${what}`);
  }

  // An operations change with fields of the wrong kind, then the operations screen.
  const snapshot = await server.opsSnapshot();
  const operationId = snapshot.operations[0].id;
  for (const [field, bad] of [
    ["name", OBJ],
    ["position", "abc"],
  ]) {
    counts.tried += 1;
    await server.pushOps({
      type: "upsertUnit",
      unit: {
        ...snapshot.units[0],
        id: `unit-bad-${field}`,
        operationId,
        [field]: bad,
      },
    });
  }
  await goToSection(app, "operations");
  const ops = await waitFor(
    async () => {
      const now = await windowState(app);
      return now.shell ? now : null;
    },
    { what: "the operations screen" },
  ).catch(() => null);
  if (!ops?.shell) counts.blanked += 1;
  assert.ok(ops?.shell, "the shell draws on the operations screen");
  assert.deepEqual(ops.fallbacks, []);

  await openGeneral(app);
  await shoot(app, "after-table");
  console.log(
    `e2e: server records: ${counts.tried} inputs tried, ${counts.blanked} windows blanked, ` +
      `${counts.lost} later messages lost, ${counts.fallbacks} parts fell back`,
  );
  assert.deepEqual(
    { blanked: counts.blanked, lost: counts.lost },
    { blanked: 0, lost: 0 },
  );
});

test("a poisoned history opens again after a restart", async (t) => {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
  });
  await server.seed({
    accounts: ACCOUNTS,
    channels: CHANNELS,
    messages: [
      message("hist-1", {
        body: "before the poisoned one",
        sentAt: "2026-03-01T18:00:00Z",
      }),
      message("hist-2", {
        body: 12345,
        reactions: "abc",
        sentAt: "2026-03-01T18:01:00Z",
      }),
      message("hist-3", {
        body: "after the poisoned one",
        sentAt: "2026-03-01T18:02:00Z",
      }),
    ],
  });
  const stateDir = await mkdtemp(path.join(place.dir, "state-"));
  let app = await startProgram({ stateDir, windowManager: true });
  await signIn(app, server.url, "ada");
  await openGeneral(app);
  await app.close();

  app = await startProgram({ stateDir, windowManager: true });
  t.after(() => app.close());
  await element(app, '[data-testid="connection-badge"][data-state="online"]');
  await element(app, '[data-testid="chat-view"] h2', { text: "# general" });
  const state = await waitFor(
    async () => {
      const now = await windowState(app);
      return now.messages.length >= 3 ? now : null;
    },
    { what: "the history of #general" },
  );
  assert.ok(state.shell, "the shell draws after the restart");
  assert.ok(state.messages.some((m) => m.includes("before the poisoned one")));
  assert.ok(state.messages.some((m) => m.includes("after the poisoned one")));
  assert.deepEqual(state.fallbacks, []);
  await shoot(app, "poisoned-history");
});
