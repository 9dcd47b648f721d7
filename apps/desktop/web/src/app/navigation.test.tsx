import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { en } from "../base/i18n/en";
import { collectActions } from "../base/palette/registry";
import { sectionLabelKey } from "../base/root/sections";
import { renderApp } from "../test/app";
import { NAVIGATION, SCREENS } from "./screens";

const sectionsNav = () =>
  within(screen.getByRole("navigation", { name: en["nav.sections"] }));
const listed = (list: HTMLElement) =>
  within(list)
    .getAllByRole("button")
    .map((b) => [b.dataset.testid!.replace(/^nav-/, ""), b.textContent]);
const labelled = (sections: string[]) =>
  sections.map((s) => [s, en[sectionLabelKey(s as never)]]);

describe("the navigation drawn from the registered screens", () => {
  it.each(["auto", "standard", "operations", "command", "admin"])(
    "in %s mode the sidebar and the palette list them as arranged",
    async (mode) => {
      const user = userEvent.setup();
      const { store } = await renderApp();
      await act(() => store.updateSettings(() => ({ workspaceMode: mode })));
      // Local mode: no capabilities known, so nothing is locked.
      const arranged = NAVIGATION.arrange(mode, []);
      const shown = NAVIGATION.fold(arranged);

      await user.click(screen.getByTestId("nav-explore"));
      const [primary, more] = sectionsNav().getAllByRole("list");
      expect(listed(primary!)).toEqual(labelled(shown.primary));
      expect(listed(more!)).toEqual(labelled(shown.more));

      const goTo = collectActions({
        section: "dock",
        online: false,
        capabilities: [],
        t: (key, vars) =>
          key === "actions.goTo" ? `Go to ${vars?.name}` : (en[key] ?? key),
      })
        .filter((a) => a.group === "navigate")
        .map((a) => [a.id.replace(/^nav:/, ""), a.label]);
      expect(goTo).toEqual(
        labelled([...arranged.primary, ...arranged.more]).map(([s, l]) => [
          s,
          `Go to ${l}`,
        ]),
      );
    },
  );

  it("opens each entry in the layout its screen asks for", async () => {
    const user = userEvent.setup();
    await renderApp();
    await user.click(screen.getByTestId("nav-explore"));
    const full: string[] = [];
    for (const { section } of SCREENS) {
      await user.click(screen.getByTestId(`nav-${section}`));
      const main = await screen.findByTestId(`section-${section}`);
      if (main.classList.contains("cv-content-full")) full.push(section);
    }
    // The boards, lists and calendars fill the window; forms sit in a column.
    expect(full).toEqual([
      "calendar",
      "missions",
      "operations",
      "logistics",
      "knowledge",
      "training",
      "automation",
      "tactical",
    ]);
  });

  it("runs a screen's global key", async () => {
    const user = userEvent.setup();
    await renderApp();
    await user.keyboard("{Control>}{Shift>}T{/Shift}{/Control}");
    expect(await screen.findByTestId("section-tactical")).toBeTruthy();
  });
});
