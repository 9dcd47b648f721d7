import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { memoryStore } from "../../base/env";
import { RAIL_COLLAPSED_KEY, activeOperations } from "../../base/ops/rail";
import { renderWithServices } from "../../test/render";
import { OpsRail } from "./OpsRail";

const active = activeOperations({
  active: [
    {
      operationId: "op-1",
      name: "Night Harvest",
      status: "live",
      startedAt: "2026-03-01T18:00:00Z",
      participating: true,
      unitName: "Alpha",
      pendingOrders: 2,
    },
  ],
});

describe("the rail", () => {
  it("collapsing keeps name, status and time, hides the line and the shortcuts, and is remembered", () => {
    const storage = memoryStore();
    const opened: unknown[] = [];
    const props = {
      active,
      groupsOf: () => [],
      briefingsOf: () => 0,
      section: "channel",
      performance: false,
      storage,
      fixedNow: Date.parse("2026-03-01T18:00:05Z"),
      onTarget: (id: string, target: unknown) => opened.push([id, target]),
    };
    const view = renderWithServices(<OpsRail {...props} />);
    expect(screen.getByTestId("rail-time").textContent).toBe(
      "Elapsed 00:00:05",
    );
    expect(screen.getByTestId("rail-line").textContent).toBe("Alpha");
    fireEvent.click(screen.getByTestId("rail-orders"));
    expect(opened).toEqual([["op-1", { kind: "tab", tab: "orders" }]]);
    expect(screen.getByTestId("rail-orders").textContent).toBe("2 orders");
    fireEvent.click(screen.getByTestId("rail-toggle"));
    expect(storage.get(RAIL_COLLAPSED_KEY)).toBe("1");
    expect(screen.queryByTestId("rail-line")).toBeNull();
    expect(screen.queryByTestId("rail-orders")).toBeNull();
    expect(screen.getByTestId("rail-name").textContent).toBe("Night Harvest");
    expect(screen.getByTestId("rail-time")).toBeTruthy();
    view.unmount();
    renderWithServices(<OpsRail {...props} />);
    expect(screen.queryByTestId("rail-line")).toBeNull();
  });
});
