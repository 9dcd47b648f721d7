import { act } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { MediaQueries } from "../../base/env";
import { FakeHost } from "../../platform/host/fake";
import { testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { OverlayRoot } from "./OverlayRoot";

/** A system colour preference the test can flip. */
function switchableMedia(light: boolean) {
  const listeners = new Set<() => void>();
  const media: MediaQueries = {
    matches: (q) => q === "(prefers-color-scheme: light)" && light,
    subscribe: (_q, l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  };
  return {
    media,
    set(next: boolean) {
      light = next;
      for (const l of [...listeners]) l();
    },
  };
}

const look = {
  theme: "dark",
  preset: "charcoal",
  accent: "purple",
  highContrast: true,
  reducedMotion: true,
  reducedColor: false,
  reducedTransparency: true,
  colorVision: "deuteranopia",
};

const root = document.documentElement;

afterEach(() => {
  for (const a of [...root.attributes]) root.removeAttribute(a.name);
  document.head.innerHTML = "";
});

describe("overlay window page", () => {
  it("wears the appearance the main window publishes, and follows its changes", () => {
    const host = new FakeHost();
    const system = switchableMedia(false);
    renderWithServices(<OverlayRoot />, host, testEnv({ media: system.media }));
    // Nothing is applied before the main window has said anything.
    expect(root.hasAttribute("data-theme")).toBe(false);

    act(() =>
      host.fire("overlay://state", { mode: "micro", appearance: look }),
    );
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(root.getAttribute("data-cv-preset")).toBe("charcoal");
    expect(root.getAttribute("data-accent")).toBe("purple");
    expect(root.getAttribute("data-reduced-motion")).toBe("true");
    expect(root.getAttribute("data-color-vision")).toBe("deuteranopia");
    expect(root.classList.contains("cv-high-contrast")).toBe(true);
    expect(root.classList.contains("cv-reduced-transparency")).toBe(true);
    expect(document.getElementById("cv-palettes")).not.toBeNull();

    // A state without appearance keeps it; a new one replaces every part.
    act(() => host.fire("overlay://state", { interactive: true }));
    expect(root.getAttribute("data-accent")).toBe("purple");
    act(() =>
      host.fire("overlay://state", {
        appearance: {
          ...look,
          theme: "system",
          accent: "no-such-accent",
          reducedMotion: false,
          colorVision: "none",
          highContrast: false,
          reducedColor: true,
        },
      }),
    );
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(root.getAttribute("data-accent")).toBe("cyan");
    expect(root.hasAttribute("data-reduced-motion")).toBe(false);
    expect(root.hasAttribute("data-color-vision")).toBe(false);
    expect(root.classList.contains("cv-high-contrast")).toBe(false);
    expect(root.classList.contains("cv-reduced-color")).toBe(true);
    expect(document.getElementById("cv-reduced-color")).not.toBeNull();

    // "system" follows this window's own view of the system preference.
    act(() => system.set(true));
    expect(root.getAttribute("data-theme")).toBe("light");
  });

  it("pairs once per pairing code, however often the main window sends it", () => {
    const opened: string[] = [];
    vi.stubGlobal(
      "WebSocket",
      class {
        constructor(url: string) {
          opened.push(url);
        }
        close() {}
      },
    );
    try {
      const host = new FakeHost();
      renderWithServices(<OverlayRoot />, host, testEnv());
      const pairing = { endpoint: "ws://127.0.0.1:9/bridge", code: "482913" };
      act(() => host.fire("overlay://pair", pairing));
      // Sent again once the page said it had loaded: the code is used up.
      act(() => host.fire("overlay://pair", { ...pairing }));
      expect(opened).toEqual([pairing.endpoint]);
      act(() => host.fire("overlay://pair", { ...pairing, code: "105577" }));
      expect(opened).toEqual([pairing.endpoint, pairing.endpoint]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
