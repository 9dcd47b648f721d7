import { describe, expect, it } from "vitest";
import {
  CHALLENGE_WITH_CREDENTIAL,
  EnvelopeClient,
  helloPayload,
  newRequestId,
} from "./envelope";
import { manualClock } from "../../test/env";
import { fakeSockets } from "../../test/server";

function client(random = () => 0.999) {
  const clock = manualClock(1_000_000);
  const net = fakeSockets();
  const states: string[] = [];
  const events: unknown[] = [];
  const fatal: string[] = [];
  const c = new EnvelopeClient({
    factory: net.factory,
    client: { name: "Corvalen Desktop", version: "0.3.1", platform: "desktop" },
    caps: ["presence", "typing", "receipts", "resume"],
    auth: "tok",
    timers: clock,
    now: clock.now,
    random,
    onEvent: (f) => events.push(f),
    onStateChange: (s) => states.push(s),
    onFatal: (code) => fatal.push(code),
  });
  const open = () => {
    c.connect();
    net.current.open();
    net.current.welcome();
  };
  return { c, clock, net, states, events, fatal, open };
}

const rejection = (p: Promise<unknown>) =>
  p.then(
    () => "resolved",
    (e) => e,
  );

describe("the session client", () => {
  it("says hello with its token, opens at the welcome and keeps the shared capabilities", () => {
    const t = client();
    t.c.connect();
    expect(t.c.state).toBe("connecting");
    t.net.current.open();
    const hello = t.net.current.last("hello")!;
    expect(hello.payload).toEqual({
      protocolVersions: [1],
      clientCaps: ["presence", "typing", "receipts", "resume"],
      auth: "tok",
      resume: null,
      client: {
        name: "Corvalen Desktop",
        version: "0.3.1",
        platform: "desktop",
      },
      identityChallenge: null,
    });
    expect(hello.id).toMatch(/^cid_[0-9a-z]+_[0-9a-z]+$/);
    t.net.current.welcome();
    expect(t.c.state).toBe("open");
    expect(t.c.negotiatedCaps).toEqual(["presence", "typing", "resume"]);
    t.net.current.frame("ping", { id: "sping_1" });
    expect(t.net.current.last("pong")).toEqual({
      v: 1,
      kind: "pong",
      id: "sping_1",
      stream: null,
      seq: null,
      payload: null,
    });
  });

  it("request ids count up across clients of the page", () => {
    const a = newRequestId(36);
    const b = newRequestId(36);
    const n = (id: string) => parseInt(id.split("_")[2], 36);
    expect(a.startsWith("cid_10_")).toBe(true);
    expect(n(b)).toBe(n(a) + 1);
  });

  it("refuses a hello that asks for proof while carrying a credential", () => {
    expect(() =>
      helloPayload({
        protocolVersions: [1],
        clientCaps: [],
        auth: "tok",
        resume: null,
        client: { name: "", version: "", platform: "" },
        identityChallenge: "abc",
      }),
    ).toThrow(CHALLENGE_WITH_CREDENTIAL);
  });

  it("matches answers by id: a result, an error object as sent, unknown ids ignored", async () => {
    const t = client();
    expect(await rejection(t.c.request("x.y", null))).toEqual(
      new Error("ws-client: not connected"),
    );
    t.open();
    const sentBefore = t.net.current.sent.length;
    const ok = t.c.request("channel.list", null);
    const denied = t.c.request("ops.order.issue", { a: 1 });
    const [req1, req2] = t.net.current.sent.slice(sentBefore);
    expect(req2.payload).toEqual({
      method: "ops.order.issue",
      params: { a: 1 },
    });
    t.net.current.frame("res", { id: "cid_unknown", payload: { result: 1 } });
    t.net.current.frame("res", {
      id: req2.id,
      payload: { error: { code: 403, message: "denied" } },
    });
    t.net.current.frame("res", { id: req1.id, payload: {} });
    expect(await ok).toBeNull();
    expect(await rejection(denied)).toEqual({ code: 403, message: "denied" });
  });

  it("a welcome choosing version 2 ends the session for good", async () => {
    const t = client();
    t.c.connect();
    t.net.current.open();
    t.net.current.welcome({ protocolVersion: 2 });
    expect(t.fatal).toEqual(["unsupportedVersion"]);
    expect(t.c.state).toBe("closed");
    t.clock.advance(60_000);
    expect(t.net.sockets).toHaveLength(1);
  });

  it("only the fatal error codes end the session; pending requests fail with the code", async () => {
    const t = client();
    t.open();
    t.net.current.frame("error", { payload: { close: "rateLimited" } });
    expect(t.c.state).toBe("open");
    const waiting = t.c.request("a.b", null);
    t.net.current.frame("error", { payload: { close: "authFailed" } });
    expect(await rejection(waiting)).toEqual(
      new Error("ws-client: fatal authFailed"),
    );
    expect(t.fatal).toEqual(["authFailed"]);
    expect(t.net.current.closed).toBe(true);
  });

  it("15 s of silence counts as a lost link at once and a new socket follows within 500 ms", async () => {
    const t = client();
    t.open();
    const waiting = t.c.request("a.b", null);
    t.clock.advance(14_999);
    t.net.current.frame("ping", { id: "p" });
    t.clock.advance(14_999);
    expect(t.net.sockets).toHaveLength(1);
    t.clock.advance(1);
    expect(t.net.sockets[0].closed).toBe(true);
    expect(t.c.state).toBe("reconnecting");
    expect(await rejection(waiting)).toEqual(
      new Error("ws-client: connection lost"),
    );
    t.clock.advance(499);
    expect(t.net.sockets).toHaveLength(2);
  });

  it("resumes the session from the last seq of each stream", () => {
    const t = client();
    t.open();
    t.net.current.frame("event", {
      stream: "chat",
      seq: 3,
      payload: { type: "read" },
    });
    t.net.current.frame("event", {
      stream: "ops",
      seq: 42,
      payload: { type: "opsEvent" },
    });
    t.net.current.frame("event", { payload: { type: "typing" } });
    expect(t.events).toHaveLength(3);
    t.net.current.drop();
    t.clock.advance(500);
    t.net.current.open();
    expect(t.net.current.last("hello")!.payload.resume).toEqual({
      session: "ses_1",
      cursors: [
        { stream: "chat", seq: 3 },
        { stream: "ops", seq: 42 },
      ],
    });
  });

  it("waits longer after each socket that closes before its welcome", () => {
    const t = client(() => 0.999);
    t.open();
    const waits: number[] = [];
    for (let i = 0; i < 8; i++) {
      const before = t.net.sockets.length;
      t.net.current.drop();
      let waited = 0;
      while (t.net.sockets.length === before) {
        t.clock.advance(1);
        waited++;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([499, 999, 1998, 3996, 7992, 15984, 29970, 29970]);
    t.net.current.open();
    t.net.current.welcome();
    expect(t.c.attempt).toBe(0);
  });

  it("a changed token drops the socket and stops; close stops for good", async () => {
    const t = client();
    t.open();
    const waiting = t.c.request("a.b", null);
    t.c.setAuth("tok");
    expect(t.c.state).toBe("open");
    t.c.setAuth("other");
    expect(await rejection(waiting)).toEqual(
      new Error("ws-client: credentials changed"),
    );
    expect(t.c.state).toBe("idle");
    t.c.connect();
    t.net.current.open();
    expect(t.net.current.last("hello")!.payload.auth).toBe("other");
    t.c.close();
    expect(t.c.state).toBe("closed");
    t.net.current.drop();
    t.clock.advance(60_000);
    expect(t.net.sockets).toHaveLength(2);
  });

  it("drops frames it cannot read and ignores a replaced socket", () => {
    const t = client();
    t.open();
    const first = t.net.current;
    first.onmessage?.("not json");
    first.onmessage?.(JSON.stringify({ v: "1", kind: "event" }));
    first.onmessage?.(JSON.stringify({ v: 1, kind: "identity" }));
    expect(t.events).toEqual([]);
    first.drop();
    t.clock.advance(500);
    first.frame("event", { payload: { type: "x" } });
    expect(t.events).toEqual([]);
  });
});
