import axe from "axe-core";
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { defaultPageSettings } from "../../base/settings/normalize";
import { CATEGORIES } from "../../base/settings/page";
import { renderWithServices } from "../../test/render";
import { SettingsPage } from "./SettingsPage";

async function seriousViolations(root: Element): Promise<string[]> {
  const result = await axe.run(root, {
    rules: { "color-contrast": { enabled: false } },
  });
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map(
      (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
    );
}

// jsdom has no canvas; axe only uses it for checks that are switched off here.
HTMLCanvasElement.prototype.getContext = () => null;

describe("settings page accessibility", () => {
  it("has no serious or critical axe violations in any category", async () => {
    const user = userEvent.setup();
    const { container } = renderWithServices(
      <SettingsPage
        settings={defaultPageSettings()}
        onChange={() => {}}
        error="settings.json: disk full"
      />,
    );
    await user.click(screen.getByTestId("settings-advanced"));
    for (const category of CATEGORIES) {
      await user.click(screen.getByTestId(`settings-category-${category.id}`));
      expect(await seriousViolations(container), category.id).toEqual([]);
    }
  }, 60_000);
});
