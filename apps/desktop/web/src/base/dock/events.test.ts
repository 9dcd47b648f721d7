// The dock and readiness clients behind a real connection: change events
// from the server reach them, and bursts collapse into one request.
import { describe, expect, it } from "vitest";
import { ServerConnection } from "../connection/connection";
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
  await conn.connect("ada", "password1", true);
  net.current!.open();
  net.current!.welcome();
  const sent = (method: string) =>
    net.current!.sent.filter(
      (f) => f.kind === "req" && f.payload.method === method,
    );
  const answerAll = <P>(method: string, result: (params: P) => unknown) => {
    for (const req of sent(method))
      if (!answered.has(req.id)) {
        answered.add(req.id);
        net.current!.frame("res", {
          id: req.id,
          payload: { result: result(req.payload.params as P) },
        });
      }
  };
  const answered = new Set<string>();
  const event = (payload: unknown) =>
    net.current!.frame("event", { payload, stream: null, seq: null });
  return { conn, clock, sent, answerAll, event };
}

const flush = () => new Promise((r) => setTimeout(r, 0));
// A change about the signed-in member.
const mine = {
  type: "upsertParticipation",
  participation: { operationId: "op-1", accountId: "me", rsvp: "yes" },
};
const result = (p: { operationId: string }) => ({
  operationId: p.operationId,
  verdict: "go",
  findings: [],
});

describe("change events reaching the dock and readiness clients", () => {
  it("five opsEvents within 250 ms give one dock load", async () => {
    const t = await online();
    t.answerAll("dock.snapshot", () => ({ lanes: ["member"] }));
    await flush();
    expect(t.sent("dock.snapshot")).toHaveLength(1);
    for (let i = 0; i < 5; i++) {
      t.event({ type: "opsEvent", event: { seq: 1 + i, op: mine } });
      t.clock.advance(40);
    }
    expect(t.sent("dock.snapshot")).toHaveLength(1);
    t.clock.advance(60);
    expect(t.sent("dock.snapshot")).toHaveLength(2);
    t.clock.advance(1000);
    expect(t.sent("dock.snapshot")).toHaveLength(2);
  });

  it("reloads the dock for a change it shows soon, for other operations' changes rarely, and for what it holds never", async () => {
    const t = await online();
    let seq = 100;
    // The dock as the server assembles it: at the newest seq.
    const dock = () => ({
      lanes: ["commander"],
      opsSeq: seq,
      active: [{ operationId: "op-live" }],
      next: { operationId: "op-next" },
    });
    t.answerAll("dock.snapshot", dock);
    await flush();
    const loads = () => t.sent("dock.snapshot").length;
    const part = (operationId: string, accountId: string) => ({
      type: "upsertParticipation",
      participation: { operationId, accountId, rsvp: "yes" },
    });
    const stream = (op: unknown, count: number, every: number) => {
      for (let i = 0; i < count; i++) {
        t.event({ type: "opsEvent", event: { seq: ++seq, op } });
        t.clock.advance(every);
        t.answerAll("dock.snapshot", dock);
      }
    };

    // Five a second about an operation without a card, for nine seconds:
    // not one reload, and one once the far wait is over.
    stream(part("op-far", "acc-2"), 45, 200);
    expect(loads()).toBe(1);
    t.clock.advance(1000);
    expect(loads()).toBe(2);
    t.answerAll("dock.snapshot", dock);
    await flush();

    // What names the member or a card's operation comes shortly.
    for (const op of [
      part("op-far", "me"),
      part("op-live", "acc-2"),
      part("op-next", "acc-3"),
    ]) {
      const before = loads();
      stream(op, 1, 250);
      expect(loads()).toBe(before + 1);
      await flush();
    }

    // A far change pending is brought forward by a near one.
    const before = loads();
    stream(part("op-far", "acc-2"), 1, 100);
    stream(part("op-live", "acc-2"), 1, 250);
    expect(loads()).toBe(before + 1);
    t.clock.advance(10_500);
    expect(loads()).toBe(before + 1);

    // Changes the dock was assembled after are never reloaded for.
    await flush();
    seq = 500;
    void t.conn.dock.load();
    t.answerAll("dock.snapshot", dock);
    await flush();
    const loaded = loads();
    t.event({
      type: "opsEvent",
      event: { seq: 500, op: part("op-live", "me") },
    });
    t.clock.advance(10_500);
    expect(loads()).toBe(loaded);
  });

  it("ten opsEvents within 300 ms give one evaluation per cached operation; an uncached one is never asked for", async () => {
    const t = await online();
    void t.conn.preflight.evaluate("op-a");
    void t.conn.preflight.evaluate("op-b");
    t.answerAll("preflight.evaluate", result);
    await flush();
    expect(t.sent("preflight.evaluate")).toHaveLength(2);

    for (let i = 0; i < 10; i++) {
      t.event({ type: "opsEvent", event: { seq: 0 } });
      t.clock.advance(25);
    }
    expect(t.sent("preflight.evaluate")).toHaveLength(2);
    t.clock.advance(60);
    const asked = t
      .sent("preflight.evaluate")
      .slice(2)
      .map((f) => f.payload.params.operationId);
    expect(asked.sort()).toEqual(["op-a", "op-b"]);
    t.answerAll("preflight.evaluate", result);
    await flush();

    t.event({ type: "preflightChanged", operationId: "op-never" });
    t.clock.advance(1000);
    expect(t.sent("preflight.evaluate")).toHaveLength(4);
  });
});
