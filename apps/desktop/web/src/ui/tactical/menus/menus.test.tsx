import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { registerBuiltinActions } from "../../../base/tactical/actions/builtin";
import { ActionRegistry } from "../../../base/tactical/actions/registry";
import type {
  ActionContext,
  ActionTarget,
} from "../../../base/tactical/actions/types";
import { normalizeSnapshot } from "../../../base/tactical/model";
import { seriousViolations } from "../../../test/axe";
import { renderWithServices } from "../../../test/render";
import { ContextMenu } from "./ContextMenu";
import { RadialMenu } from "./RadialMenu";

const snapshot = normalizeSnapshot({
  board: { id: "b1" },
  units: [{ id: "unit-a", callsign: "A", x: 0, y: 0, revision: 1 }],
  routes: [
    {
      id: "route-1",
      unitId: "unit-a",
      kind: "movement",
      status: "moving",
      revision: 2,
      waypoints: [
        { id: "wp-1", x: 0, y: 0, status: "current" },
        { id: "wp-2", x: 50, y: 0, status: "pending" },
      ],
    },
  ],
})!;

function setup(targets: ActionTarget[]) {
  const registry = new ActionRegistry();
  registerBuiltinActions(registry);
  const send = vi.fn(async () => true);
  const ctx: ActionContext = {
    boardId: "b1",
    snapshot,
    targets,
    selectedUnitIds: [],
    canEdit: true,
    authority: null,
    connection: { send },
    ui: {},
  };
  return { registry, ctx, send };
}

const ROUTE: ActionTarget[] = [{ kind: "route", id: "route-1" }];
const BELOW: ActionTarget[] = [{ kind: "canvas", id: "b1" }];

describe("the context menu", () => {
  it("is an axe-clean menu whose first enabled item takes the focus, and keys move round it", async () => {
    const { registry, ctx } = setup(ROUTE);
    const outside = document.createElement("button");
    document.body.append(outside);
    outside.focus();
    const onClose = vi.fn();
    const view = renderWithServices(
      <ContextMenu
        registry={registry}
        ctx={ctx}
        below={BELOW}
        at={{ x: 10, y: 10 }}
        onClose={onClose}
        onRetarget={vi.fn()}
      />,
    );
    const menu = screen.getByRole("menu", { name: "Actions for Route" });
    const items = within(menu).getAllByRole("menuitem");
    expect(document.activeElement).toBe(items[0]);
    expect(items[0]?.textContent).toContain("Reached waypoint");
    expect(items.at(-1)?.textContent).toContain("▾ Canvas");
    fireEvent.keyDown(menu, { key: "ArrowUp" });
    expect(document.activeElement).toBe(items.at(-1));
    fireEvent.keyDown(menu, { key: "Tab" });
    expect(document.activeElement).toBe(items[0]);
    fireEvent.keyDown(menu, { key: "End" });
    fireEvent.keyDown(menu, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(
      within(menu).getByRole("menuitem", { name: /Delete route/ }),
    );
    const disabled = within(menu).getByRole("menuitem", { name: /^Movement/ });
    expect(disabled.getAttribute("aria-disabled")).toBe("true");
    expect(disabled.getAttribute("title")).toBe("Already movement");
    expect(await seriousViolations(view.container)).toEqual([]);
    fireEvent.keyDown(menu, { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
    view.unmount();
    expect(document.activeElement).toBe(outside);
    outside.remove();
  });

  it("asks once more for an 'always' action only, and reopens for an object below", async () => {
    const { registry, ctx, send } = setup(ROUTE);
    const onRetarget = vi.fn();
    renderWithServices(
      <ContextMenu
        registry={registry}
        ctx={ctx}
        below={BELOW}
        at={{ x: 10, y: 10 }}
        onClose={vi.fn()}
        onRetarget={onRetarget}
      />,
    );
    const remove = screen.getByRole("menuitem", { name: /Delete route/ });
    fireEvent.click(remove);
    expect(remove?.textContent).toContain("Confirm: Delete route?");
    expect(send).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(remove));
    expect(send).toHaveBeenCalledWith("removeRoute", {
      boardId: "b1",
      id: "route-1",
    });
    await act(async () =>
      fireEvent.click(screen.getByRole("menuitem", { name: /Abort route/ })),
    );
    expect(send).toHaveBeenCalledWith("setRouteStatus", {
      boardId: "b1",
      id: "route-1",
      status: "aborted",
    });
    fireEvent.click(screen.getByRole("menuitem", { name: "▾ Canvas" }));
    expect(onRetarget).toHaveBeenCalledWith(BELOW[0]);
  });
});

describe("the radial menu", () => {
  it("is an axe-clean menu worked by arrows, Enter, digits and Backspace, arming every destructive action", async () => {
    const { registry, ctx, send } = setup(ROUTE);
    const onClose = vi.fn();
    const view = renderWithServices(
      <RadialMenu
        registry={registry}
        ctx={ctx}
        below={BELOW}
        at={{ x: 500, y: 400 }}
        onClose={onClose}
        onRetarget={vi.fn()}
      />,
    );
    const menu = screen.getByRole("menu", { name: "Radial menu for Route" });
    expect(document.activeElement).toBe(menu);
    const slots = () =>
      within(menu)
        .getAllByRole("menuitem")
        .map((s) => s.textContent);
    expect(slots()).toEqual([
      "1Execution (5) ▸",
      "2Edit (3) ▸",
      "3Set kind (14) ▸",
      "4Delete route",
      "5Below… (1)",
    ]);
    expect(await seriousViolations(view.container)).toEqual([]);

    fireEvent.keyDown(menu, { key: "ArrowLeft" });
    expect(menu.getAttribute("aria-activedescendant")).toBe("cv-radial-slot-4");
    fireEvent.keyDown(menu, { key: "ArrowRight" });
    expect(menu.getAttribute("aria-activedescendant")).toBe("cv-radial-slot-0");

    fireEvent.keyDown(menu, { key: "Enter" });
    expect(slots()[0]).toBe("1Reached waypoint");
    fireEvent.keyDown(menu, { key: "Backspace" });
    expect(slots()).toHaveLength(5);

    // A destructive action from the radial asks, even when it is not an "always" one.
    fireEvent.keyDown(menu, { key: "1" });
    // Resume does not apply to a moving route: its slot is a gap, so Abort is slot 6.
    expect(slots()).toEqual([
      "1Reached waypoint",
      "2Hold",
      "4Skip current waypoint",
      "5Roll back one waypoint",
      "6Abort route",
    ]);
    const abort = 5;
    fireEvent.keyDown(menu, { key: String(abort + 1) });
    expect(
      document.getElementById(`cv-radial-slot-${abort}`)?.textContent,
    ).toBe(`${abort + 1}Confirm ${abort + 1}?`);
    expect(send).not.toHaveBeenCalled();
    await act(async () => fireEvent.keyDown(menu, { key: String(abort + 1) }));
    expect(onClose).toHaveBeenCalled();
    expect(send).toHaveBeenCalledWith("setRouteStatus", {
      boardId: "b1",
      id: "route-1",
      status: "aborted",
    });
  });

  it("disarms on arrow movement and closes from the top ring on Backspace", () => {
    const { registry, ctx, send } = setup(ROUTE);
    const onClose = vi.fn();
    renderWithServices(
      <RadialMenu
        registry={registry}
        ctx={ctx}
        below={[]}
        at={{ x: 5, y: 5 }}
        onClose={onClose}
        onRetarget={vi.fn()}
      />,
    );
    const menu = screen.getByRole("menu");
    fireEvent.keyDown(menu, { key: "4" });
    expect(within(menu).getAllByRole("menuitem")[3]?.textContent).toContain(
      "Confirm 4?",
    );
    fireEvent.keyDown(menu, { key: "ArrowRight" });
    expect(within(menu).getAllByRole("menuitem")[3]?.textContent).toContain(
      "Delete route",
    );
    expect(send).not.toHaveBeenCalled();
    fireEvent.keyDown(menu, { key: "Backspace" });
    expect(onClose).toHaveBeenCalled();
  });
});
