import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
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

  it("moves the shortcuts that do not fit into a More menu reached by keys", () => {
    // A 150 px row, 60 px shortcuts and a 50 px "More": one stays in the row.
    const rect = vi
      .spyOn(HTMLElement.prototype, "getBoundingClientRect")
      .mockImplementation(function (this: HTMLElement) {
        const width = this.classList.contains("cv-rail-actions")
          ? 150
          : this.textContent === "More"
            ? 50
            : 60;
        return { width, left: 0, right: width, top: 0, bottom: 20 } as DOMRect;
      });
    const opened: unknown[] = [];
    renderWithServices(
      <OpsRail
        active={active}
        groupsOf={() => []}
        briefingsOf={() => 0}
        section="channel"
        performance={false}
        storage={memoryStore()}
        fixedNow={Date.parse("2026-03-01T18:00:05Z")}
        onTarget={(id, target) => opened.push([id, target])}
      />,
    );
    expect(screen.getByTestId("rail-orders")).toBeTruthy();
    expect(screen.queryByTestId("rail-requests")).toBeNull();
    const more = screen.getByTestId("rail-more");
    expect(more.getAttribute("aria-haspopup")).toBe("menu");
    fireEvent.click(more);
    const items = screen.getAllByRole("menuitem");
    expect(items.map((b) => b.textContent)).toEqual([
      "Requests",
      "Open operation",
    ]);
    expect(document.activeElement).toBe(items[0]);
    fireEvent.keyDown(items[0]!, { key: "ArrowDown" });
    expect(document.activeElement).toBe(items[1]);
    fireEvent.keyDown(items[1]!, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(more);
    fireEvent.click(more);
    fireEvent.click(screen.getAllByRole("menuitem")[1]!);
    expect(opened).toEqual([["op-1", { kind: "tab", tab: "roster" }]]);
    expect(screen.queryByRole("menu")).toBeNull();
    rect.mockRestore();
  });
});
