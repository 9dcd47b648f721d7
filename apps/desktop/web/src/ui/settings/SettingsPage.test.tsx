import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import {
  defaultPageSettings,
  normalizePageSettings,
} from "../../base/settings/normalize";
import type { Settings } from "../../base/settings/record";
import { manualClock, testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { NO_CAPS } from "./caps";
import { SettingsPage } from "./SettingsPage";
import { settingsDe } from "../../base/i18n/settings.de";
import { settingsEn } from "../../base/i18n/settings.en";
import { CATEGORIES } from "../../base/settings/page";

function page(settings: Settings = defaultPageSettings(), env = testEnv()) {
  const onChange = vi.fn<(s: Settings) => void>();
  const view = renderWithServices(
    <SettingsPage settings={settings} onChange={onChange} caps={NO_CAPS} />,
    undefined,
    env,
  );
  return { onChange, view };
}

describe("settings page", () => {
  it("jumps to the first hit of a search, outlines it and lists only categories with hits", async () => {
    const user = userEvent.setup();
    page();
    expect(screen.queryByTestId("settings-category-keybinds")).toBeNull();
    await user.type(screen.getByTestId("settings-search"), "colours");
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe(
      "Appearance",
    );
    const listed = screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(listed[0]).toBe("Appearance");
    expect(listed).not.toContain("Chat");
    await user.clear(screen.getByTestId("settings-search"));
    await user.type(screen.getByTestId("settings-search"), "quiet hours");
    expect(screen.getByTestId("setting-quietStartHour").className).toContain(
      "cv-match",
    );
    await user.clear(screen.getByTestId("settings-search"));
    await user.type(screen.getByTestId("settings-search"), "keybinds");
    expect(screen.getByTestId("settings-category-keybinds")).toBeTruthy();
    await user.type(screen.getByTestId("settings-search"), " zebra");
    expect(screen.getByText("No matches.")).toBeTruthy();
    // Nothing matched, so no category's panel stands beside the message.
    expect(screen.queryByRole("heading", { level: 2 })).toBeNull();
    expect(screen.queryByTestId("special-themePresets")).toBeNull();
  });

  it("saves the whole record with one key changed, holding numbers in range", async () => {
    const user = userEvent.setup();
    const { onChange } = page();
    await user.click(screen.getByTestId("settings-advanced"));
    await user.click(screen.getByTestId("settings-category-notifications"));
    const start = within(
      screen.getByTestId("setting-quietStartHour"),
    ).getByRole("spinbutton");
    await user.clear(start);
    await user.type(start, "30{Enter}");
    expect(onChange).toHaveBeenLastCalledWith({
      ...defaultPageSettings(),
      quietStartHour: 23,
    });
  });

  it("explains why window zoom is unavailable outside the desktop app and shows a zoom failure", () => {
    const { view } = page();
    view.unmount();
    renderWithServices(
      <SettingsPage
        settings={defaultPageSettings()}
        onChange={() => {}}
        focus={{ categoryId: "accessibility", nonce: 1 }}
        caps={{
          ...NO_CAPS,
          webviewZoom: true,
          zoomError: "Command plugin:webview|set_webview_zoom not found",
        }}
      />,
    );
    expect(screen.getByTestId("setting-uiScale").textContent).toContain(
      "Window zoom failed: Command plugin:webview|set_webview_zoom not found",
    );
  });

  it("resets everything but the saved communities on a second click within 3 s", async () => {
    const clock = manualClock();
    const user = userEvent.setup();
    const communities = [
      {
        key: "https://ops.example",
        name: "Ops",
        label: "",
        icon: "",
        iconImage: "",
      },
    ];
    const { onChange } = page(
      normalizePageSettings({ accent: "red", savedCommunities: communities }),
      testEnv({ clock }),
    );
    await user.click(screen.getByTestId("settings-category-privacy"));
    const reset = screen.getByTestId("reset-all");
    await user.click(reset);
    expect(reset.textContent).toBe(
      "Click again to reset ALL settings (saved communities are kept)",
    );
    act(() => clock.advance(3000));
    expect(reset.textContent).toBe("Reset all settings to defaults");
    await user.click(reset);
    await user.click(reset);
    expect(onChange).toHaveBeenCalledOnce();
    expect(onChange).toHaveBeenCalledWith({
      ...defaultPageSettings(),
      savedCommunities: communities,
    });
  });

  it("tells whether telemetry is on", async () => {
    const user = userEvent.setup();
    page(normalizePageSettings({ telemetry: true }));
    await user.click(screen.getByTestId("settings-category-privacy"));
    expect(screen.getByTestId("privacy-pill").textContent).toBe(
      "Telemetry ON — anonymous usage data is shared",
    );
  });

  it("speaks German in every category once the locale is German, and finds German words", async () => {
    const user = userEvent.setup();
    const { view } = page();
    act(() => view.services.translator.setLocale("de"));
    await user.click(screen.getByTestId("settings-advanced"));
    // English texts that German words replace; names and numbers read the same.
    const english = Object.entries(settingsEn)
      .filter(([key, text]) => settingsDe[key] !== text && text.length > 3)
      .map(([, text]) => text.replace(/\{\w+\}.*/, ""))
      .filter((text) => text.length > 3);
    for (const c of CATEGORIES) {
      await user.click(screen.getByTestId(`settings-category-${c.id}`));
      const shown = screen.getByTestId("settings-page").textContent ?? "";
      const left = english.filter((text) =>
        new RegExp(`(^|[^\\p{L}])${escape(text)}($|[^\\p{L}])`, "u").test(
          shown,
        ),
      );
      expect(left, c.id).toEqual([]);
    }
    expect(view.services.translator.missing).toEqual(new Set());
    await user.type(screen.getByTestId("settings-search"), "Ruhezeit");
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe(
      "Benachrichtigungen",
    );
  });
});

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
