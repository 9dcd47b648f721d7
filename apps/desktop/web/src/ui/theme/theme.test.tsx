import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { normalizePageSettings } from "../../base/settings/normalize";
import type { Settings } from "../../base/settings/record";
import { PRESETS } from "../../base/theme/tokens";
import { checkThemeContrast } from "../../base/theme/contrast";
import { seriousViolations } from "../../test/axe";
import { renderWithServices } from "../../test/render";
import { AppearancePanel, presetProblem } from "./AppearancePanel";
import { savePreset, ThemeEditor } from "./ThemeEditor";
import { presetPalette } from "./look";

const dark = { prefersLight: false, moreContrast: false };

describe("palette presets", () => {
  it("every preset passes the contrast checks with the default accent", () => {
    for (const sys of [
      dark,
      { prefersLight: true, moreContrast: false },
      { prefersLight: false, moreContrast: true },
    ])
      for (const p of PRESETS) {
        const { mode, palette } = presetPalette(p.id, "cyan", sys);
        const issues = checkThemeContrast(palette, mode);
        expect(
          issues.filter((i) => i.severity === "reject"),
          p.id,
        ).toEqual([]);
        expect(presetProblem(p.id, "cyan", sys), p.id).toBeNull();
      }
  });

  it("judges an accent on Warm Light by its light pair", () => {
    // The dark pair (#fb923c) would be too faint on paper; the light pair reads.
    expect(presetProblem("warm-light", "orange", dark)).toBeNull();
    expect(presetPalette("warm-light", "orange", dark).palette.accent).toBe(
      "#9a4a06",
    );
  });

  it("previews a choice and saves preset, theme and accent only on Apply", async () => {
    const user = userEvent.setup();
    const onPatch = vi.fn();
    renderWithServices(
      <AppearancePanel
        settings={normalizePageSettings({})}
        onPatch={onPatch}
      />,
    );
    await user.click(screen.getByTestId("preset-warm-light"));
    await user.click(screen.getByTestId("accent-orange"));
    expect(
      screen.getByText("Previewing — nothing has changed until you apply."),
    ).toBeTruthy();
    expect(screen.getByTestId("preset-preview").textContent).toContain(
      "Preview — Warm Light (not applied yet)",
    );
    expect(onPatch).not.toHaveBeenCalled();
    await user.click(screen.getByTestId("preset-apply"));
    expect(onPatch).toHaveBeenCalledWith({
      themePreset: "warm-light",
      theme: "light",
      accent: "orange",
    });
  });

  it("moves the choice with arrow keys, wrapping, and Home/End", async () => {
    const user = userEvent.setup();
    renderWithServices(
      <AppearancePanel
        settings={normalizePageSettings({})}
        onPatch={vi.fn()}
      />,
    );
    screen.getByTestId("preset-rivuzez-dark").focus();
    await user.keyboard("{ArrowLeft}");
    expect(
      screen.getByTestId("preset-system").getAttribute("aria-checked"),
    ).toBe("true");
    expect(document.activeElement).toBe(screen.getByTestId("preset-system"));
    await user.keyboard("{Home}{ArrowRight}");
    expect(
      screen.getByTestId("preset-charcoal").getAttribute("aria-checked"),
    ).toBe("true");
  });
});

describe("theme editor", () => {
  function editor(settings: Settings = normalizePageSettings({})) {
    const onPatch = vi.fn();
    const preview = vi.fn();
    const view = renderWithServices(
      <ThemeEditor settings={settings} onPatch={onPatch} preview={preview} />,
    );
    return { onPatch, preview, view };
  }
  const hex = (label: string) => screen.getByLabelText(`${label} hex`);

  it("refuses to apply unreadable text and applies a readable theme", async () => {
    const user = userEvent.setup();
    const { onPatch, preview } = editor();
    await user.clear(hex("Text"));
    await user.type(hex("Text"), "#333333{Enter}");
    expect(screen.getByTestId("theme-issues").textContent).toContain(
      "✖ Text is hard to read: 1.58:1 on background (needs 4.5:1)",
    );
    const apply = screen.getByTestId("theme-apply") as HTMLButtonElement;
    expect(apply.disabled).toBe(true);
    expect(apply.title).toBe("Fix the unreadable combinations first");
    // A live preview is on the document while editing.
    expect(preview).toHaveBeenLastCalledWith(
      expect.stringContaining("--cv-text: #333333;"),
    );
    await user.clear(hex("Text"));
    await user.type(hex("Text"), "#eeeeee{Enter}");
    expect(apply.disabled).toBe(false);
    await user.click(apply);
    expect(onPatch).toHaveBeenCalledWith({
      customTheme: {
        enabled: true,
        name: "",
        mode: "dark",
        tokens: { text: "#eeeeee" },
      },
    });
    // Leaving the edit puts the saved (here: no) personal theme back.
    expect(preview).toHaveBeenLastCalledWith(null);
  });

  it("puts back a hex value that is not a colour", async () => {
    const user = userEvent.setup();
    editor();
    await user.clear(hex("Background"));
    await user.type(hex("Background"), "red");
    await user.tab();
    expect((hex("Background") as HTMLInputElement).value).toBe("#05090c");
  });

  it("imports a theme file into the working copy and reports a bad one", async () => {
    const user = userEvent.setup();
    editor();
    const paste = screen.getByTestId("theme-paste");
    await user.click(paste);
    await user.paste('{"corvalenTheme":2}');
    await user.click(screen.getByTestId("theme-import"));
    expect(screen.getByTestId("theme-message").textContent).toBe(
      "Import rejected: Unsupported theme schema (expected corvalenTheme: 1).",
    );
    await user.clear(paste);
    await user.paste(
      '{"corvalenTheme":1,"name":"Dusk","tokens":{"bg":"#101010"}}',
    );
    await user.click(screen.getByTestId("theme-import"));
    expect(screen.getByTestId("theme-message").textContent).toBe(
      "Imported “Dusk” — check the preview, then Apply.",
    );
    expect((hex("Background") as HTMLInputElement).value).toBe("#101010");
  });

  it("says contrast problems and import refusals in German", async () => {
    const user = userEvent.setup();
    const { view } = editor();
    act(() => view.services.translator.setLocale("de"));
    await user.clear(screen.getByLabelText("Text als Hex"));
    await user.type(screen.getByLabelText("Text als Hex"), "#333333{Enter}");
    expect(screen.getByTestId("theme-issues").textContent).toContain(
      "✖ Text ist schwer zu lesen: 1,58:1 auf dem Hintergrund (nötig sind 4,5:1)",
    );
    await user.click(screen.getByTestId("theme-paste"));
    await user.paste("{");
    await user.click(screen.getByTestId("theme-import"));
    expect(screen.getByTestId("theme-message").textContent).toBe(
      "Import abgelehnt: Kein gültiges JSON.",
    );
  });

  describe("says a change is saved only once the host has stored it", () => {
    const actions: [
      string,
      (user: ReturnType<typeof userEvent.setup>) => Promise<void>,
      string,
    ][] = [
      [
        "apply",
        async (user) => {
          await user.clear(hex("Text"));
          await user.type(hex("Text"), "#eeeeee{Enter}");
          await user.click(screen.getByTestId("theme-apply"));
        },
        "Applied — this theme is saved on this computer.",
      ],
      [
        "reset",
        (user) => user.click(screen.getByTestId("theme-reset")),
        "Back to Rivuzez defaults.",
      ],
      [
        "save preset",
        async (user) => {
          await user.type(screen.getByLabelText("Preset name"), " Dusk ");
          await user.click(screen.getByTestId("preset-save"));
        },
        "Preset “Dusk” saved.",
      ],
    ];
    it.each(actions)("%s", async (_, perform, sentence) => {
      for (const refusal of [null, "disk full"]) {
        const user = userEvent.setup();
        let answer: (refused: string | null) => void = () => {};
        const onPatch = vi.fn(
          () => new Promise<string | null>((done) => (answer = done)),
        );
        const view = renderWithServices(
          <ThemeEditor
            settings={normalizePageSettings({})}
            onPatch={onPatch}
          />,
        );
        await perform(user);
        expect(onPatch).toHaveBeenCalledTimes(1);
        expect(screen.queryByTestId("theme-message")).toBeNull();
        await act(async () => answer(refusal));
        expect(screen.getByTestId("theme-message").textContent).toBe(
          refusal === null ? sentence : `Not saved: ${refusal}`,
        );
        view.unmount();
      }
    });

    it("keeps the edit when applying it is refused", async () => {
      const user = userEvent.setup();
      const onPatch = vi.fn(async () => "disk full");
      renderWithServices(
        <ThemeEditor settings={normalizePageSettings({})} onPatch={onPatch} />,
      );
      await user.clear(hex("Text"));
      await user.type(hex("Text"), "#eeeeee{Enter}");
      await user.click(screen.getByTestId("theme-apply"));
      expect(screen.getByTestId("theme-message").textContent).toBe(
        "Not saved: disk full",
      );
      expect((hex("Text") as HTMLInputElement).value).toBe("#eeeeee");
      expect(
        (screen.getByTestId("theme-apply") as HTMLButtonElement).disabled,
      ).toBe(false);
    });
  });

  it("shows the pause note under high contrast", () => {
    editor(normalizePageSettings({ highContrast: true }));
    expect(screen.getByText(/High contrast is on/)).toBeTruthy();
  });

  it("has no serious axe violations", async () => {
    const { view } = editor();
    expect(await seriousViolations(view.container)).toEqual([]);
  });
});

describe("saved presets", () => {
  const many = Array.from({ length: 12 }, (_, i) => ({
    name: `p${i}`,
    tokens: {},
  }));
  it.each([
    ["replaces by name even when full", many, "p3", 12],
    ["refuses a thirteenth", many, "new", null],
    ["appends below the limit", many.slice(0, 2), "  new  ", 3],
  ])("%s", (_, presets, name, length) => {
    const r = savePreset(presets, name, { bg: "#000000" });
    expect(r === null ? null : r.length).toBe(length);
  });
});
