import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { OpsClient } from "../../base/ops/client";
import type { RequestHooks } from "../../base/server/domain";
import { manualClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { seriousViolations } from "../../test/axe";
import { type LogFocus, LogisticsPage } from "./LogisticsPage";

type Obj = Record<string, unknown>;

const T = "2026-03-01T18:00:00Z";
const snapshot = {
  operations: [
    { id: "op-1", name: "Night Harvest", status: "published", commanderId: "" },
    { id: "op-2", name: "Dawn Patrol", status: "published", commanderId: "" },
  ],
  locations: [
    { id: "loc-1", name: "Port Olisar", kind: "station", parentId: "" },
  ],
  items: [
    {
      id: "item-1",
      name: "Med pen",
      category: "medical",
      tracking: "fungible",
      unitLabel: "pcs",
      ownerKind: "org",
      ownerId: "",
      lowStock: 5,
    },
  ],
  positions: [
    {
      id: "pos-1",
      itemId: "item-1",
      locationId: "loc-1",
      custodianId: "",
      quantity: 4,
      reserved: 0,
      checkedOut: 0,
      status: "available",
      updatedAt: T,
      revision: 1,
    },
  ],
  logRequests: [
    {
      id: "lr-1",
      kind: "item",
      itemId: "item-1",
      category: "medical",
      quantity: 3,
      priority: "high",
      requesterId: "other",
      status: "submitted",
      approvedQuantity: 0,
      createdAt: T,
      revision: 2,
    },
  ],
  transfers: [
    {
      id: "tr-1",
      sourceLocationId: "loc-1",
      destinationLocationId: "loc-1",
      crewIds: [],
      status: "loaded",
      lines: [],
      createdBy: "me",
      revision: 4,
    },
  ],
};

async function page(caps: string[], focus: LogFocus | null = null) {
  const calls: { method: string; params: Obj }[] = [];
  const clock = manualClock(Date.parse(T));
  const hooks: RequestHooks = {
    request: async (method, params) => {
      if (method === "ops.snapshot") return { seq: 1, ...snapshot };
      calls.push({ method, params: params as Obj });
      return method === "ops.logistics.ledger" ? { entries: [] } : null;
    },
    isOnline: () => true,
    emit: () => {},
    selfId: () => "me",
    current: () => ({ snapshot: null, viewerId: "me", link: "online" }),
    timers: clock,
    now: clock.now,
    random: () => 0.5,
  };
  const ops = new OpsClient(hooks);
  await ops.load();
  const view = renderWithServices(
    <LogisticsPage
      ops={ops}
      subscribe={() => () => {}}
      online
      roles={{ selfId: "me", hasCapability: (c) => caps.includes(c) }}
      nameOf={(id) => (id === "me" ? "You" : "member")}
      focus={focus}
    />,
  );
  await act(async () => {});
  return { calls, view };
}

describe("LogisticsPage", () => {
  it("shows the figures with counts on the tabs, and approval through the decision form", async () => {
    const { calls, view } = await page(["approveLogistics"]);
    expect(screen.getByTestId("log-figure-lowStock").textContent).toContain(
      "1",
    );
    expect(screen.getByTestId("log-tab-approvals").textContent).toContain(
      "(1)",
    );
    expect(await seriousViolations(view.container)).toEqual([]);

    fireEvent.click(screen.getByTestId("log-tab-approvals"));
    expect(screen.getByTestId("log-approval-available").textContent).toContain(
      "4",
    );
    fireEvent.click(screen.getByTestId("log-decide"));
    fireEvent.change(screen.getByTestId("log-decision-quantity"), {
      target: { value: "2" },
    });
    await act(async () => {
      fireEvent.click(screen.getByTestId("log-decision-submit"));
    });
    const decide = calls.find(
      (c) => c.method === "ops.logistics.request.decide",
    )!;
    expect(decide.params).toMatchObject({
      id: "lr-1",
      decision: "partially_approved",
      approvedQuantity: 2,
      expectedRevision: 2,
    });
  });

  it("offers the next stage of a transfer to its creator, and nothing to approve without the capability", async () => {
    const { calls } = await page([]);
    fireEvent.click(screen.getByTestId("log-tab-approvals"));
    expect(screen.queryByTestId("log-approve")).toBeNull();
    fireEvent.click(screen.getByTestId("log-tab-transfers"));
    const card = screen.getByTestId("log-transfer");
    const advance = within(card).getByTestId("log-transfer-advance");
    expect(advance.textContent).toBe("Advance to in transit");
    await act(async () => {
      fireEvent.click(advance);
    });
    expect(calls.at(-1)).toMatchObject({
      method: "ops.logistics.transfer.setStatus",
      params: {
        id: "tr-1",
        status: "in_transit",
        delivered: [],
        expectedRevision: 4,
      },
    });
  });

  it("opens the tab and the operation the host asks for", async () => {
    const { calls } = await page([], {
      tab: "operations",
      operationId: "op-2",
      nonce: 1,
    });
    expect(
      screen.getByTestId("log-tab-operations").getAttribute("aria-selected"),
    ).toBe("true");
    expect(
      calls.find((c) => c.method === "ops.logistics.readiness")?.params,
    ).toEqual({ operationId: "op-2" });
  });
});
