// In a file of its own: the palette's code must not be in yet when the page starts.
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, expect, it, vi } from "vitest";
import { FakeHost } from "../platform/host/fake";
import { testEnv } from "../test/env";
import { paletteCode } from "./palette/CommandLayer";
import { ServerLink } from "./server/link";
import { startPage } from "./start";

let unmount: (() => void) | null = null;
afterEach(() => {
  act(() => unmount?.());
  document.body.innerHTML = "";
});

it("starts the server link only once the palette's code is in and a palette asked for meanwhile is drawn, so a sign-in cannot hold back Ctrl+K", async () => {
  const user = userEvent.setup();
  const paletteAtLinkStart: unknown[] = [];
  const paletteShownAtLinkStart: boolean[] = [];
  vi.spyOn(ServerLink.prototype, "start").mockImplementation(() => {
    paletteAtLinkStart.push(paletteCode.now());
    paletteShownAtLinkStart.push(!!screen.queryByTestId("palette-input"));
    return Promise.resolve();
  });
  expect(paletteCode.now()).toBeNull();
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
  await waitFor(() => expect(paletteAtLinkStart).toHaveLength(1), {
    timeout: 10_000,
  });
  expect(paletteAtLinkStart[0]).not.toBeNull();
  expect(paletteShownAtLinkStart).toEqual([true]);
});
