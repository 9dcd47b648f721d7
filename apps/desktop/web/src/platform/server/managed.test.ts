import { describe, expect, it } from "vitest";
import { EventBus } from "../host/events";
import {
  type ManagedHost,
  managedPoster,
  managedSocketFactory,
} from "./managed";
import { EnvelopeClient } from "../../base/server/envelope";
import { manualClock } from "../../test/env";

type Obj = Record<string, unknown>;

/**
 * The managed-connection commands as the program answers them, for tests:
 * each "managed_open" is answered by the test.
 */
function managedHost() {
  const bus = new EventBus();
  const calls: { command: string; args: Obj }[] = [];
  const opens: ((answer: unknown, error?: string) => void)[] = [];
  const failSend = { text: null as string | null };
  const host: ManagedHost & { fire(e: string, p: unknown): void } = {
    listen: (event, handler) => bus.listen(event, handler),
    fire: (e, p) => bus.fire(e, p),
    async invokeRaw(command, args = {}) {
      calls.push({ command, args });
      if (command === "managed_open")
        return new Promise((resolve, reject) =>
          opens.push((answer, error) =>
            error ? reject(error) : resolve(answer),
          ),
        );
      if (command === "managed_send" && failSend.text) throw failSend.text;
      return null;
    },
  };
  return { host, calls, opens, failSend };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe("managed sockets", () => {
  it("passes frames that came before the open on in order, then sends what was written", async () => {
    const { host, calls, opens } = managedHost();
    const socket = managedSocketFactory(host, "wing.example.net", () => {})();
    const seen: string[] = [];
    const log: string[] = [];
    socket.onmessage = (t) => seen.push(t);
    socket.onopen = () => log.push(`open after ${seen.length}`);
    socket.send("early write");
    host.fire("managed://frame", { id: 7, text: "one" });
    host.fire("managed://frame", { id: 8, text: "other connection" });
    host.fire("managed://frame", { id: 7, text: "two" });
    expect(calls[0]).toEqual({
      command: "managed_open",
      args: { name: "wing.example.net" },
    });
    opens[0]({ id: 7, firstContact: null, needsInvite: null });
    await tick();
    expect(seen).toEqual(["one", "two"]);
    expect(log).toEqual(["open after 2"]);
    expect(calls[1]).toEqual({
      command: "managed_send",
      args: { id: 7, text: "early write" },
    });
    host.fire("managed://frame", { id: 8, text: "ignored" });
    host.fire("managed://frame", { id: 7, text: "three" });
    socket.send("later");
    expect(seen).toEqual(["one", "two", "three"]);
    expect(calls[2].args).toEqual({ id: 7, text: "later" });
  });

  it("reports the end with its reason once, and closes the host's connection", async () => {
    const { host, calls, opens } = managedHost();
    const socket = managedSocketFactory(host, "a.b", () => {})();
    const log: string[] = [];
    socket.onerror = (e) => log.push(`error ${(e as Error).message}`);
    socket.onclose = () => log.push("close");
    opens[0]({ id: 3, firstContact: null, needsInvite: null });
    await tick();
    host.fire("managed://closed", { id: 4, why: "" });
    host.fire("managed://closed", {
      id: 3,
      why: "the server sent 5 bytes of binary",
    });
    socket.close();
    expect(log).toEqual(["error the server sent 5 bytes of binary", "close"]);
    expect(calls.filter((c) => c.command === "managed_close")).toEqual([
      { command: "managed_close", args: { id: 3 } },
    ]);
  });

  it("hands frames and the end to its deliverer in order; a local close drops what still waits", async () => {
    const { host, opens } = managedHost();
    const waiting: (() => void)[] = [];
    const run = () => waiting.splice(0).forEach((work) => work());
    const factory = managedSocketFactory(
      host,
      "a.b",
      () => {},
      (work) => {
        waiting.push(work);
      },
    );
    const log: string[] = [];
    const watch = (socket: ReturnType<typeof factory>) => {
      socket.onmessage = (t) => log.push(t);
      socket.onclose = () => log.push("close");
      return socket;
    };

    watch(factory());
    opens[0]({ id: 1, firstContact: null, needsInvite: null });
    await tick();
    host.fire("managed://frame", { id: 1, text: "one" });
    host.fire("managed://closed", { id: 1, why: "" });
    host.fire("managed://frame", { id: 1, text: "two" });
    expect(log).toEqual([]);
    run();
    expect(log).toEqual(["one", "close"]);

    log.length = 0;
    const second = watch(factory());
    opens[1]({ id: 2, firstContact: null, needsInvite: null });
    await tick();
    host.fire("managed://frame", { id: 2, text: "late" });
    second.close();
    run();
    expect(log).toEqual(["close"]);
  });

  it("a server nobody vouched for goes to the trust prompt and the client keeps retrying", async () => {
    const { host, calls, opens } = managedHost();
    const trust: unknown[] = [];
    const clock = manualClock();
    const states: string[] = [];
    const client = new EnvelopeClient({
      factory: managedSocketFactory(host, "a.b", (t) => trust.push(t)),
      client: { name: "n", version: "v", platform: "desktop" },
      caps: [],
      auth: "tok",
      timers: clock,
      now: clock.now,
      random: () => 0.999,
      onStateChange: (s) => states.push(s),
    });
    client.connect();
    opens[0]({
      id: null,
      firstContact: null,
      needsInvite: { name: "a.b", why: "Never seen." },
    });
    await tick();
    expect(trust).toEqual([
      { needsInvite: { name: "a.b", why: "Never seen." } },
    ]);
    expect(client.state).toBe("reconnecting");
    clock.advance(499);
    expect(opens).toHaveLength(2);
    opens[1](
      null,
      "a.b does not point at a server right now. Nothing was sent.",
    );
    await tick();
    clock.advance(998);
    expect(opens).toHaveLength(2);
    clock.advance(1);
    expect(opens).toHaveLength(3);
    expect(states).not.toContain("open");
    expect(calls.some((c) => c.command === "managed_send")).toBe(false);
  });

  it("an open answering no id closes with the name", async () => {
    const { host, opens } = managedHost();
    const socket = managedSocketFactory(host, "a.b", () => {})();
    const errors: string[] = [];
    socket.onerror = (e) => errors.push((e as Error).message);
    opens[0]({ id: null, firstContact: null, needsInvite: null });
    await tick();
    expect(errors).toEqual(["a.b did not open a connection"]);
  });

  it("a failed send is reported as a socket error", async () => {
    const { host, opens, failSend } = managedHost();
    const socket = managedSocketFactory(host, "a.b", () => {})();
    const errors: string[] = [];
    socket.onerror = (e) => errors.push((e as Error).message);
    opens[0]({ id: 1, firstContact: null, needsInvite: null });
    await tick();
    failSend.text = "that connection is not open";
    socket.send("x");
    await tick();
    expect(errors).toEqual(["that connection is not open"]);
  });

  it("signs in through managed_http and passes its failure sentence on", async () => {
    const calls: Obj[] = [];
    let fail = false;
    const host: ManagedHost = {
      listen: () => () => {},
      async invokeRaw(command, args) {
        calls.push({ command, args });
        if (fail) throw "a.b could not be reached: connection refused";
        return { status: 404, json: null };
      },
    };
    const poster = managedPoster(host, "a.b");
    expect(await poster.post("/auth/login", { x: 1 })).toEqual({
      status: 404,
      json: null,
    });
    expect(calls[0]).toEqual({
      command: "managed_http",
      args: { name: "a.b", path: "/auth/login", body: { x: 1 } },
    });
    fail = true;
    await expect(poster.post("/auth/login", {})).rejects.toThrow(
      "a.b could not be reached: connection refused",
    );
  });
});
