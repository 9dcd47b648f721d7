import { describe, expect, it } from "vitest";
import { memoryStore } from "../env";
import {
  OVERLAY_SETTINGS_KEY,
  RESERVED_TEXT,
  currentProfile,
  defaultOverlaySettings,
  defaultProfile,
  loadOverlaySettings,
  monitorInfos,
  monitorOfRect,
  normalizeOverlaySettings,
  placementRect,
  profileFromRect,
  reservedReason,
} from "./settings";

const monitor = (name: string, x = 0, y = 0, width = 1920, height = 1080) => ({
  name,
  x,
  y,
  width,
  height,
  scaleFactor: 1,
});

describe("overlay settings normalisation", () => {
  it("drops malformed, reserved and colliding bindings with their reasons", () => {
    const { settings, dropped } = normalizeOverlaySettings({
      bindings: {
        quickAction: { device: "mouse", code: 4, name: "Mouse4" },
        pointerMenu: { device: "mouse", code: 4 },
      },
    });
    expect(settings.bindings.quickAction?.name).toBe("Mouse4");
    expect(settings.bindings.pointerMenu).toBeNull();
    expect(dropped).toEqual([
      { target: "pointerMenu", reason: "collision", name: "mouse:4" },
    ]);

    const bad = normalizeOverlaySettings({
      bindings: {
        quickAction: { device: "pad", code: 3 },
        pointerMenu: { device: "mouse", code: 2, name: "Mouse2" },
      },
    });
    expect(bad.dropped).toEqual([
      {
        target: "quickAction",
        reason: "malformed",
        name: "an unrecognised control",
      },
      { target: "pointerMenu", reason: "reserved-control", name: "Mouse2" },
    ]);
  });

  it.each([
    [{ device: "mouse", code: 1 }, RESERVED_TEXT.mouse],
    [{ device: "mouse", code: 2 }, RESERVED_TEXT.mouse],
    [{ device: "key", code: 27 }, RESERVED_TEXT.escape],
    [{ device: "key", code: 16 }, RESERVED_TEXT.modifier],
    [{ device: "key", code: 165 }, RESERVED_TEXT.modifier],
    [{ device: "mouse", code: 4 }, null],
    [{ device: "key", code: 70 }, null],
  ])("reserved control %j", (control, text) => {
    expect(reservedReason(control)).toBe(text);
  });

  it("builds the activation list from the hotkey and the pointer binding", () => {
    const cases: [Record<string, unknown>, string[]][] = [
      [{}, ["app-button"]],
      [{ hotkey: "Alt+`" }, ["app-button", "keyboard-toggle"]],
      [
        { hotkey: "Alt+`", holdToInteract: true },
        ["app-button", "keyboard-hold"],
      ],
      [
        {
          activation: ["keyboard-toggle", "mouse-side-button", "controller"],
          bindings: { pointerMenu: { device: "mouse", code: 5 } },
        },
        ["app-button", "mouse-side-button"],
      ],
      [
        {
          activation: ["keyboard-hold", "app-button", "keyboard-hold"],
          bindings: { pointerMenu: { device: "key", code: 70 } },
        },
        ["app-button", "keyboard-hold"],
      ],
    ];
    for (const [stored, expected] of cases)
      expect(normalizeOverlaySettings(stored).settings.activation).toEqual(
        expected,
      );
  });

  it("clamps profiles and takes the monitor from the first that names one", () => {
    const { settings } = normalizeOverlaySettings({
      profiles: [
        { fw: 0.95, fx: 0.5, scale: "big", mode: "huge" },
        { monitor: "DP-1", opacity: 3 },
      ],
    });
    const [a, b] = settings.profiles;
    expect([a.fw, a.scale, a.mode]).toEqual([0.9, 0.75, "micro"]);
    expect(a.fx).toBeCloseTo(0.1);
    expect(b.opacity).toBe(1);
    expect(settings.monitor).toBe("DP-1");
    expect(settings.allowActions).toBe(true);
    expect(
      normalizeOverlaySettings({ allowActions: 0 }).settings.allowActions,
    ).toBe(true);
  });

  it("loads defaults from unreadable text and writes back dropped bindings", () => {
    const broken = memoryStore({ [OVERLAY_SETTINGS_KEY]: "{nope" });
    expect(loadOverlaySettings(broken)).toEqual({
      settings: defaultOverlaySettings(),
      dropped: [],
    });
    expect(broken.get(OVERLAY_SETTINGS_KEY)).toBe("{nope");

    const store = memoryStore({
      [OVERLAY_SETTINGS_KEY]: JSON.stringify({
        bindings: {
          quickAction: { device: "key", code: 70, name: "F" },
          pointerMenu: { device: "key", code: 70, name: "F" },
        },
      }),
    });
    const loaded = loadOverlaySettings(store);
    expect(loaded.dropped).toHaveLength(1);
    const saved = JSON.parse(store.get(OVERLAY_SETTINGS_KEY)!);
    expect(saved.bindings).toEqual({
      quickAction: { device: "key", code: 70, name: "F" },
      pointerMenu: null,
    });
  });
});

describe("overlay placement", () => {
  it("puts the default profile at 499×324 on (1382, 65) of a 1920×1080 monitor", () => {
    expect(placementRect(monitor("m"), defaultProfile())).toEqual({
      x: 1382,
      y: 65,
      width: 499,
      height: 324,
    });
  });

  it("keeps a minimum size and stays inside the work area", () => {
    const small = { ...monitor("m", 100, 0, 400, 100) };
    expect(placementRect(small, { ...defaultProfile(), fx: 0.9 })).toEqual({
      x: 380,
      y: 6,
      width: 120,
      height: 60,
    });
    const withArea = {
      ...monitor("m"),
      workArea: { x: 0, y: 40, width: 1920, height: 1000 },
    };
    expect(placementRect(withArea, { ...defaultProfile(), fy: 0 }).y).toBe(40);
  });

  it("names unnamed monitors by index and finds the window's monitor by its centre", () => {
    const infos = monitorInfos([
      {
        name: null,
        position: { x: 0, y: 0 },
        size: { width: 1920, height: 1080 },
        scaleFactor: 1,
      },
      {
        name: "HDMI-1",
        position: { x: 1920, y: 0 },
        size: { width: 1280, height: 1024 },
        scaleFactor: 1,
      },
    ]);
    expect(infos.map((m) => m.name)).toEqual(["monitor-0", "HDMI-1"]);
    const rect = { x: 1800, y: 10, width: 400, height: 100 };
    expect(monitorOfRect(infos, rect, "")?.name).toBe("HDMI-1");
    expect(monitorOfRect(infos, { ...rect, x: 9000 }, "HDMI-1")?.name).toBe(
      "HDMI-1",
    );
    const p = profileFromRect(defaultProfile(), infos[1], "", rect);
    expect(p.monitor).toBe("HDMI-1");
    expect(p.fx).toBe(0);
    expect(p.fw).toBeCloseTo(400 / 1280);
  });

  it("chooses the most specific profile", () => {
    const settings = normalizeOverlaySettings({
      profiles: [
        { monitor: "", game: "", mode: "micro" },
        { monitor: "", game: "sc.exe", mode: "radar" },
        { monitor: "A", game: "", mode: "compact" },
        { monitor: "A", game: "sc.exe", mode: "tactical" },
      ],
    }).settings;
    expect(currentProfile(settings, "A", "sc.exe").mode).toBe("tactical");
    expect(currentProfile(settings, "A", "").mode).toBe("compact");
    expect(currentProfile(settings, "B", "sc.exe").mode).toBe("radar");
    expect(currentProfile(settings, "B", "").mode).toBe("micro");
  });
});
