import { afterEach, describe, expect, it, vi } from "vitest";
import { collectActions } from "../../base/palette/registry";
import { searchAll } from "../../base/palette/search";
import type { OpsSnapshot } from "../../base/ops/snapshot";
import { registerOpsPalette } from "./palette";

const snap = {
  seq: 7,
  operations: [
    {
      id: "op1",
      name: "Halcyon Convoy",
      kind: "escort",
      description: "",
      status: "live",
      scheduledAt: "2026-12-13T20:00:00Z",
    },
    {
      id: "op2",
      name: "Old Run",
      kind: "cargo",
      description: "",
      status: "archived",
      scheduledAt: "",
    },
  ],
  units: [
    { id: "u1", operationId: "op1", name: "Halcyon Lead", kind: "squadron" },
  ],
  orders: [
    {
      id: "o1",
      operationId: "op1",
      text: "Hold at the gate",
      status: "issued",
      priority: "high",
    },
    {
      id: "o2",
      operationId: "op1",
      text: "Hold old line",
      status: "acknowledged",
      priority: "low",
    },
  ],
  requests: [],
  missions: [],
} as unknown as OpsSnapshot;

let off: (() => void) | null = null;
afterEach(() => off?.());
const t = (k: string, v?: Record<string, unknown>) =>
  v ? `${k} ${JSON.stringify(v)}` : k;

describe("operations in the palette", () => {
  it("offers open actions for current operations and plan only to planners", () => {
    const host = {
      openOperation: vi.fn(),
      navigate: vi.fn(),
      openChannel: vi.fn(),
    };
    off = registerOpsPalette(
      () => snap,
      () => host,
    );
    const ctx = {
      section: "dock",
      online: true,
      capabilities: [] as string[],
      t,
    };
    const ids = collectActions(ctx)
      .map((a) => a.id)
      .filter((id) => id.startsWith("ops:"));
    expect(ids).toContain("ops:open-op1");
    expect(ids).not.toContain("ops:open-op2");
    expect(ids).not.toContain("ops:plan");
    expect(
      collectActions({ ...ctx, capabilities: ["manageOperations"] }).some(
        (a) => a.id === "ops:plan",
      ),
    ).toBe(true);
    void collectActions(ctx)
      .find((a) => a.id === "ops:open-op1")!
      .run(ctx);
    expect(host.openOperation).toHaveBeenCalledWith("op1", "roster");
  });

  it("finds operations, units and issued orders, not archived operations or answered orders", () => {
    off = registerOpsPalette(
      () => snap,
      () => ({
        openOperation: vi.fn(),
        navigate: vi.fn(),
        openChannel: vi.fn(),
      }),
    );
    const hits = searchAll("halcyon", t);
    expect(hits.map((h) => [h.kind, h.id, h.score])).toEqual([
      ["operation", "operation:op1", 60],
      ["unit", "unit:u1", 60],
    ]);
    expect(hits[0].subtitle).toBe("live · escort · 2026-12-13 20:00Z");
    expect(
      searchAll("hold", t)
        .filter((h) => h.kind === "order")
        .map((h) => h.id),
    ).toEqual(["order:o1"]);
    expect(
      searchAll("old run", t).filter((h) => h.kind === "operation"),
    ).toEqual([]);
  });
});
