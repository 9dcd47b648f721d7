import { describe, expect, it } from "vitest";
import type { RequestHooks } from "../server/domain";
import { manualClock } from "../../test/env";
import {
  type BridgeHost,
  BridgeManager,
  OFFLINE_PRESS,
  PUBLISH_GAP_MS,
  PRESS_NOT_OFFERED,
  PRESS_NO_ACTION,
} from "./manager";

type Obj = Record<string, unknown>;

interface Call {
  command: string;
  args: Record<string, unknown>;
}

/** A host that records commands, answers them from a table and delivers presses. */
function fakeHost(answers: Record<string, (args: Obj) => unknown> = {}) {
  const calls: Call[] = [];
  const box = { refuse: null as string | null };
  const handlers = new Set<(p: unknown) => void>();
  const host: BridgeHost = {
    invoke: async (command, args) => {
      calls.push({ command, args });
      if (command === "bridge_publish_state" && box.refuse)
        throw new Error(box.refuse);
      const answer = answers[command];
      return answer ? answer(args) : null;
    },
    listen: (_event, handler) => {
      handlers.add(handler);
      return () => void handlers.delete(handler);
    },
  };
  return {
    host,
    calls,
    handlers,
    get refuse() {
      return box.refuse;
    },
    set refuse(text: string | null) {
      box.refuse = text;
    },
    of: (command: string) => calls.filter((c) => c.command === command),
    press: (p: unknown) => [...handlers].forEach((h) => h(p)),
  };
}

function setup(
  opts: {
    online?: boolean;
    request?: (method: string, params: unknown) => Promise<unknown>;
  } = {},
) {
  const requests: { method: string; params: Obj }[] = [];
  const clock = manualClock(Date.parse("2026-01-01T10:00:00Z"));
  const view = {
    snapshot: { seq: 3 } as unknown,
    viewerId: "acc-1",
    link: "online" as "online" | "offline",
  };
  const state = { online: opts.online ?? true };
  const hooks: RequestHooks = {
    request: async (method, params) => {
      requests.push({ method, params: params as Obj });
      return opts.request ? opts.request(method, params) : { ok: true };
    },
    isOnline: () => state.online,
    emit: () => {},
    selfId: () => "acc-1",
    current: () => view,
    timers: clock,
    now: clock.now,
    random: () => 0.5,
  };
  const h = fakeHost({
    bridge_status: () => ({
      running: true,
      endpoint: "ws://127.0.0.1:8799",
      devices: [],
    }),
    bridge_pairing_code: (args) => ({
      code: "123456",
      scopes: args.scopes,
      expiresAt: "2026-01-01T10:02:00Z",
      endpoint: "ws://127.0.0.1:8799",
    }),
  });
  const manager = new BridgeManager(hooks, () => h.host);
  return { manager, h, view, state, requests, clock };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("publishing the operations snapshot", () => {
  it("a burst of operations events goes out as a few whole snapshots, the newest last", async () => {
    const { manager, h, view, clock } = setup();
    await manager.start();
    const published = () =>
      h
        .of("bridge_publish_state")
        .map((c) => (c.args.snapshot as { seq: number }).seq);
    for (let seq = 4; seq <= 103; seq++) {
      view.snapshot = { seq };
      manager.publishSoon();
    }
    await flush();
    expect(published()).toEqual([3, 4]);
    clock.advance(PUBLISH_GAP_MS - 1);
    await flush();
    expect(published()).toEqual([3, 4]);
    clock.advance(1);
    await flush();
    expect(published()).toEqual([3, 4, 103]);
    clock.advance(10 * PUBLISH_GAP_MS);
    await flush();
    expect(published()).toHaveLength(3);
    // A quiet bridge sends the next change at once; a reset drops a waiting one.
    view.snapshot = { seq: 104 };
    manager.publishSoon();
    view.snapshot = { seq: 105 };
    manager.publishSoon();
    await flush();
    manager.reset();
    clock.advance(PUBLISH_GAP_MS);
    await flush();
    expect(published()).toEqual([3, 4, 103, 104]);
  });

  it("sends nothing before the bridge runs, then once per sequence and link", async () => {
    const { manager, h, view } = setup();
    await manager.publish({ seq: 1 }, "acc-1", "online");
    expect(h.of("bridge_publish_state")).toHaveLength(0);

    await manager.start();
    expect(h.of("bridge_start")[0]!.args).toEqual({});
    expect(h.of("bridge_publish_state").map((c) => c.args)).toEqual([
      { snapshot: { seq: 3 }, viewerId: "acc-1", link: "online" },
    ]);
    await manager.publishCurrent();
    await manager.refresh();
    expect(h.of("bridge_publish_state")).toHaveLength(1);

    view.link = "offline";
    await manager.publishCurrent();
    view.snapshot = { seq: 4 };
    await manager.publishCurrent();
    await manager.publishCurrent();
    expect(
      h
        .of("bridge_publish_state")
        .map((c) => [(c.args.snapshot as { seq: number }).seq, c.args.link]),
    ).toEqual([
      [3, "online"],
      [3, "offline"],
      [4, "offline"],
    ]);

    manager.reset();
    await manager.publishCurrent();
    expect(h.of("bridge_publish_state")).toHaveLength(4);
  });

  it("keeps the host's refusal of a snapshot until a later one is taken", async () => {
    const { manager, h, view } = setup();
    await manager.start();
    expect(manager.publishRefusal).toBeNull();
    h.refuse = "missing field `units`";
    view.snapshot = { seq: 4 };
    await manager.publishCurrent();
    expect(manager.publishRefusal).toBe("missing field `units`");
    h.refuse = null;
    view.snapshot = { seq: 5 };
    await manager.publishCurrent();
    expect(manager.publishRefusal).toBeNull();
  });

  it("without the desktop host only marks the start as tried", async () => {
    const manager = new BridgeManager(
      {
        emit: () => {},
        random: () => 0.5,
        now: () => 0,
        current: () => ({ snapshot: {}, viewerId: "", link: "online" }),
      } as unknown as RequestHooks,
      () => null,
    );
    expect(await manager.start()).toEqual({
      running: false,
      endpoint: "",
      devices: [],
    });
    expect(manager.probed).toBe(true);
    expect(await manager.issueCode(["action:order"])).toBeNull();
    await expect(manager.issueOverlayCode(["overlay:control"])).rejects.toThrow(
      "the bridge needs the desktop app",
    );
  });

  it("keeps one press listener when starts overlap, and none after dispose", async () => {
    const { manager, h } = setup();
    await Promise.all([manager.start(), manager.start(), manager.refresh()]);
    expect(h.handlers.size).toBe(1);
    manager.dispose();
    expect(h.handlers.size).toBe(0);
  });

  it("notes codes, revokes and pauses, and keeps a failing command's text", async () => {
    const { manager, h } = setup();
    await manager.start();
    const ticket = await manager.issueCode([
      "state:read:operation",
      "action:order",
    ]);
    expect(ticket?.code).toBe("123456");
    expect(manager.offer).toBe(ticket);
    await manager.setPaused("dev-1", true);
    await manager.revoke("dev-1");
    expect(manager.recent.map((e) => e.text)).toEqual([
      "revoked dev-1",
      "paused dev-1",
      "pairing code issued · state:read:operation, action:order",
    ]);
    expect(manager.recent[0]!.at).toBe("2026-01-01T10:00:00.000Z");
    h.host.invoke = async () => {
      throw "the bridge is not running";
    };
    expect(await manager.issueCode(["action:order"])).toBeNull();
    expect(manager.error).toBe("the bridge is not running");
  });
});

describe("answering device presses", () => {
  const action = (method: string | null, extra: object = {}) => ({
    id: "order:acknowledge:ord_1",
    expectedRevision: 7,
    rpc: method
      ? { method, params: { id: "ord_1", state: "acknowledged" } }
      : null,
    ...extra,
  });

  async function pressed(
    payload: unknown,
    opts: Parameters<typeof setup>[0] = {},
  ) {
    const s = setup(opts);
    await s.manager.start();
    s.h.press(payload);
    await flush();
    return { ...s, results: s.h.of("bridge_action_result").map((c) => c.args) };
  }

  it.each([
    [
      "no rpc method",
      { ticket: "t1", action: action(null) },
      {},
      { ok: false, message: PRESS_NO_ACTION, code: 400, kind: null },
    ],
    [
      "a method the catalogue never offers",
      { ticket: "t1", action: action("admin.deleteEverything") },
      {},
      { ok: false, message: PRESS_NOT_OFFERED, code: 403, kind: null },
    ],
    [
      "offline",
      { ticket: "t1", action: action("ops.order.receipt") },
      { online: false },
      { ok: false, message: OFFLINE_PRESS, code: null, kind: null },
    ],
    [
      "a refusal by the server",
      { ticket: "t1", action: action("ops.order.receipt") },
      {
        request: async () => {
          throw { code: 409, message: "stale revision", kind: "stale" };
        },
      },
      { ok: false, message: "stale revision", code: 409, kind: "stale" },
    ],
    [
      "a failure without a message or a numeric code",
      { ticket: "t1", action: action("ops.order.receipt") },
      {
        request: async () => {
          throw { code: "E_X" };
        },
      },
      {
        ok: false,
        message: "the action could not be performed",
        code: null,
        kind: null,
      },
    ],
    [
      "success",
      { ticket: "t1", action: action("ops.order.receipt") },
      {},
      { ok: true, message: "", code: null, kind: null },
    ],
  ])("answers %s", async (_name, payload, opts, answer) => {
    const { results } = await pressed(payload, opts);
    expect(results).toEqual([{ ticket: "t1", ...answer }]);
  });

  it("ignores a press without a ticket", async () => {
    const { results, requests } = await pressed({
      action: action("ops.order.receipt"),
    });
    expect(results).toEqual([]);
    expect(requests).toEqual([]);
  });

  it("sends guarded methods with the revision and the key, and a created request with its source", async () => {
    const { requests, manager } = await pressed({
      ticket: "t1",
      action: action("ops.order.receipt"),
      source: "bridge:streamdeck",
    });
    expect(requests[0]!.method).toBe("ops.order.receipt");
    expect(requests[0]!.params).toEqual({
      id: "ord_1",
      state: "acknowledged",
      expectedRevision: 7,
      idempotencyKey: `order:acknowledge:ord_1@7#bridge-${"8".repeat(32)}.1`,
    });
    expect(manager.recent[0]!.text).toBe(
      "bridge:streamdeck → order:acknowledge:ord_1",
    );

    const created = await pressed({
      ticket: "t2",
      action: {
        id: "request:create:op_1",
        expectedRevision: 2,
        rpc: { method: "ops.request.create", params: { kind: "fuel" } },
      },
      source: "bridge:overlay",
    });
    expect(created.requests[0]!.params).toEqual({
      kind: "fuel",
      idempotencyKey: `request:create:op_1@2#bridge-${"8".repeat(32)}.1`,
      source: "overlay",
    });
  });

  it("answers a ticket delivered twice once", async () => {
    const s = setup();
    await s.manager.start();
    const p = { ticket: "t1", action: action("ops.order.receipt") };
    s.h.press(p);
    s.h.press(p);
    await flush();
    expect(s.h.of("bridge_action_result")).toHaveLength(1);
    expect(s.requests).toHaveLength(2);
    expect(s.requests[1]!.params.idempotencyKey).toMatch(/\.2$/);
  });
});
