import { act, fireEvent, screen } from "@testing-library/react";
import { useReducer } from "react";
import { describe, expect, it } from "vitest";
import { memoryStore } from "../../base/env";
import { OverlayController } from "../../base/overlay/controller";
import { FakeOverlayHost } from "../../test/fakeOverlayHost";
import { globalClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { OverlayPanel } from "./OverlayPanel";

describe("game overlay panel", () => {
  it("says the desktop app is needed when there is no controller", () => {
    renderWithServices(
      <OverlayPanel controller={null} monitors={[]} copy={async () => {}} />,
    );
    expect(screen.getByTestId("overlay-panel").textContent).toContain(
      "The game overlay needs the desktop app.",
    );
  });

  it("enables the overlay and commits a typed hotkey when the field is left", async () => {
    const host = new FakeOverlayHost();
    const c = new OverlayController({
      host,
      storage: memoryStore(),
      clock: globalClock(),
    });
    function Live() {
      const [, redraw] = useReducer((n: number) => n + 1, 0);
      c.onChange = redraw;
      return (
        <OverlayPanel
          controller={c}
          monitors={["monitor-0"]}
          copy={async () => {}}
        />
      );
    }
    renderWithServices(<Live />);
    // No take or give-back yet: no made-up -1 ms.
    expect(screen.getByTestId("overlay-diagnostics").textContent).toContain(
      "Last take: none yet",
    );
    expect(screen.getByTestId("overlay-diagnostics").textContent).not.toMatch(
      /-1 ms/,
    );
    const field = screen.getByTestId("overlay-hotkey") as HTMLInputElement;
    // Enabled and the field left before the panel drew either change.
    await act(async () => {
      fireEvent.click(screen.getByTestId("overlay-enable"));
      fireEvent.focus(field);
      field.value = "Alt+`";
      fireEvent.blur(field);
    });
    expect(c.running).toBe(true);
    expect(c.settings.enabled).toBe(true);
    expect(c.settings.hotkey).toBe("Alt+`");
    expect(c.settings.activation).toEqual(["app-button", "keyboard-toggle"]);
    expect(host.hotkeyText).toBe("Alt+`");
  });
});
