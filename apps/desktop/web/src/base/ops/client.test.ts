import { describe, expect, it } from "vitest";
import type { RequestHooks } from "../server/domain";
import { manualClock } from "../../test/env";
import { OpsClient } from "./client";

function hooks(online = true) {
  const clock = manualClock(1_700_000_000_000);
  const sent: {
    method: string;
    params: unknown;
    answer(v: unknown): void;
    fail(e: unknown): void;
  }[] = [];
  const h: RequestHooks & { online: boolean } = {
    online,
    request: (method, params) =>
      new Promise((answer, fail) =>
        sent.push({ method, params, answer, fail }),
      ),
    isOnline: () => h.online,
    emit: () => {},
    selfId: () => "me",
    current: () => ({ snapshot: null, viewerId: "me", link: "online" }),
    timers: clock,
    now: clock.now,
    random: () => 0.123456789,
  };
  return { h, sent };
}

const flush = () => new Promise((r) => setTimeout(r, 0));
const order = (seq: number, id = `o${seq}`) => ({
  seq,
  op: { type: "upsertOrder", order: { id, revision: 1 } },
});

async function loadedAt(seq: number) {
  const t = hooks();
  const ops = new OpsClient(t.h);
  const load = ops.load();
  t.sent[0]!.answer({ seq, operations: [{ id: "op", revision: 2 }] });
  await load;
  return { ...t, ops };
}

describe("the operations client", () => {
  it("finds units and participations by operation; an event leaves other operations' lists as they were", async () => {
    const t = hooks();
    const ops = new OpsClient(t.h);
    const load = ops.load();
    const person = (operationId: string, accountId: string, revision = 1) => ({
      operationId,
      accountId,
      revision,
    });
    t.sent[0]!.answer({
      seq: 1,
      operations: [{ id: "a" }, { id: "b" }],
      units: [
        { id: "u1", operationId: "a" },
        { id: "u2", operationId: "b" },
      ],
      participations: [person("a", "p1"), person("b", "p2"), person("a", "p3")],
    });
    await load;
    const a = ops.participationsOf("a");
    const b = ops.participationsOf("b");
    const unitsA = ops.unitsOf("a");
    expect(a.map((p) => p.accountId)).toEqual(["p1", "p3"]);
    expect(ops.unitsOf("b").map((u) => u.id)).toEqual(["u2"]);
    expect(ops.participationsOf("none")).toEqual([]);
    ops.onEvent({
      seq: 2,
      op: { type: "upsertParticipation", participation: person("b", "p4") },
    });
    expect(ops.participationsOf("a")).toBe(a);
    expect(ops.unitsOf("a")).toBe(unitsA);
    expect(ops.participationsOf("b")).not.toBe(b);
    expect(ops.participationsOf("b").map((p) => p.accountId)).toEqual([
      "p2",
      "p4",
    ]);
    expect(ops.participation("a", "p3")?.accountId).toBe("p3");
    const b2 = ops.participationsOf("b");
    ops.onEvent({
      seq: 3,
      op: { type: "upsertParticipation", participation: person("a", "p3", 2) },
    });
    expect(ops.participationsOf("b")).toBe(b2);
    expect(
      ops.participationsOf("a").map((p) => [p.accountId, p.revision]),
    ).toEqual([
      ["p1", 1],
      ["p3", 2],
    ]);
    ops.onEvent({ seq: 4, op: { type: "removeOperation", id: "a" } });
    expect(ops.participationsOf("a")).toEqual([]);
    expect(ops.participation("a", "p3")).toBeUndefined();
  });

  it("lays the answer over the empty snapshot and counts loads", async () => {
    const { ops } = await loadedAt(10);
    expect(ops.loaded).toBe(true);
    expect(ops.generation).toBe(1);
    expect(ops.data.units).toEqual([]);
    expect(ops.data.operations).toHaveLength(1);
  });

  it("a duplicate or lower seq is a no-op; the next one applies", async () => {
    const { ops, sent } = await loadedAt(10);
    const before = ops.data;
    ops.onEvent(order(10));
    ops.onEvent(order(3));
    expect(ops.data).toBe(before);
    ops.onEvent(order(11));
    expect(ops.data.seq).toBe(11);
    expect(ops.data.orders).toEqual([{ id: "o11", revision: 1 }]);
    expect(sent).toHaveLength(1);
  });

  it("seq 10 with event 12: one reload, and event 13 during it starts no second one", async () => {
    const { ops, sent } = await loadedAt(10);
    ops.onEvent(order(12));
    ops.onEvent(order(13));
    expect(ops.data.seq).toBe(10);
    expect(sent.map((s) => s.method)).toEqual(["ops.snapshot", "ops.snapshot"]);
    sent[1]!.answer({ seq: 13 });
    await flush();
    expect(ops.data.seq).toBe(13);
    expect(ops.generation).toBe(2);
    expect(sent).toHaveLength(2);
  });

  it("an event dropped during a reload that is newer than its answer loads once more", async () => {
    const { ops, sent } = await loadedAt(10);
    ops.onEvent(order(12));
    ops.onEvent(order(14));
    sent[1]!.answer({ seq: 12 });
    await flush();
    expect(sent).toHaveLength(3);
    sent[2]!.answer({ seq: 14, orders: [{ id: "o14", revision: 1 }] });
    await flush();
    expect(ops.data.seq).toBe(14);
    expect(sent).toHaveLength(3);
  });

  it("a load answer older than what events already brought is ignored", async () => {
    const { ops, sent } = await loadedAt(10);
    const reload = ops.load();
    ops.onEvent(order(11));
    ops.onEvent(order(12));
    sent[1]!.answer({ seq: 11 });
    await reload;
    expect(ops.data.seq).toBe(12);
    expect(ops.data.orders.map((o) => o.id)).toEqual(["o11", "o12"]);
    expect(ops.generation).toBe(1);
  });

  it("ignores events before the first load and after a reset", async () => {
    const t = hooks();
    const ops = new OpsClient(t.h);
    ops.onEvent(order(1));
    expect(t.sent).toHaveLength(0);
    const { ops: loaded, sent } = await loadedAt(4);
    loaded.reset();
    loaded.onEvent(order(9));
    expect(sent).toHaveLength(1);
    expect(loaded.data.seq).toBe(0);
  });

  it("guarded writes take the target's revision and a key; plain writes take neither", async () => {
    const t = hooks();
    const ops = new OpsClient(t.h);
    const load = ops.load();
    t.sent[0]!.answer({
      seq: 1,
      orders: [{ id: "o1", revision: 4 }],
      participations: [
        { operationId: "op", accountId: "me", revision: 7 },
        { operationId: "op", accountId: "you", revision: 2 },
      ],
    });
    await load;
    void ops.write("ops.order.setStatus", { id: "o1", status: "completed" });
    void ops.write("ops.participation.set", { operationId: "op", rsvp: "yes" });
    void ops.write("ops.participation.set", {
      operationId: "op",
      accountId: "you",
    });
    void ops.write("ops.participation.set", { operationId: "new" });
    void ops.write("ops.operation.setStatus", { id: "op", status: "live" });
    const params = t.sent
      .slice(1)
      .map((s) => s.params as Record<string, unknown>);
    expect(params.map((p) => p.expectedRevision)).toEqual([
      4,
      7,
      2,
      0,
      undefined,
    ]);
    expect(params[0]!.idempotencyKey).toMatch(
      /^ops\.order\.setStatus#[0-9a-z]+-[0-9a-z]{8}$/,
    );
    expect(params[4]).toEqual({ id: "op", status: "live" });
  });

  it("every write while offline fails with the offline error and sends nothing", async () => {
    const t = hooks(false);
    const ops = new OpsClient(t.h);
    for (const method of ["ops.operation.create", "ops.participation.set"])
      await expect(
        ops.write(method, { operationId: "op" }),
      ).rejects.toMatchObject({
        code: "offline",
        message: "offline — change not sent",
      });
    expect(t.sent).toHaveLength(0);
  });
});
