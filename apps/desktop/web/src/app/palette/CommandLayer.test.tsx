import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, it, vi } from "vitest";
import { renderApp } from "../../test/app";

// The palette's code arrives only when the test lets it.
const gate = vi.hoisted(() => {
  let release = () => {};
  const arrival = new Promise<void>((resolve) => (release = resolve));
  return { arrival, release };
});
vi.mock("./PaletteLayer", async (importOriginal) => {
  await gate.arrival;
  return importOriginal();
});

// The palette's code is fetched once per page, so this file holds the one
// case that presses before it has arrived (paletteFetch.test.tsx has the
// fetch without a key).
it("opens the palette on a Ctrl+K pressed before its code has arrived, with every provider's actions", async () => {
  const user = userEvent.setup();
  await renderApp();
  await user.keyboard("{Control>}k{/Control}");
  expect(screen.queryByTestId("palette-input")).toBeNull();
  gate.release();
  expect(await screen.findByTestId("palette-input")).toBeTruthy();
  // Listed as it opens, not only once something is typed.
  expect(
    await screen.findByRole("option", { name: /Go to Settings/ }),
  ).toBeTruthy();
  await user.keyboard("settings");
  expect(
    await screen.findByRole("option", { name: /Go to Settings/ }),
  ).toBeTruthy();
});
