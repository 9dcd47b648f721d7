import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, it } from "vitest";
import { renderApp } from "../../test/app";

it("opens the palette on the first Ctrl+K after the first screen, with every provider's actions", async () => {
  const user = userEvent.setup();
  await renderApp();
  await user.keyboard("{Control>}k{/Control}");
  expect(screen.getByTestId("palette-input")).toBeTruthy();
  // Listed as it opens, not only once something is typed.
  expect(
    await screen.findByRole("option", { name: /Go to Settings/ }),
  ).toBeTruthy();
  await user.keyboard("settings");
  expect(
    await screen.findByRole("option", { name: /Go to Settings/ }),
  ).toBeTruthy();
});
