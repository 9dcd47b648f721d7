import { within, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { ActionDescriptor } from "../../base/devices/records";
import { initialPageState, type PageState } from "../../base/overlay/page";
import { renderWithServices } from "../../test/render";
import { ServicesProvider } from "../context";
import { OverlayApp, type OverlayBridgeView } from "./OverlayApp";

const actions = (n: number): ActionDescriptor[] =>
  Array.from({ length: n }, (_, i) => ({
    id: `act_${i + 1}`,
    label: { key: `actions.test.do_thing_${i + 1}` },
    group: i === 0 ? "primary" : "secondary",
  }));

const live = (deck: ActionDescriptor[]): OverlayBridgeView => ({
  state: "live",
  context: {
    operationName: "Op Nightfall",
    orderText: "Hold the ridge",
    link: "online",
  },
  deck,
  lastOutcome: null,
  pressing: "",
});

function show(state: Partial<PageState>, bridge: OverlayBridgeView | null) {
  const calls = {
    press: vi.fn(),
    emit: vi.fn(),
    hit: vi.fn(),
    drag: vi.fn(),
  };
  const view = (s: Partial<PageState>) => (
    <OverlayApp
      state={{ ...initialPageState(), ...s }}
      bridge={bridge}
      onPress={calls.press}
      onEmit={calls.emit}
      onHitRegion={calls.hit}
      onStartDrag={calls.drag}
    />
  );
  const r = renderWithServices(view(state));
  return {
    ...calls,
    rerender: (s: Partial<PageState>) =>
      r.rerender(
        <ServicesProvider value={r.services}>{view(s)}</ServicesProvider>,
      ),
  };
}

describe("overlay page", () => {
  it("shows 8 of 10 deck actions, pressed by keys 1–8 while interactive", () => {
    const deck = actions(10);
    const p = show({ mode: "compact", interactive: true }, live(deck));
    // The page is one landmark, headed by what it shows.
    const main = screen.getByRole("main", { name: "Corvalen overlay" });
    expect(within(main).getByRole("heading", { level: 1 }).textContent).toBe(
      "Op Nightfall",
    );
    expect(screen.getByTestId("overlay-status").textContent).toBe(
      "Hold the ridge",
    );
    expect(screen.getAllByRole("button", { name: /Do thing/ })).toHaveLength(8);
    expect(screen.getByTestId("overlay-action-3").textContent).toBe(
      "3Do thing 3",
    );
    fireEvent.keyDown(window, { key: "8" });
    fireEvent.keyDown(window, { key: "9" });
    expect(p.press.mock.calls.map(([a]) => a.id)).toEqual(["act_8"]);
    fireEvent.click(screen.getByTestId("overlay-action-1"));
    expect(p.press).toHaveBeenLastCalledWith(deck[0]);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(p.emit).toHaveBeenLastCalledWith("overlay://escape", {});
    expect(screen.getByTestId("overlay-footer").textContent).toBe(
      "Press 1–8 or click · Escape returns input to the game",
    );
  });

  it("in micro mode offers no hidden deck, only the quick action, which a click runs", () => {
    const deck = actions(3);
    const quickAction = {
      label: "Acknowledge",
      blocked: "" as const,
      attempt: null,
    };
    const p = show(
      { mode: "micro", interactive: true, quickAction },
      live(deck),
    );
    expect(screen.queryByTestId("overlay-deck")).toBeNull();
    fireEvent.keyDown(window, { key: "1" });
    expect(p.press).not.toHaveBeenCalled();
    expect(screen.getByTestId("overlay-footer").textContent).toBe(
      "Escape returns input to the game",
    );
    fireEvent.click(screen.getByRole("button", { name: "Acknowledge" }));
    expect(p.emit).toHaveBeenLastCalledWith("overlay://quick", {});
    // Passive, the quick action is only shown.
    p.rerender({ mode: "micro", quickAction });
    expect(
      (screen.getByTestId("overlay-quick-action") as HTMLButtonElement)
        .disabled,
    ).toBe(true);
  });

  it("names a done action by its label even after it left the deck", () => {
    const [done] = actions(1);
    show(
      { mode: "compact" },
      {
        ...live([]),
        lastOutcome: {
          actionId: done!.id,
          action: done,
          ok: true,
          message: "performed",
        },
      },
    );
    expect(screen.getByTestId("overlay-outcome").textContent).toBe(
      "Do thing 1 — done",
    );
  });

  it("keeps the deck disabled while passive and says there is no hotkey", () => {
    show({ mode: "compact" }, live(actions(2)));
    expect(
      (screen.getByTestId("overlay-action-1") as HTMLButtonElement).disabled,
    ).toBe(true);
    expect(screen.getByTestId("overlay-footer").textContent).toBe(
      "Open from Corvalen to use the overlay",
    );
    expect(screen.getByTestId("overlay-app").style.pointerEvents).toBe("none");
  });

  it("reports the box plus 3 px as its hit region, and the whole page while editing the layout", () => {
    const box = vi
      .spyOn(HTMLElement.prototype, "getBoundingClientRect")
      .mockReturnValue({
        left: 10,
        top: 20,
        right: 210,
        bottom: 120,
      } as DOMRect);
    const doc = document.documentElement;
    vi.spyOn(doc, "clientWidth", "get").mockReturnValue(400);
    vi.spyOn(doc, "clientHeight", "get").mockReturnValue(300);
    const p = show({ interactive: true }, null);
    expect(p.hit).toHaveBeenLastCalledWith(400, [[7, 17, 213, 123]]);
    p.rerender({ interactive: true, layoutEdit: true });
    expect(p.hit).toHaveBeenLastCalledWith(400, [[0, 0, 400, 300]]);
    fireEvent.keyDown(window, { key: "Enter" });
    expect(p.emit).toHaveBeenLastCalledWith("overlay://layout", {
      action: "done",
    });
    fireEvent.mouseDown(screen.getByText("Drag to move"), { button: 0 });
    expect(p.drag).toHaveBeenCalledTimes(1);
    box.mockRestore();
  });

  it("shows the staleness note and the quick action's unknown outcome", () => {
    show(
      {
        quickAction: {
          label: "Acknowledge",
          blocked: "",
          attempt: {
            seq: 1,
            ticket: "t",
            actionId: "a",
            labelAtDispatch: "Acknowledge",
            startedAt: 0,
            state: "unknown",
            message: "",
            expiresAt: 1,
          },
        },
      },
      { ...live([]), state: "revoked" },
    );
    expect(screen.getByTestId("overlay-stale").textContent).toBe(
      "This overlay was revoked — re-enable it in Connected Devices",
    );
    expect(screen.getByTestId("overlay-attempt").textContent).toBe(
      "Acknowledge · NO ACK — STATUS UNKNOWN",
    );
  });

  it("lists the radar's contacts with position, state and age; names as initials for streamers", () => {
    const radar = {
      operationName: "Halcyon",
      sharing: "active",
      rangeM: 20000,
      otherFrames: 2,
      contacts: [
        {
          id: "ada",
          name: "Ada Lovelace",
          distanceM: 512.4,
          bearingDeg: 7.2,
          verticalM: -14,
          state: "live",
          source: "adapter",
          ageMs: 4200,
        },
        {
          id: "bob",
          name: "Bob",
          distanceM: 90,
          bearingDeg: 270,
          verticalM: 0.4,
          state: "stale",
          source: "manual",
          ageMs: 125_000,
        },
      ],
    };
    const p = show({ mode: "radar", radar }, null);
    expect(screen.getByTestId("overlay-title").textContent).toBe("Halcyon");
    expect(screen.getByTestId("overlay-radar").firstChild!.textContent).toBe(
      "Sharing · 20000 m · 2 +2 elsewhere",
    );
    expect(screen.getByTestId("overlay-radar-row-ada").textContent).toBe(
      "Ada Lovelace · 512 m · 007° ▼14 m · 4s ago",
    );
    expect(screen.getByTestId("overlay-radar-row-bob").textContent).toBe(
      "Bob · 90 m · 270° · stale · 2m ago",
    );
    p.rerender({ mode: "radar", radar, streamerMode: true });
    expect(screen.getByTestId("overlay-radar-row-ada").textContent).toMatch(
      /^A\.L\. · /,
    );
    p.rerender({ mode: "radar", radar: { ...radar, contacts: [] } });
    expect(
      screen.getByText("Nobody else shares a position nearby"),
    ).toBeTruthy();
  });

  it("says it cannot read the operation when the bridge refused the snapshot, over an older order", () => {
    const p = show({ mode: "compact" }, live([]));
    p.rerender({ mode: "compact", snapshotRefused: true });
    expect(screen.getByTestId("overlay-status").textContent).toBe(
      "Corvalen cannot read the current operation — this may be out of date",
    );
    p.rerender({ mode: "radar", snapshotRefused: true, radar: {} });
    expect(screen.getByTestId("overlay-status").textContent).toMatch(
      /cannot read/,
    );
    p.rerender({ mode: "compact" });
    expect(screen.getByTestId("overlay-status").textContent).toBe(
      "Hold the ridge",
    );
  });
});
