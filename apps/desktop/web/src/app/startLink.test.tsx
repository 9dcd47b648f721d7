import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, expect, it, vi } from "vitest";
import { FakeHost } from "../platform/host/fake";
import { testEnv } from "../test/env";
import { ServerLink } from "./server/link";
import { startPage } from "./start";

let unmount: (() => void) | null = null;
afterEach(() => {
  act(() => unmount?.());
  document.body.innerHTML = "";
});

it("starts the server link only once a palette asked for meanwhile is drawn, so a sign-in cannot hold back Ctrl+K", async () => {
  const user = userEvent.setup();
  const paletteShownAtLinkStart: boolean[] = [];
  vi.spyOn(ServerLink.prototype, "start").mockImplementation(() => {
    paletteShownAtLinkStart.push(!!screen.queryByTestId("palette-input"));
    return Promise.resolve();
  });
  const mount = document.createElement("div");
  document.body.append(mount);
  act(() => {
    const { root } = startPage({
      host: new FakeHost(),
      env: testEnv(),
      document,
      mount,
      search: "",
      setTitle: () => {},
    });
    unmount = () => root.unmount();
  });
  await user.keyboard("{Control>}k{/Control}");
  await waitFor(() => expect(paletteShownAtLinkStart).toHaveLength(1), {
    timeout: 10_000,
  });
  expect(paletteShownAtLinkStart).toEqual([true]);
});
