import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, it } from "vitest";
import { renderApp } from "../../test/app";
import { paletteCode } from "./CommandLayer";

it("fetches the palette's code after the first screen without a key, so a Ctrl+K then opens it at once", async () => {
  const user = userEvent.setup();
  await renderApp();
  expect(screen.queryByTestId("palette-input")).toBeNull();
  await waitFor(() => expect(paletteCode.now()).not.toBeNull());
  await user.keyboard("{Control>}k{/Control}");
  expect(screen.getByTestId("palette-input")).toBeTruthy();
});
