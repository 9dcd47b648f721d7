import type { SentFrame } from "../../test/server";
import { describe, expect, it } from "vitest";
import { manualClock } from "../../test/env";
import {
  type BridgeSocket,
  OverlayBridgeClient,
  REVOKED_TEXT,
} from "./overlayClient";

type Obj = Record<string, unknown>;

type Answer = { result?: unknown; error?: { code: number; message: string } };

/** Sockets the test opens, drives and answers; `answer` maps a method to its reply. */
function bridge(answer: (method: string, params: Obj) => Answer | null) {
  const sockets: (BridgeSocket & { sent: SentFrame[]; closed: boolean })[] = [];
  const factory = () => {
    const s = {
      sent: [] as SentFrame[],
      closed: false,
      onopen: null as (() => void) | null,
      onmessage: null as ((e: { data: unknown }) => void) | null,
      onclose: null as (() => void) | null,
      onerror: null as (() => void) | null,
      send(text: string) {
        const frame = JSON.parse(text);
        s.sent.push(frame);
        const reply = answer(frame.payload.method, frame.payload.params);
        if (reply)
          queueMicrotask(() =>
            s.onmessage?.({
              data: JSON.stringify({
                v: 2,
                kind: "res",
                id: frame.id,
                payload: reply,
              }),
            }),
          );
      },
      close() {
        s.closed = true;
      },
    };
    sockets.push(s);
    return s;
  };
  const event = (s: BridgeSocket, delta: object) =>
    s.onmessage?.({
      data: JSON.stringify({
        v: 2,
        kind: "event",
        stream: "bridge",
        seq: 0,
        payload: { delta },
      }),
    });
  return { sockets, factory, event };
}

const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

const happy = (method: string): Answer | null => {
  switch (method) {
    case "bridge.hello":
      return { result: { protocol: 1 } };
    case "bridge.pair":
      return { result: { device: { deviceId: "dev-9" }, credential: "sec" } };
    case "bridge.auth":
      return { result: { seq: 0 } };
    case "bridge.subscribe":
      return {
        result: {
          seq: 5,
          context: { operationName: "Night run" },
          actions: { actions: [{ id: "a1", expectedRevision: 3 }] },
        },
      };
    case "bridge.action":
      return { result: { outcome: "performed" } };
  }
  return null;
};

describe("the overlay's bridge client", () => {
  it("says hello, pairs once, authenticates and subscribes, then reconnects without pairing", async () => {
    const b = bridge(happy);
    const clock = manualClock();
    const c = new OverlayBridgeClient({
      socketFactory: b.factory,
      timers: clock,
    });
    c.connect("ws://127.0.0.1:8799", "123456");
    b.sockets[0]!.onopen?.();
    await flush();
    expect(b.sockets[0]!.sent.map((f) => [f.id, f.payload.method])).toEqual([
      ["1", "bridge.hello"],
      ["2", "bridge.pair"],
      ["3", "bridge.auth"],
      ["4", "bridge.subscribe"],
    ]);
    expect(b.sockets[0]!.sent[0]).toEqual({
      v: 1,
      kind: "req",
      id: "1",
      payload: { method: "bridge.hello", params: { protocol: 1 } },
    });
    expect(b.sockets[0]!.sent[1].payload.params).toEqual({
      code: "123456",
      label: "This computer's overlay",
      deviceKind: "overlay",
    });
    expect(b.sockets[0]!.sent[2].payload.params).toEqual({
      deviceId: "dev-9",
      credential: "sec",
    });
    expect(c.state).toBe("live");
    expect(c.seq).toBe(5);
    expect(c.context?.operationName).toBe("Night run");
    expect(c.deck.map((a) => a.id)).toEqual(["a1"]);

    b.sockets[0]!.onclose?.();
    expect(c.state).toBe("error");
    expect(c.error).toBe("the bridge closed the connection");
    clock.advance(500);
    b.sockets[1]!.onopen?.();
    await flush();
    expect(b.sockets[1]!.sent.map((f) => f.payload.method)).toEqual([
      "bridge.hello",
      "bridge.auth",
      "bridge.subscribe",
    ]);
  });

  it("waits 500, 1000, 2000, then 5000 ms between failed attempts", async () => {
    const b = bridge((method) =>
      method === "bridge.hello"
        ? { error: { code: 426, message: "hello first" } }
        : null,
    );
    const clock = manualClock();
    const c = new OverlayBridgeClient({
      socketFactory: b.factory,
      timers: clock,
    });
    c.connect("ws://x", "1");
    const waits: number[] = [];
    for (let i = 0; i < 5; i++) {
      b.sockets[i]!.onopen?.();
      await flush();
      expect(c.state).toBe("error");
      expect(c.error).toBe("hello first");
      let waited = 0;
      while (b.sockets.length === i + 1) {
        clock.advance(100);
        waited += 100;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([500, 1000, 2000, 5000, 5000]);
    c.disconnect();
    clock.advance(10_000);
    expect(b.sockets).toHaveLength(6);
    expect(c.state).toBe("idle");
  });

  it("stops for good on 401 and on a revoking delta", async () => {
    const b = bridge((method) =>
      method === "bridge.auth"
        ? { error: { code: 401, message: "device revoked" } }
        : happy(method),
    );
    const clock = manualClock();
    const c = new OverlayBridgeClient({
      socketFactory: b.factory,
      timers: clock,
    });
    c.connect("ws://x", "1");
    b.sockets[0]!.onopen?.();
    await flush();
    expect([c.state, c.error]).toEqual(["revoked", "device revoked"]);
    clock.advance(60_000);
    expect(b.sockets).toHaveLength(1);

    const live = bridge(happy);
    const d = new OverlayBridgeClient({
      socketFactory: live.factory,
      timers: clock,
    });
    d.connect("ws://x", "1");
    live.sockets[0]!.onopen?.();
    await flush();
    live.event(live.sockets[0]!, { seq: 6, revoked: true });
    live.sockets[0]!.onclose?.();
    expect([d.state, d.error]).toEqual(["revoked", REVOKED_TEXT]);
    expect(live.sockets[0]!.closed).toBe(true);
    clock.advance(60_000);
    expect(live.sockets).toHaveLength(1);
  });

  it("applies the next delta, subscribes again after a gap, and presses with the held seq", async () => {
    const b = bridge(happy);
    const c = new OverlayBridgeClient({
      socketFactory: b.factory,
      timers: manualClock(),
      now: () => 1234,
    });
    c.connect("ws://x", "1");
    const s = b.sockets[0]!;
    s.onopen?.();
    await flush();
    b.event(s, { seq: 6, context: { operationName: "Dawn" } });
    expect([c.seq, c.context?.operationName]).toEqual([6, "Dawn"]);
    expect(c.deck.map((a) => a.id)).toEqual(["a1"]);
    b.event(s, { seq: 8 });
    await flush();
    expect(s.sent.at(-1)!.payload.method).toBe("bridge.subscribe");
    expect(c.seq).toBe(5);
    s.onmessage?.({ data: "not json" });

    await c.press({ id: "a1", expectedRevision: 3 });
    expect(s.sent.at(-1)!.payload.params).toEqual({
      actionId: "a1",
      seq: 5,
      expectedRevision: 3,
      idempotencyKey: "overlay-a1-5-1234",
    });
    expect(c.lastOutcome).toEqual({
      actionId: "a1",
      action: { id: "a1", expectedRevision: 3 },
      ok: true,
      message: "performed",
    });
    expect(c.pressing).toBe("");
  });

  it("applies any delta while it holds seq 0, and a stale press subscribes again", async () => {
    const b = bridge((method) =>
      method === "bridge.subscribe"
        ? { result: { seq: 0, context: null, actions: null } }
        : method === "bridge.action"
          ? { error: { code: 409, message: "stale" } }
          : happy(method),
    );
    const c = new OverlayBridgeClient({
      socketFactory: b.factory,
      timers: manualClock(),
    });
    c.connect("ws://x", "1");
    const s = b.sockets[0]!;
    s.onopen?.();
    await flush();
    b.event(s, { seq: 7 });
    expect(c.seq).toBe(7);
    await c.press({ id: "a1", expectedRevision: 3 });
    await flush();
    expect(c.lastOutcome).toEqual({
      actionId: "a1",
      action: { id: "a1", expectedRevision: 3 },
      ok: false,
      message: "stale",
    });
    expect(s.sent.at(-1)!.payload.method).toBe("bridge.subscribe");
  });
});
