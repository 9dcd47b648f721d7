// The server link against the test community server: real HTTP and real
// WebSockets on 127.0.0.1, nothing faked.
import { describe, expect, it, onTestFinished } from "vitest";
import { startCommunityServer } from "../../../../../../tests/community-server/index.mjs";
import { ServerConnection } from "../../base/connection/connection";
import { sessionStore } from "../../base/server/session";
import { memoryStore } from "../../base/env";
import { globalClock } from "../../test/env";
import { directPoster, directSocketFactory } from "./direct";

async function until(what: string, test: () => boolean): Promise<void> {
  const started = Date.now();
  while (!test()) {
    if (Date.now() - started > 10_000)
      throw new Error(`never happened: ${what}`);
    await new Promise((r) => setTimeout(r, 5));
  }
}

function connectionTo(url: string) {
  const clock = globalClock();
  const conn = new ServerConnection({
    address: url,
    poster: directPoster(url, (input, init) => fetch(input, init)),
    socketFactory: directSocketFactory(url, WebSocket),
    sessionStore: sessionStore(memoryStore(), url),
    device: { name: "Corvalen Desktop · Linux", platform: "desktop" },
    timers: clock,
    now: clock.now,
    random: Math.random,
  });
  onTestFinished(() => conn.dispose());
  return conn;
}

const ON_OPEN = [
  "server.roles",
  "server.me",
  "server.members",
  "category.list",
  "server.info",
  "ops.snapshot",
  "actions.available",
  "dock.snapshot",
  "schedule.snapshot",
  "onboarding.state",
  "knowledge.list",
  "training.state",
  "training.reminders",
  "channel.list",
  "channel.summaries",
];

describe("the server link against the test community server", () => {
  it("signs in, opens in order, carries chat both ways and resumes after a drop without losing an event", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: {
        accounts: [
          { username: "ada", password: "password1", displayName: "Ada" },
          { username: "bob", password: "password2", displayName: "Bob" },
        ],
      },
    });
    const ada = connectionTo(server.url);
    const bob = connectionTo(server.url);

    await ada.connect("ada", "password1", true);
    await until("ada online", () => ada.state === "online");
    const adaId = ada.selfId();
    await until("the channels", () => ada.channelList().length === 2);
    const adaRequests = () =>
      server
        .received()
        .requests.filter((r) => r.accountId === adaId)
        .map((r) => r.method);
    expect(adaRequests()).toEqual(ON_OPEN);
    expect(server.received().http[0]).toMatchObject({
      path: "/auth/login",
      status: 200,
      body: {
        device: { name: "Corvalen Desktop · Linux", platform: "desktop" },
        remember: true,
      },
    });

    await bob.connect("bob", "password2");
    await until("bob online", () => bob.state === "online");

    const sent = await ada.sendMessage("ch-general", "o7 pilots");
    expect(sent).toMatchObject({ body: "o7 pilots", authorId: adaId });
    await until("bob sees it", () => bob.messagesIn("ch-general").length === 1);
    expect(bob.unreadIn("ch-general")).toBe(1);
    await until("ada's name", () => bob.displayNameOf(adaId) === "Ada");
    expect(ada.messagesIn("ch-general").map((m) => m.body)).toEqual([
      "o7 pilots",
    ]);

    // The link drops; a message arrives meanwhile and one is written offline.
    server.dropConnections();
    await until("ada notices", () => ada.state === "reconnecting");
    await bob.sendMessage("ch-general", "while you were away");
    const queued = await ada.sendMessage("ch-general", "written offline");
    expect(queued).toBeNull();
    await until("ada back", () => ada.state === "online");
    await until(
      "nothing lost",
      () => ada.messagesIn("ch-general").length === 3,
    );
    expect(
      ada
        .messagesIn("ch-general")
        .map((m) => m.body)
        .sort(),
    ).toEqual(["o7 pilots", "while you were away", "written offline"].sort());
    expect(ada.pendingCount).toBe(0);
    const resumed = server.received().hellos.at(-1);
    expect(resumed.resume.cursors).toContainEqual({ stream: "chat", seq: 1 });
    expect(
      server
        .received()
        .idempotencyKeys.filter((k) => k.method === "message.send"),
    ).toHaveLength(3);
  });

  it("signing out revokes the token on the server", async () => {
    const server = await startCommunityServer({
      cleanup: onTestFinished,
      seed: { accounts: [{ username: "ada", password: "password1" }] },
    });
    const ada = connectionTo(server.url);
    await ada.connect("ada", "password1", true);
    await until("online", () => ada.state === "online");
    const token = ada.auth.token!;
    expect(await ada.logout()).toEqual({ server: "revoked" });
    expect(ada.state).toBe("offline");
    expect(server.core.store.tokens.has(token)).toBe(false);
  });
});
