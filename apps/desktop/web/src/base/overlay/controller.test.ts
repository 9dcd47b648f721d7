import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type KeyValueStore, memoryStore } from "../env";
import { globalClock } from "../../test/env";
import {
  OverlayController,
  SAVE_BINDING_FAILED,
  takeFailedText,
} from "./controller";
import { FakeOverlayHost } from "../../test/fakeOverlayHost";
import { OVERLAY_SETTINGS_KEY } from "./settings";

const stored = (s: Record<string, unknown>) =>
  memoryStore({ [OVERLAY_SETTINGS_KEY]: JSON.stringify(s) });

function setup(settings: Record<string, unknown>, storage?: KeyValueStore) {
  const host = new FakeOverlayHost();
  const c = new OverlayController({
    host,
    storage: storage ?? stored(settings),
    clock: globalClock(),
  });
  return { host, c };
}

const TOGGLE = {
  enabled: true,
  hotkey: "Alt+`",
  activation: ["keyboard-toggle"],
};

beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
afterEach(() => vi.useRealTimers());

const flush = () => vi.advanceTimersByTimeAsync(0);

describe("overlay controller: taking and giving back the pointer", () => {
  it("toggles with the hotkey: click-through off, take, probe every 10 ms, interactive, restore on the next press", async () => {
    const { host, c } = setup(TOGGLE);
    await c.start();
    expect(host.hotkeyText).toBe("Alt+`");
    expect(c.running).toBe(true);
    expect(host.visible).toBe(true);

    // The overlay reaches the foreground on the fourth probe.
    let probes = 0;
    host.overlayForeground = () => ++probes >= 4;
    host.calls.length = 0;
    host.hotkey!(true);
    await vi.advanceTimersByTimeAsync(100);
    expect(host.calls.slice(1, 4)).toEqual([
      "setIgnoreCursorEvents:false",
      "takeForeground",
      "hasForeground",
    ]);
    expect(host.only("hasForeground")).toHaveLength(4);
    expect(c.focusTiming.lastTakeMs).toBe(30);
    expect(c.interactive).toBe(true);
    expect(host.lastState?.interactive).toBe(true);
    expect(c.diagnostics().lastHandoff?.overlayFocused).toBe(true);

    host.hotkey!(false);
    await flush();
    expect(c.interactive).toBe(true);

    host.calls.length = 0;
    host.hotkey!(true);
    await vi.advanceTimersByTimeAsync(50);
    expect(host.calls.slice(0, 2)).toEqual([
      "setIgnoreCursorEvents:true",
      "restoreForeground:keyup",
    ]);
    expect(c.interactive).toBe(false);
    expect(host.lastState?.interactive).toBe(false);
  });

  it("gives up after 150 ms of failed probes and restores with reason error", async () => {
    const { host, c } = setup(TOGGLE);
    const errors: string[] = [];
    c.onError = (t) => errors.push(t);
    await c.start();
    host.overlayForeground = () => false;
    host.calls.length = 0;
    void c.enterInteraction("keyboard-toggle");
    await vi.advanceTimersByTimeAsync(400);
    expect(host.only("hasForeground")).toHaveLength(16);
    expect(c.focusTiming).toMatchObject({
      lastTakeMs: 150,
      lastTakeSettled: false,
    });
    expect(c.lastError).toBe(
      takeFailedText("the overlay could not take the foreground from the game"),
    );
    expect(errors).toEqual([c.lastError]);
    expect(host.only("restoreForeground")).toEqual(["restoreForeground:error"]);
    expect(c.interactive).toBe(false);
    expect(c.focusTelemetry.foreground_take_failed).toBe(1);
  });

  it("counts the take report's error only when it is a non-empty text", async () => {
    const { host, c } = setup(TOGGLE);
    await c.start();
    host.takeReport = { overlayFocused: true, error: "" };
    await c.enterInteraction("keyboard-toggle");
    await flush();
    expect(c.interactive).toBe(true);
    await c.exitInteraction();

    host.takeReport = { overlayFocused: true, error: "focus stolen" };
    await c.enterInteraction("keyboard-toggle");
    await flush();
    expect(c.interactive).toBe(false);
    expect(c.lastError).toBe(takeFailedText("focus stolen"));
  });

  it("refuses a source that is not enabled", async () => {
    const { host, c } = setup({ enabled: true });
    await c.start();
    await c.enterInteraction("keyboard-toggle");
    expect(c.lastError).toBe(
      "keyboard-toggle is not an enabled way to open the overlay",
    );
    expect(host.only("takeForeground")).toEqual([]);
  });

  it("a watchdog tick during a take's settle leaves the take alone", async () => {
    const { host, c } = setup(TOGGLE);
    await c.start();
    let probes = 0;
    host.overlayForeground = () => ++probes >= 8;
    void c.enterInteraction("keyboard-toggle");
    await vi.advanceTimersByTimeAsync(20);
    await c.watchdogTick();
    await vi.advanceTimersByTimeAsync(200);
    expect(c.interactive).toBe(true);
    expect(host.only("restoreForeground")).toEqual(["restoreForeground:keyup"]);
    expect(c.focusTelemetry.handoff_pending_at_sample).toBe(1);
  });

  it("the watchdog sends a focused passive window back and re-places one dragged off screen", async () => {
    const { host, c } = setup(TOGGLE);
    await c.start();
    host.overlayForeground = () => true;
    host.rect = { x: 1800, y: 10, width: 499, height: 324 };
    host.calls.length = 0;
    await vi.advanceTimersByTimeAsync(2000);
    expect(c.focusTelemetry.overlay_actually_focused_while_passive).toBe(1);
    expect(host.only("restoreForeground")).toEqual([
      "restoreForeground:watchdog",
    ]);
    expect(host.only("setRect")).toEqual(["setRect:499x324@1382,65"]);
  });
});

describe("overlay controller: dismiss, reveal and layout", () => {
  it("a hotkey press while dismissed reveals passive; its release does nothing; the next press toggles", async () => {
    const { host, c } = setup(TOGGLE);
    await c.start();
    await c.dismiss();
    expect(host.visible).toBe(false);
    expect(host.only("restoreForeground").at(-1)).toBe(
      "restoreForeground:dismiss:app",
    );
    host.hotkey!(true);
    await vi.advanceTimersByTimeAsync(50);
    expect(c.dismissed).toBe(false);
    expect(host.visible).toBe(true);
    expect(c.interactive).toBe(false);
    host.hotkey!(false);
    await flush();
    expect(host.only("takeForeground")).toEqual([]);
    host.hotkey!(true);
    await vi.advanceTimersByTimeAsync(50);
    expect(c.interactive).toBe(true);
  });

  it("layout editing ends with the placement remembered or put back", async () => {
    const { host, c } = setup({ enabled: true });
    await c.start();
    await c.enterLayoutEdit();
    await flush();
    expect(c.layoutEdit && c.interactive).toBe(true);
    expect(host.lastState).toMatchObject({
      layoutEdit: true,
      interactive: true,
    });
    host.rect = { x: 100, y: 108, width: 384, height: 216 };
    await c.finishLayoutEdit("done");
    await flush();
    expect(c.layoutEdit || c.interactive).toBe(false);
    expect(c.profile).toMatchObject({
      monitor: "monitor-0",
      fx: 100 / 1920,
      fy: 0.1,
      fw: 0.2,
      fh: 0.2,
    });
    expect(c.settings.monitor).toBe("monitor-0");

    await c.enterLayoutEdit();
    await flush();
    await c.escapeRecover();
    await flush();
    expect(c.layoutEdit).toBe(false);
    expect(host.only("setRect").at(-1)).toBe("setRect:384x216@100,108");
  });
});

describe("overlay controller: raw input", () => {
  const key = (code: number, name: string, pressed = true, repeat = false) => ({
    device: "key" as const,
    code,
    name,
    pressed,
    repeat,
  });
  const mouse = (code: number, pressed = true) => ({
    device: "mouse" as const,
    code,
    name: `Mouse${code}`,
    pressed,
    repeat: false,
  });

  it("captures a binding, moving it off the other job, and adds the pointer's source", async () => {
    const { c } = setup({
      enabled: true,
      bindings: { quickAction: { device: "mouse", code: 4, name: "Mouse4" } },
    });
    let changed = 0;
    c.onBindingsChanged = () => changed++;
    c.armCapture("pointerMenu");
    await c.onRawInput(mouse(2));
    expect(c.lastError).toMatch(/^Mouse1 and Mouse2/);
    await c.onRawInput(mouse(4));
    expect(c.settings.bindings).toEqual({
      quickAction: null,
      pointerMenu: { device: "mouse", code: 4, name: "Mouse4" },
    });
    expect(c.settings.activation).toEqual(["app-button", "mouse-side-button"]);
    expect(changed).toBe(1);
  });

  it("leaves everything as it was when the binding cannot be saved", async () => {
    const store = memoryStore();
    store.set = () => {
      throw new Error("quota");
    };
    const { c } = setup({}, store);
    c.armCapture("quickAction");
    await c.onRawInput(key(70, "F"));
    expect(c.settings.bindings.quickAction).toBeNull();
    expect(c.lastError).toBe(SAVE_BINDING_FAILED);
  });

  it("a foreign click after the overlay became interactive gives the pointer back, an earlier one does not", async () => {
    const { host, c } = setup({
      enabled: true,
      bindings: { quickAction: { device: "key", code: 70, name: "F" } },
    });
    await c.start();
    let quick = 0;
    c.onQuickAction = () => quick++;
    // Pressed before the take: counted as an edge before the interaction.
    const early = c.onRawInput(mouse(1));
    await c.enterInteraction("app-button");
    await early;
    await flush();
    expect(c.interactive).toBe(true);

    await c.onRawInput(key(70, "F"));
    expect(quick).toBe(1);
    expect(c.interactive).toBe(true);

    host.cursorRelation = "self";
    await c.onRawInput(mouse(1));
    expect(c.interactive).toBe(true);
    host.cursorRelation = "foreign";
    await c.onRawInput(mouse(1, false));
    await c.onRawInput(mouse(1));
    await flush();
    expect(c.interactive).toBe(false);
    expect(host.only("restoreForeground").at(-1)).toBe(
      "restoreForeground:passthrough",
    );
    await c.onRawInput(key(27, "Escape"));
    expect(host.only("restoreForeground").at(-1)).toBe(
      "restoreForeground:escape",
    );
  });
});

describe("overlay controller: settings", () => {
  it("update starts, rebinds and stops", async () => {
    const { host, c } = setup({});
    let started = 0;
    c.onStarted = () => started++;
    await c.update({ ...c.settings, enabled: true });
    expect(c.running).toBe(true);
    expect(started).toBe(1);
    await c.update({
      ...c.settings,
      hotkey: "Alt+`",
      activation: ["keyboard-toggle"],
    });
    expect(host.hotkeyText).toBe("Alt+`");
    await c.update({ ...c.settings, allowActions: false });
    expect(started).toBe(2);
    await c.update({ ...c.settings, enabled: false });
    expect(c.running).toBe(false);
    expect(host.visible).toBe(false);
    expect(host.hotkeyText).toBe("");
  });

  it("keeps the hotkey bound through settings changed close together", async () => {
    const { host, c } = setup({ enabled: true });
    await c.start();
    host.calls.length = 0;
    // The hotkey, then the mode, each saved before the other's binding ends.
    const bound = {
      ...c.settings,
      hotkey: "Alt+`",
      activation: ["keyboard-toggle" as const],
    };
    await Promise.all([
      c.update(bound),
      c.update({ ...bound, allowActions: false }),
    ]);
    expect(host.only("bindHotkey", "unbindHotkey")).toEqual([
      "unbindHotkey",
      "bindHotkey:Alt+`",
    ]);
    expect(host.hotkeyText).toBe("Alt+`");
  });

  it("sends a page that loads late the state and, while running, the pairing sent before", async () => {
    const { host, c } = setup({});
    await c.pageReady();
    expect(host.published).toEqual([]);
    await c.update({ ...c.settings, enabled: true });
    const pairing = {
      endpoint: "ws://127.0.0.1:9",
      code: "C1",
      allowActions: true,
    };
    await c.sendPairing(pairing);
    const before = host.published.length;
    await c.pageReady();
    expect(host.published).toHaveLength(before + 1);
    expect(host.published.at(-1)).toEqual(JSON.parse(c.lastPublished));
    expect(host.pairings).toEqual([pairing, pairing]);
    await c.update({ ...c.settings, enabled: false });
    await c.pageReady();
    expect(host.pairings).toHaveLength(2);
  });
});
