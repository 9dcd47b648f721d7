import { afterEach, describe, expect, it, vi } from "vitest";
import type { DockSnapshot } from "../../base/dock/model";
import { activeOperations, railShortcuts } from "../../base/ops/rail";
import type { CommsGroup, OpsSnapshot } from "../../base/ops/snapshot";
import { collectActions } from "../../base/palette/registry";
import type { ServerConnection } from "../../base/connection/connection";
import { registerDockPalette } from "./palette";

const card = (operationId: string, name: string, extra = {}) => ({
  operationId,
  name,
  pendingOrders: 0,
  checks: [],
  comms: [],
  tacticalBoardId: "",
  ...extra,
});
const dock = {
  active: [
    card("op1", "Halcyon", {
      pendingOrders: 1,
      checks: [{ key: "checkin", applicable: true, done: false, action: null }],
    }),
    card("op2", "Salvor", { comms: [{ name: "Salvage net" }] }),
  ],
  next: card("op3", "Caravan", {
    checks: [{ key: "rsvp", applicable: true, done: true, action: null }],
  }),
} as unknown as DockSnapshot;
const ops = {
  // Only a net with a channel can be joined.
  commsGroups: [
    { operationId: "op1", name: "Unplanned", channelId: "" },
    { operationId: "op2", name: "Salvage net", channelId: "ch-net" },
  ],
  orders: [
    {
      id: "o1",
      operationId: "op1",
      text: "Hold",
      status: "issued",
      receipts: [{ accountId: "me", state: "pending" }],
    },
  ],
} as unknown as OpsSnapshot;

let off: (() => void) | null = null;
afterEach(() => off?.());

describe("dock actions in the palette", () => {
  it("offers the first operation without a suffix, confirms orders and check-in, and acknowledges through the server", async () => {
    const write = vi.fn(async () => ({}));
    const conn = {
      selfId: () => "me",
      ops: { write },
    } as unknown as ServerConnection;
    const host = {
      openOperation: vi.fn(),
      navigate: vi.fn(),
      openChannel: vi.fn(),
    };
    off = registerDockPalette(
      () => dock,
      () => ops,
      () => conn,
      () => host,
    );
    const t = (k: string, v?: Record<string, unknown>) =>
      v ? `${k} ${JSON.stringify(v)}` : k;
    const ctx = { section: "dock", online: true, capabilities: [], t };
    const actions = collectActions(ctx).filter((a) => a.id.startsWith("dock:"));
    expect(actions.map((a) => a.id)).toEqual([
      "dock:open-active",
      "dock:ack-order",
      "dock:check-in",
      "dock:requests",
      "dock:open-active:op2",
      "dock:join-comms:op2",
      "dock:requests:op2",
      "dock:open-next",
    ]);
    const ack = actions[1];
    expect(ack).toMatchObject({ consequential: true, hint: "Hold · Halcyon" });
    expect(ack.preview).toBe(
      'actions.ackOrder.preview {"text":"Hold","name":"Halcyon"}',
    );
    await ack.run(ctx);
    expect(write).toHaveBeenCalledWith("ops.order.receipt", {
      id: "o1",
      state: "acknowledged",
    });
    const join = actions.find((a) => a.id === "dock:join-comms:op2")!;
    expect(join.label).toBe('actions.joinComms {"name":"Salvage net"}');
    await join.run(ctx);
    expect(host.openChannel).toHaveBeenCalledWith("ch-net");
    expect(
      collectActions({ ...ctx, online: false }).some((a) =>
        a.id.startsWith("dock:"),
      ),
    ).toBe(false);
  });
});

describe("the member's own net, from the palette and the rail alike", () => {
  const group = (
    name: string,
    channelId: string,
    kind = "unit",
    operationId = "op1",
  ) => ({ id: `g-${name}`, operationId, name, kind, channelId }) as CommsGroup;
  const alpha = group("Alpha net", "ch-alpha");
  const bravo = group("Bravo net", "ch-bravo");
  const leaders = group("Leaders", "ch-leaders", "leaders");
  const t = (k: string) => k;

  it.each<[string, string[], CommsGroup[], string | null]>([
    ["on the second net only", ["Bravo net"], [alpha, bravo], "ch-bravo"],
    [
      "a leader on two nets",
      ["Bravo net", "Leaders"],
      [alpha, bravo, leaders],
      "ch-leaders",
    ],
    [
      "two unit nets, in the card's order",
      ["Bravo net", "Alpha net"],
      [alpha, bravo],
      "ch-bravo",
    ],
    [
      "own net without a channel",
      ["Bravo net"],
      [alpha, group("Bravo net", "")],
      null,
    ],
    ["on no net", [], [alpha, bravo], null],
    [
      "a net of that name in another operation",
      ["Bravo net"],
      [alpha, group("Bravo net", "ch-x", "unit", "op9")],
      null,
    ],
  ])("%s", async (_, comms, commsGroups, channel) => {
    const member = card("op1", "Halcyon", {
      comms: comms.map((name) => ({ name })),
    });
    const host = {
      openOperation: vi.fn(),
      navigate: vi.fn(),
      openChannel: vi.fn(),
    };
    off = registerDockPalette(
      () => ({ active: [member], next: null }) as unknown as DockSnapshot,
      () => ({ commsGroups, orders: [] }) as unknown as OpsSnapshot,
      () => ({ selfId: () => "me" }) as unknown as ServerConnection,
      () => host,
    );
    const ctx = { section: "channel", online: true, capabilities: [], t };
    const join = collectActions(ctx).find((a) => a.id === "dock:join-comms");
    await join?.run(ctx);
    expect(host.openChannel.mock.calls.at(0)?.[0] ?? null).toBe(channel);

    const [op] = activeOperations({ active: [member] });
    const rail = railShortcuts(
      op!,
      {
        section: "channel",
        performance: false,
        briefings: 0,
        groups: commsGroups,
      },
      t,
    ).find((s) => s.id === "comms")?.target;
    expect(rail ?? null).toEqual(
      channel === null ? null : { kind: "channel", channelId: channel },
    );
  });
});
