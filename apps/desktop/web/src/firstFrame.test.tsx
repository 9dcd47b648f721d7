import { afterEach, describe, expect, it, vi } from "vitest";
import { captureFirstFrame } from "./firstFrame";

afterEach(() => {
  vi.unstubAllGlobals();
  document.getElementById("root")?.remove();
});

describe("captureFirstFrame", () => {
  it("draws the screen a fresh start settles on, not the one before the first load", async () => {
    // No server link: nothing reaches for the network after the test.
    vi.stubGlobal("WebSocket", undefined);
    document.body.innerHTML = '<div id="root"></div>';
    const { markup, attributes } = await captureFirstFrame(window);
    const drawn = document.createElement("div");
    drawn.innerHTML = markup;
    expect(drawn.querySelector("[data-testid=app-root]")).not.toBeNull();
    // A new workspace's name over its channel section and first-channel
    // prompt; the dock is what the page shows only before the first load.
    expect(drawn.textContent).toContain("My Workspace");
    expect(drawn.textContent).toContain(
      "Create one with the + in the sidebar to start chatting.",
    );
    expect(drawn.querySelector("[aria-current=page]")?.textContent).not.toBe(
      "My Dock",
    );
    expect(attributes["data-theme"]).toBe("dark");
  }, 20_000);
});
