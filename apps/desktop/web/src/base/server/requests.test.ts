import { describe, expect, it, vi } from "vitest";
import {
  ActionsClient,
  CatalogClient,
  KnowledgeClient,
  PositionsClient,
  TrainingClient,
} from "./clients";
import { DockClient } from "../dock/client";
import { OpsClient } from "../ops/client";
import type { RequestHooks } from "./domain";
import {
  OpsError,
  errorText,
  isRetriable,
  newIdempotencyKey,
  toOpsError,
} from "./errors";
import { METHODS, ALL_METHODS } from "./methods";
import { OUTBOX_LIMIT, Outbox, outboxId } from "./outbox";
import { manualClock } from "../../test/env";

/** Hooks whose requests the test answers one by one. */
function hooks(online = true) {
  const clock = manualClock(1_700_000_000_000);
  const sent: {
    method: string;
    params: unknown;
    answer(v: unknown): void;
    fail(e: unknown): void;
  }[] = [];
  let emits = 0;
  const h: RequestHooks & { online: boolean } = {
    online,
    request: (method, params) =>
      new Promise((answer, fail) =>
        sent.push({ method, params, answer, fail }),
      ),
    isOnline: () => h.online,
    emit: () => void emits++,
    selfId: () => "acc-1",
    current: () => ({ snapshot: null, viewerId: "acc-1", link: "online" }),
    timers: clock,
    now: clock.now,
    random: () => 0.123456789,
  };
  return { h, sent, clock, emits: () => emits };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("request failures", () => {
  it.each([
    ["plain text", new OpsError(500, "x"), true],
    ["a server refusal", new OpsError(403, "denied"), false],
    ["stale", new OpsError(409, "stale"), false],
    [
      "contended",
      new OpsError(409, "idempotency record contended: try again"),
      true,
    ],
    ["offline", new OpsError("offline", "offline — change not sent"), false],
    ["unavailable", new OpsError(503, "busy"), true],
    ["not an OpsError", new Error("boom"), true],
  ])("%s may be sent again: %s", (_, error, retriable) => {
    expect(isRetriable(error)).toBe(retriable);
  });

  it("gives every failure a code and a message", () => {
    expect(toOpsError({ code: 403, message: "denied" })).toMatchObject({
      code: 403,
      message: "denied",
    });
    expect(toOpsError({ code: 404 })).toMatchObject({
      code: 404,
      message: "request failed",
    });
    expect(toOpsError(new Error("ws-client: connection lost"))).toMatchObject({
      code: 500,
      message: "ws-client: connection lost",
    });
    expect(toOpsError("x")).toMatchObject({
      code: 500,
      message: "request failed",
    });
    expect(errorText("  ")).toBe("Something went wrong. Please try again.");
    expect(errorText({ message: " nope " })).toBe("nope");
    expect(errorText(42, "fallback")).toBe("fallback");
  });

  it("makes keys from the method, the time and a random fraction", () => {
    expect(newIdempotencyKey("ops.order.issue", 36 ** 3, () => 0.5)).toBe(
      "ops.order.issue#1000-i0000000",
    );
    expect(outboxId(35, () => 0)).toBe("obx_z_000000");
  });

  it("names 293 methods in 26 namespaces, each beginning with its namespace", () => {
    expect(Object.keys(METHODS)).toHaveLength(26);
    expect(ALL_METHODS).toHaveLength(293);
    expect(new Set(ALL_METHODS).size).toBe(293);
    for (const [ns, names] of Object.entries(METHODS))
      for (const name of names) expect(name.startsWith(ns + ".")).toBe(true);
  });
});

describe("the outbox", () => {
  const entry = (id: string) => ({
    id,
    op: {
      channelId: "c",
      body: id,
      replyToId: null,
      attachments: [],
      session: 1,
      idempotencyKey: id,
    },
  });

  it("keeps at most 200 messages, dropping the oldest, and ignores repeats and empty ids", () => {
    const box = new Outbox();
    for (let i = 1; i <= OUTBOX_LIMIT + 1; i++) box.add(entry(`m${i}`));
    box.add(entry("m5"));
    box.add(entry(""));
    const ids = box.list().map((e) => e.id);
    expect(ids).toHaveLength(200);
    expect(ids[0]).toBe("m2");
    expect(ids.at(-1)).toBe("m201");
    box.remove("m2");
    expect(box.size).toBe(199);
  });
});

describe("per-area clients", () => {
  it("two loads share one request, even while offline, and a failure keeps the old data", async () => {
    const t = hooks(false);
    const k = new KnowledgeClient(t.h);
    const a = k.load();
    const b = k.load();
    expect(a).toBe(b);
    expect(t.sent).toHaveLength(1);
    t.sent[0].fail(new Error("ws-client: not connected"));
    await a;
    expect(k.loadError).toBe("ws-client: not connected");
    const c = k.load();
    t.sent[1].answer({ docs: [{ id: "d1" }] });
    await c;
    expect(k.data).toEqual({ docs: [{ id: "d1" }] });
    const d = k.load();
    t.sent[2].answer({ nope: true });
    await d;
    expect(k.data).toEqual({ docs: [{ id: "d1" }] });
    expect(k.loaded).toBe(true);
  });

  it("the dock runs exactly one more load for calls during a load, and invalidates once", async () => {
    const t = hooks();
    const dock = new DockClient(t.h);
    void dock.load();
    expect(dock.state).toBe("loading");
    void dock.load();
    void dock.load();
    t.sent[0].answer({ lanes: [] });
    await flush();
    expect(dock.state).toBe("ready");
    expect(t.sent).toHaveLength(2);
    t.sent[1].fail({ code: 500 });
    await flush();
    expect(dock.state).toBe("ready");
    expect(dock.error).toBe("dock unavailable");
    dock.invalidate();
    t.clock.advance(200);
    dock.invalidate();
    t.clock.advance(50);
    expect(t.sent).toHaveLength(3);
    t.h.online = false;
    dock.reset();
    await dock.load();
    expect(t.sent).toHaveLength(3);
    expect(dock.state).toBe("idle");
  });

  it("follows the ops stream: next seq applies, a gap reloads, an old seq is ignored", async () => {
    const t = hooks();
    const ops = new OpsClient(t.h);
    ops.onEvent({ seq: 1 });
    expect(t.sent).toHaveLength(0);
    const load = ops.load();
    t.sent[0].answer({ seq: 5, orders: [{ id: "o1", revision: 4 }] });
    await load;
    ops.onEvent({ seq: 5 });
    ops.onEvent({ seq: 6 });
    expect(ops.data.seq).toBe(6);
    expect(t.sent).toHaveLength(1);
    ops.onEvent({ seq: 8 });
    expect(t.sent.map((s) => s.method)).toEqual([
      "ops.snapshot",
      "ops.snapshot",
    ]);
  });

  it("guarded writes carry the record's revision (0 when unknown) and a key; offline sends nothing", async () => {
    const t = hooks();
    const ops = new OpsClient(t.h);
    const load = ops.load();
    t.sent[0].answer({ seq: 1, orders: [{ id: "o1", revision: 4 }] });
    await load;
    void ops.guarded(
      "ops.order.setStatus",
      { id: "o1" },
      { target: { list: "orders", id: "o1" } },
    );
    void ops.guarded(
      "ops.order.setStatus",
      { id: "o9" },
      { target: { list: "orders", id: "o9" } },
    );
    void ops.guarded(
      "ops.order.setStatus",
      { id: "o1" },
      { expectedRevision: 2, idempotencyKey: "k-earlier" },
    );
    expect(t.sent.slice(1).map((s) => s.params)).toEqual([
      {
        id: "o1",
        expectedRevision: 4,
        idempotencyKey: expect.stringMatching(
          /^ops\.order\.setStatus#[0-9a-z]+-[0-9a-z]{8}$/,
        ),
      },
      { id: "o9", expectedRevision: 0, idempotencyKey: expect.any(String) },
      { id: "o1", expectedRevision: 2, idempotencyKey: "k-earlier" },
    ]);
    t.h.online = false;
    await expect(ops.guarded("ops.order.setStatus", {})).rejects.toMatchObject({
      code: "offline",
      message: "offline — change not sent",
    });
    expect(t.sent).toHaveLength(4);
  });
});

describe("clients with rules of their own", () => {
  it("a position list overtaken by a newer one is superseded; 403 withdraws access", async () => {
    const t = hooks();
    const positions = new PositionsClient(t.h);
    const first = positions.list("op1");
    const second = positions.list("op1");
    t.sent[1].answer([{ accountId: "a" }]);
    t.sent[0].answer([{ accountId: "old" }]);
    await expect(first).rejects.toMatchObject({
      code: 409,
      message: "position.list superseded",
    });
    expect(await second).toEqual([{ accountId: "a" }]);
    const denied = positions.list("op1");
    t.sent[2].fail({ code: 403, message: "no" });
    await expect(denied).rejects.toMatchObject({ code: 403 });
    expect(positions.withdrawn.has("op1")).toBe(true);
    expect(positions.rows.has("op1")).toBe(false);
  });

  const ada = { accountId: "ada", operationId: "op1", observation: { x: 1 } };
  const bo = { accountId: "bo", operationId: "op1", observation: { x: 2 } };
  const ada2 = { ...ada, observation: { x: 9 } };
  it.each([
    ["upsert adds a member", { kind: "upsert", row: bo }, [ada, bo]],
    ["upsert replaces the member's row", { kind: "upsert", row: ada2 }, [ada2]],
    [
      "upsert of another operation's row",
      { kind: "upsert", row: { ...bo, operationId: "op2" } },
      [ada],
    ],
    ["upsert without a row", { kind: "upsert" }, [ada]],
    ["remove by account", { kind: "remove", accountId: "ada" }, []],
    ["remove by row", { kind: "remove", row: { accountId: "ada" } }, []],
    [
      "remove of someone not listed",
      { kind: "remove", accountId: "bo" },
      [ada],
    ],
  ])("a pushed position: %s", async (_name, change, rows) => {
    const t = hooks();
    const positions = new PositionsClient(t.h);
    const listed = positions.list("op1");
    t.sent[0].answer({ rows: [ada] });
    await listed;
    positions.update({ operationId: "op1", ...change });
    positions.update({ operationId: "op9", kind: "upsert", row: bo });
    expect(positions.rows.get("op1")).toEqual(rows);
    expect(positions.rows.has("op9")).toBe(false);
    expect(t.sent).toHaveLength(1);
  });

  it("a pushed change of another kind lists the operation again", async () => {
    const t = hooks();
    const positions = new PositionsClient(t.h);
    const listed = positions.list("op1");
    t.sent[0].answer({ rows: [ada, bo] });
    await listed;
    positions.update({ operationId: "op1", kind: "resync" });
    expect(t.sent[1]).toMatchObject({
      method: "position.list",
      params: { operationId: "op1" },
    });
    t.sent[1].answer({ rows: [bo] });
    await vi.waitFor(() => expect(positions.rows.get("op1")).toEqual([bo]));
  });

  it("a press carries the action's key, its revision when guarded, and a source only for requests", async () => {
    const t = hooks();
    const actions = new ActionsClient(t.h);
    const order = {
      id: "order.ack:o1",
      expectedRevision: 3,
      rpc: { method: "ops.order.receipt", params: { id: "o1" } },
    };
    const claim = {
      id: "request.claim:r1",
      expectedRevision: 1,
      rpc: { method: "ops.request.create", params: { kind: "x" } },
    };
    const pressed = actions.press(order);
    expect(actions.pending).toBe("order.ack:o1");
    void actions.press(claim);
    const [p1, p2] = t.sent.map((s) => s.params as Record<string, unknown>);
    expect(p1).toEqual({
      id: "o1",
      expectedRevision: 3,
      idempotencyKey: expect.stringMatching(
        /^order\.ack:o1@3#[0-9a-f]{32}\.1$/,
      ),
    });
    expect(p2).toEqual({
      kind: "x",
      idempotencyKey: expect.stringMatching(/\.2$/),
      source: "app",
    });
    t.sent[0].fail({ code: 409, message: "stale" });
    await expect(pressed).rejects.toMatchObject({ code: 409 });
    expect(t.sent.at(-1)!.method).toBe("actions.available");
  });

  it("training loads state and reminders together and adds pushed reminders once", async () => {
    const t = hooks();
    const training = new TrainingClient(t.h);
    const load = training.load();
    expect(t.sent.map((s) => s.method)).toEqual([
      "training.state",
      "training.reminders",
    ]);
    t.sent[0].answer({ tracks: [] });
    t.sent[1].answer("not a list");
    await load;
    expect(training.data.reminders).toEqual([]);
    training.addReminder({ id: "r1" });
    training.addReminder({ id: "r1" });
    expect(training.data.reminders).toEqual([{ id: "r1" }]);
  });

  it("the catalogue counts change notices, reloads only once loaded, and resets without telling", async () => {
    const t = hooks();
    const catalog = new CatalogClient(t.h);
    catalog.changed();
    expect(catalog.version).toBe(1);
    expect(t.sent).toHaveLength(0);
    const load = catalog.load();
    t.sent[0].answer([{ id: "p" }]);
    t.sent[1].answer(null);
    await load;
    expect(catalog.data).toEqual({ patches: [{ id: "p" }], providers: [] });
    catalog.changed();
    expect(t.sent).toHaveLength(4);
    const emits = t.emits();
    catalog.reset();
    expect(t.emits()).toBe(emits);
  });
});
