import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { seriousViolations } from "../../test/axe";
import { orgServer } from "../../test/orgServer";
import { type LogFocus, LogisticsPage } from "./LogisticsPage";

const org = orgServer();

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
      createdBy: "ada",
      revision: 4,
    },
  ],
};

async function page(
  caps: string[],
  focus: LogFocus | null = null,
  seeded: Record<string, unknown> = snapshot,
) {
  org.server().seed({ ops: seeded });
  const me = await org.member("ada", caps);
  const ops = me.connection.ops;
  await ops.load();
  const view = renderWithServices(
    <LogisticsPage
      ops={ops}
      subscribe={(l) => me.connection.subscribe(l)}
      online
      roles={{
        selfId: "ada",
        hasCapability: (c) => me.connection.hasCapability(c),
      }}
      nameOf={(id) => (id === "ada" ? "You" : "member")}
      focus={focus}
    />,
  );
  await act(async () => {});
  return { me, view };
}

describe("LogisticsPage", () => {
  it("shows the figures with counts on the tabs, and approval through the decision form", async () => {
    const { me, view } = await page(["approveLogistics"]);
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
    await waitFor(() =>
      expect(me.requests("ops.logistics.request.decide")).toHaveLength(1),
    );
    expect(
      me.requests("ops.logistics.request.decide")[0]!.params,
    ).toMatchObject({
      id: "lr-1",
      decision: "partially_approved",
      approvedQuantity: 2,
      expectedRevision: 2,
    });
  });

  it("offers the next stage of a transfer to its creator, and nothing to approve without the capability", async () => {
    const { me } = await page([]);
    fireEvent.click(screen.getByTestId("log-tab-approvals"));
    expect(screen.queryByTestId("log-approve")).toBeNull();
    fireEvent.click(screen.getByTestId("log-tab-transfers"));
    const card = screen.getByTestId("log-transfer");
    const advance = within(card).getByTestId("log-transfer-advance");
    expect(advance.textContent).toBe("Advance to in transit");
    await act(async () => {
      fireEvent.click(advance);
    });
    await waitFor(() =>
      expect(me.requests("ops.logistics.transfer.setStatus")).toMatchObject([
        {
          params: {
            id: "tr-1",
            status: "in_transit",
            delivered: [],
            expectedRevision: 4,
          },
        },
      ]),
    );
  });

  it("opens the tab and the operation the host asks for", async () => {
    const { me } = await page([], {
      tab: "operations",
      operationId: "op-2",
      nonce: 1,
    });
    expect(
      screen.getByTestId("log-tab-operations").getAttribute("aria-selected"),
    ).toBe("true");
    await waitFor(() =>
      expect(
        me.requests("ops.logistics.readiness").map((c) => c.params),
      ).toEqual([{ operationId: "op-2" }]),
    );
  });
});

describe("a long stock table", () => {
  it("draws the rows near the view; the keys walk them all, the focused one kept", async () => {
    const name = (i: number) => `Item ${String(i).padStart(4, "0")}`;
    const item = (i: number) => ({
      ...snapshot.items[0]!,
      id: `item-${i}`,
      name: name(i),
    });
    // 1 998 stocked items, then two without stock: 2 000 rows in all.
    await page([], null, {
      ...snapshot,
      items: Array.from({ length: 2000 }, (_, i) => item(i)),
      positions: Array.from({ length: 1998 }, (_, i) => ({
        ...snapshot.positions[0]!,
        id: `pos-${i}`,
        itemId: `item-${i}`,
      })),
    });
    const pane = screen.getByTestId("logistics-page");
    pane.style.overflowY = "auto";
    fireEvent.click(screen.getByTestId("log-tab-inventory"));

    const table = screen.getByTestId("log-stock-table");
    expect(table.getAttribute("aria-rowcount")).toBe("2001");
    const rows = () =>
      [...table.querySelectorAll<HTMLElement>("tbody tr")].filter(
        (tr) => tr.dataset.item !== undefined,
      );
    const place = (el: Element) => [
      el.getAttribute("data-item"),
      el.getAttribute("aria-rowindex"),
    ];
    expect(rows().length).toBeLessThan(100);
    expect(place(rows()[0]!)).toEqual(["Item 0000", "2"]);

    const user = userEvent.setup();
    act(() => rows()[0]!.focus());
    await user.keyboard("{End}");
    const last = document.activeElement as HTMLElement;
    expect(place(last)).toEqual(["Item 1999", "2001"]);
    expect(last.dataset.testid).toBe("log-stockless");
    await user.keyboard("{ArrowUp}{ArrowUp}");
    expect(place(document.activeElement!)).toEqual(["Item 1997", "1999"]);
    expect(rows().length).toBeLessThan(100);

    act(() => {
      pane.scrollTop = 0;
      fireEvent.scroll(pane);
    });
    const focused = document.activeElement as HTMLElement;
    expect(place(rows()[0]!)).toEqual(["Item 0000", "2"]);
    expect(focused.isConnected).toBe(true);
    expect(place(focused)).toEqual(["Item 1997", "1999"]);

    await user.keyboard("{Home}");
    expect(place(document.activeElement!)).toEqual(["Item 0000", "2"]);
  });
});
