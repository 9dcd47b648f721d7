import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeHost } from "./platform/host/fake";
import { testEnv } from "./test/env";
import { heldEvents, start } from "./overlayPage";

const surfaceStart = vi.hoisted(() => vi.fn());
vi.mock("./overlaySurfacePage", () => ({ start: surfaceStart }));

afterEach(() => {
  document.body.innerHTML = "";
  document.documentElement.removeAttribute("data-surface");
});

describe("the overlay page's held events", () => {
  it("hands a later listener the merged state and the latest pairing, then what follows", () => {
    const host = new FakeHost();
    const held = heldEvents(host);
    const onPair = vi.fn();
    held.onPair = onPair;
    host.fire("overlay://state", { mode: "compact", scale: 1 });
    host.fire("overlay://state", { scale: 1.5 });
    host.fire("overlay://state", ["not", "a", "state"]);
    host.fire("overlay://pair", { endpoint: "ws://a", code: "1" });
    host.fire("overlay://pair", { endpoint: "ws://b", code: "2" });
    expect(onPair).toHaveBeenCalledTimes(2);

    const states: unknown[] = [];
    const pairs: unknown[] = [];
    held.host.listen("overlay://state", (p) => states.push(p));
    const stopPair = held.host.listen("overlay://pair", (p) => pairs.push(p));
    expect(states).toEqual([{ mode: "compact", scale: 1.5 }]);
    expect(pairs).toEqual([{ endpoint: "ws://b", code: "2" }]);

    host.fire("overlay://state", { opacity: 0.5 });
    stopPair();
    host.fire("overlay://pair", { endpoint: "ws://c", code: "3" });
    expect(states.at(-1)).toEqual({ opacity: 0.5 });
    expect(pairs).toHaveLength(1);

    // Anything else goes straight to the host.
    const other: unknown[] = [];
    held.host.listen("overlay://hotkey", (p) => other.push(p));
    host.fire("overlay://hotkey", { pressed: true });
    expect(other).toEqual([{ pressed: true }]);
    expect(held.host.isDesktop).toBe(host.isDesktop);
  });
});

describe("the overlay page", () => {
  function open(hidden: boolean) {
    vi.spyOn(document, "visibilityState", "get").mockReturnValue(
      hidden ? "hidden" : "visible",
    );
    const host = new FakeHost();
    const mount = document.createElement("div");
    document.body.append(mount);
    start({
      host,
      env: testEnv(),
      document,
      mount,
      search: "?surface=overlay",
      setTitle: () => {},
    });
    return { host, mount };
  }

  it("stays an empty surface while hidden, and loads its views once shown", async () => {
    surfaceStart.mockClear();
    const { host, mount } = open(true);
    expect(document.documentElement.dataset.surface).toBe("overlay");
    expect(mount.querySelector('[data-testid="overlay-surface"]')).toBeTruthy();
    // It says it listens, so the main window sends what it sent before.
    await vi.waitFor(() =>
      expect(host.callsOf("plugin:event|emit")).toMatchObject([
        { args: { event: "overlay://ready" } },
      ]),
    );
    host.fire("overlay://state", { mode: "radar" });
    await Promise.resolve();
    expect(surfaceStart).not.toHaveBeenCalled();

    vi.spyOn(document, "visibilityState", "get").mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    document.dispatchEvent(new Event("visibilitychange"));
    await vi.waitFor(() => expect(surfaceStart).toHaveBeenCalledTimes(1));
    const given = surfaceStart.mock.calls[0]![0] as { host: FakeHost };
    const states: unknown[] = [];
    given.host.listen("overlay://state", (p) => states.push(p));
    expect(states).toEqual([{ mode: "radar" }]);
  });

  it.each([
    ["is shown at start", false, () => {}],
    [
      "is hidden but a device pairing arrives",
      true,
      (h: FakeHost) =>
        h.fire("overlay://pair", { endpoint: "ws://a", code: "1" }),
    ],
  ])("loads its views when it %s", async (_, hidden, then) => {
    surfaceStart.mockClear();
    const { host } = open(hidden);
    then(host);
    await vi.waitFor(() => expect(surfaceStart).toHaveBeenCalledTimes(1));
  });
});
