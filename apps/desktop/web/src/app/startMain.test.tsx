import { afterEach, expect, it, vi } from "vitest";
import { windowEnv } from "../platform/env";
import { FakeHost } from "../platform/host/fake";
import { startMain } from "./startMain";

afterEach(() => {
  vi.unstubAllGlobals();
  document.getElementById("root")?.remove();
});

it("draws a start without the first frame once the host has answered, not the screen before", async () => {
  // No server link: nothing reaches for the network after the test.
  vi.stubGlobal("WebSocket", undefined);
  document.body.innerHTML = '<div id="root"></div>';
  const mount = document.getElementById("root")!;
  // Every section the window shows, as it changes.
  const shown: string[] = [];
  const look = () => {
    const section = mount
      .querySelector("main[data-testid^=section-]")
      ?.getAttribute("data-testid");
    if (section && section !== shown.at(-1)) shown.push(section);
  };
  const observer = new MutationObserver(look);
  observer.observe(mount, { subtree: true, childList: true, attributes: true });
  const { root, store } = startMain({
    host: new FakeHost({ label: "main" }),
    env: windowEnv(window),
    document,
    mount,
    search: "",
    setTitle: () => {},
  });
  await store.start();
  await vi.waitFor(() =>
    expect(mount.querySelector("[data-testid=app-root]")).not.toBeNull(),
  );
  observer.disconnect();
  look();
  root.unmount();
  // The dock is what the page shows only before its first load is in.
  expect(shown).toEqual(["section-channel"]);
});
