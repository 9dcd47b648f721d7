import { fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { chord } from "../../base/keybinds/chord";
import { Keybinds } from "../../base/keybinds/keybinds";
import { memoryStore } from "../../base/env";
import { seriousViolations } from "../../test/axe";
import { renderWithServices } from "../../test/render";
import { KeybindList } from "./KeybindList";
import { KeybindsContext, useKeybindHandlers } from "./context";

function list(kb = new Keybinds(memoryStore())) {
  const view = renderWithServices(
    <KeybindsContext.Provider value={kb}>
      <KeybindList />
    </KeybindsContext.Provider>,
  );
  return { kb, view };
}

describe("keybinds page", () => {
  it("refuses plain L for leave-voice with the hint, then takes Ctrl+L", async () => {
    const user = userEvent.setup();
    const { kb } = list();
    await user.click(screen.getByTestId("rebind-leave-voice"));
    expect(screen.getByTestId("rebind-leave-voice").textContent).toContain(
      "Press keys…",
    );
    await user.keyboard("l");
    expect(screen.getByText("Add Ctrl or Alt for this action")).toBeTruthy();
    expect(kb.binding("leave-voice")).toBeNull();
    await user.keyboard("{Control>}l{/Control}");
    expect(kb.binding("leave-voice")).toEqual(chord("l", { mod: true }));
    expect(screen.getByTestId("rebind-leave-voice").textContent).toMatch(
      /Ctrl\+L$/,
    );
  });

  it("shows a clash on both rows and unbinds with Backspace", async () => {
    const user = userEvent.setup();
    const { kb } = list();
    await user.click(screen.getByTestId("rebind-toggle-mute"));
    await user.keyboard("{Control>}j{/Control}");
    for (const [row, other] of [
      ["toggle-mute", "Next channel"],
      ["next-channel", "Mute or unmute"],
    ])
      expect(
        within(screen.getByTestId(`keybind-${row}`)).getByTestId(
          "keybind-conflict",
        ).textContent,
      ).toBe(`Also bound to ${other}`);
    await user.click(screen.getByTestId("rebind-toggle-mute"));
    await user.keyboard("{Backspace}");
    expect(kb.binding("toggle-mute")).toBeNull();
    for (const row of ["toggle-mute", "next-channel"])
      expect(
        within(screen.getByTestId(`keybind-${row}`)).queryByTestId(
          "keybind-conflict",
        ),
      ).toBeNull();
  });

  it("imports an export, refuses text that is not one, and resets all", async () => {
    const user = userEvent.setup();
    const { kb } = list();
    await user.click(screen.getByTestId("keybinds-import"));
    await user.click(screen.getByTestId("keybinds-import-text"));
    await user.paste("not json");
    await user.click(screen.getByTestId("keybinds-import-apply"));
    expect(screen.getByRole("alert").textContent).toBe(
      "That is not a Corvalen keybind export.",
    );
    await user.clear(screen.getByTestId("keybinds-import-text"));
    await user.paste(
      '{"version":1,"keybinds":{"nav-back":"Alt+B","close-overlay":"Ctrl+Q"}}',
    );
    await user.click(screen.getByTestId("keybinds-import-apply"));
    expect(kb.current()).toEqual({ "nav-back": chord("b", { alt: true }) });
    await user.click(screen.getByTestId("keybinds-reset-all"));
    expect(kb.current()).toEqual({});
    expect(
      (screen.getByTestId("keybinds-reset-all") as HTMLButtonElement).disabled,
    ).toBe(true);
  });

  it("has no serious axe violations", async () => {
    const { view } = list();
    expect(await seriousViolations(view.container)).toEqual([]);
  });
});

describe("view key hook", () => {
  function Composer({ onKey }: { onKey: (id: string) => void }) {
    useKeybindHandlers(
      {
        "push-to-talk": () => onKey("ptt"),
        "toggle-mute": () => onKey("mute"),
      },
      ["voice"],
    );
    return <textarea aria-label="composer" />;
  }

  it("leaves plain letters typed in a field alone but runs chords with Ctrl", () => {
    const kb = new Keybinds(memoryStore());
    kb.set("push-to-talk", chord("x"));
    const onKey = vi.fn();
    renderWithServices(
      <KeybindsContext.Provider value={kb}>
        <Composer onKey={onKey} />
      </KeybindsContext.Provider>,
    );
    const field = screen.getByLabelText("composer");
    fireEvent.keyDown(field, { key: "x" });
    expect(onKey).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key: "x" });
    expect(onKey).toHaveBeenLastCalledWith("ptt");
    const ev = fireEvent.keyDown(field, {
      key: "M",
      ctrlKey: true,
      shiftKey: true,
    });
    expect(onKey).toHaveBeenLastCalledWith("mute");
    expect(ev).toBe(false); // default prevented
  });
});
