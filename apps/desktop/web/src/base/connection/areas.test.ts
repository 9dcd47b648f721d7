// Each area of the connection can be followed on its own, while followers of
// the whole connection still hear every change.
import { describe, expect, it } from "vitest";
import { ServerConnection } from "./connection";
import { sessionStore } from "../server/session";
import { memoryStore } from "../env";
import { manualClock } from "../../test/env";
import { fakeSockets, scriptedPoster, signedIn } from "../../test/server";

const ADDRESS = "http://127.0.0.1:1";

async function online() {
  const clock = manualClock(1_700_000_000_000);
  const net = fakeSockets();
  const { poster } = scriptedPoster({ "/auth/login": [signedIn("tok", "me")] });
  const conn = new ServerConnection({
    address: ADDRESS,
    poster,
    socketFactory: net.factory,
    sessionStore: sessionStore(memoryStore(), ADDRESS),
    device: { name: "Corvalen Desktop", platform: "desktop" },
    timers: clock,
    now: clock.now,
    random: () => 0.5,
    defer: (fn) => queueMicrotask(fn),
  });
  await conn.connect("ada", "password1");
  net.current!.open();
  net.current!.welcome();
  const event = (payload: unknown) =>
    net.current!.frame("event", { payload, stream: null, seq: null });
  return { conn, event };
}

describe("areas of the connection", () => {
  it("an event reaches the area that follows its type and the whole connection, not the other areas", async () => {
    const { conn, event } = await online();
    const heard = { chat: 0, presence: 0, hub: 0, all: 0 };
    conn.chat.subscribe(() => heard.chat++);
    conn.presence.subscribe(() => heard.presence++);
    conn.hub.subscribe(() => heard.hub++);
    conn.subscribe(() => heard.all++);
    event({
      type: "presence",
      presence: { userId: "u2", state: "online", customStatus: null },
    });
    expect(heard).toEqual({ chat: 0, presence: 1, hub: 0, all: 1 });
    expect(conn.snapshot().presences.get("u2")?.state).toBe("online");
    event({ type: "typing", channelId: "c1", userId: "u2", typing: true });
    expect(conn.presence.state.typing.get("c1")).toEqual(["u2"]);
    expect(heard.chat).toBe(0);
  });

  it("a per-area client tells its own subscribers and the connection's", async () => {
    const { conn, event } = await online();
    let automation = 0;
    let all = 0;
    conn.automation.subscribe(() => automation++);
    conn.subscribe(() => all++);
    event({ type: "automationNotice", executionId: "x1", text: "go" });
    event({ type: "automationNotice", executionId: "x1", text: "again" });
    expect(conn.automation.notices.map((n) => n.text)).toEqual(["go"]);
    expect([automation, all]).toEqual([1, 1]);
  });
});
