import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { seriousViolations } from "../../test/axe";
import { defaultPageSettings } from "../../base/settings/normalize";
import { CATEGORIES } from "../../base/settings/page";
import { renderWithServices } from "../../test/render";
import { SettingsPage } from "./SettingsPage";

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
