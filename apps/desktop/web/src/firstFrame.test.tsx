import { afterEach, describe, expect, it, vi } from "vitest";
import { captureFirstFrame } from "./firstFrame";

afterEach(() => {
  vi.unstubAllGlobals();
  document.getElementById("root")?.remove();
});

describe("captureFirstFrame", () => {
  it("draws the main surface's shell before the host has answered", async () => {
    // No server link: nothing reaches for the network after the test.
    vi.stubGlobal("WebSocket", undefined);
    document.body.innerHTML = '<div id="root"></div>';
    const { markup } = await captureFirstFrame(window);
    const drawn = document.createElement("div");
    drawn.innerHTML = markup;
    expect(drawn.querySelector("[data-testid=app-root]")).not.toBeNull();
    expect(drawn.querySelector("[data-testid=sidebar]")).not.toBeNull();
    // The frame before the first load: no workspace yet.
    expect(drawn.textContent).toContain("No channels yet");
  });
});
