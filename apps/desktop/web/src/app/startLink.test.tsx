// In a file of its own: the palette's code must not be in yet when the page starts.
import { act, waitFor } from "@testing-library/react";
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

it("starts the server link only once the palette's code is in, so a sign-in cannot hold back Ctrl+K", async () => {
  const paletteAtLinkStart: unknown[] = [];
  vi.spyOn(ServerLink.prototype, "start").mockImplementation(() => {
    paletteAtLinkStart.push(paletteCode.now());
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
  await waitFor(() => expect(paletteAtLinkStart).toHaveLength(1), {
    timeout: 10_000,
  });
  expect(paletteAtLinkStart[0]).not.toBeNull();
});
