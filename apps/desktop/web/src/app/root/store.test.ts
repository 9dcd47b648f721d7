import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalizePageSettings } from "../../base/settings/normalize";
import { FakeHost } from "../../platform/host/fake";
import { globalClock } from "../../test/env";
import { FIRST_LOAD } from "./firstLoad";
import { RootStore } from "./store";

const START = Date.parse("2025-03-01T10:00:00Z");

function setup(host = new FakeHost({ now: () => Date.now() })) {
  const applied: string[] = [];
  const titles: string[] = [];
  const store = new RootStore({
    host,
    clock: globalClock(),
    effects: { apply: (s) => applied.push(s.locale) },
    setTitle: (t) => titles.push(t),
  });
  return { host, store, applied, titles };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
});
afterEach(() => vi.useRealTimers());

describe("initial load", () => {
  it("retries a failing workspace five times, 2 s apart, and shows the error", async () => {
    const { host, store } = setup();
    host.fail(
      "get_workspace",
      "The local workspace could not be read (disk gone). Nothing was changed; try again.",
    );
    await store.initialLoad();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(
      host.callsOf("get_workspace").map((c) => (c.at - START) / 1000),
    ).toEqual([0, 2, 4, 6, 8, 10]);
    expect(store.getState().workspaceError).toMatch(/could not be read/);
    expect(store.getState().workspace).toBeNull();
  });

  it("stops retrying once the workspace loads and a later load starts counting again", async () => {
    const { host, store } = setup();
    host.fail("get_workspace", "busy", 2);
    await store.initialLoad();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(host.callsOf("get_workspace")).toHaveLength(3);
    expect(store.getState()).toMatchObject({
      workspaceError: null,
      workspace: { name: "My Workspace" },
    });
  });

  it("loads profile, normalised settings with their report, and the channel summaries", async () => {
    const { host, store, applied } = setup();
    host.state.settings = {
      ...normalizePageSettings({}),
      locale: "de",
      uiScale: 999,
    } as never;
    host.state.report = {
      corruptBackup: "/s/settings.json.corrupt-1",
      migrated: false,
      created: false,
      restoredLastGood: true,
      readError: null,
    };
    await store.initialLoad();
    const s = store.getState();
    expect(s.settingsLoaded).toBe(true);
    expect(s.settings.uiScale).toBe(200);
    expect(s.loadReport).toEqual({
      corruptBackup: "/s/settings.json.corrupt-1",
      migrated: false,
      restoredLastGood: true,
      readError: null,
    });
    expect(s.profile?.displayName).toBe("New User");
    expect(applied.at(-1)).toBe("de");
    expect(host.callsOf("get_channel_summaries")).toHaveLength(1);
  });

  it("takes the answers asked for early, a failure included, and asks nothing twice", async () => {
    const host = new FakeHost({ now: () => Date.now() });
    host.fail("get_workspace", "busy", 1);
    host.askEarly(FIRST_LOAD);
    // What the host holds changes after the early ask: the first load shows
    // the early answer, a later ask the new state.
    await host.invoke("create_channel", { name: "general" });
    const { store } = setup(host);
    await store.initialLoad();
    // Program commands only: applying the settings zooms the window.
    const asked = host.calls
      .map((c) => c.command)
      .filter((c) => !c.startsWith("plugin:") && c !== "create_channel");
    expect(asked.sort()).toEqual([...FIRST_LOAD].sort());
    expect(store.getState().workspaceError).toBe("busy");
    expect(store.channels()).toEqual([]);
    // The workspace's retry and a later refresh ask the host again.
    await vi.advanceTimersByTimeAsync(2_000);
    await store.refreshSummaries();
    expect(host.callsOf("get_workspace")).toHaveLength(2);
    expect(store.getState().workspace).toMatchObject({ name: "My Workspace" });
    expect(store.channels().map((c) => c.name)).toEqual(["general"]);
  });

  it("falls back to get_settings, then to the defaults", async () => {
    const { host, store } = setup();
    host.fail("get_settings_report", "no").fail("get_settings", "no");
    await store.initialLoad();
    expect(store.getState()).toMatchObject({
      settingsLoaded: true,
      settings: { theme: "dark" },
    });
    expect(host.callsOf("get_settings")).toHaveLength(1);
  });
});

describe("saving settings", () => {
  it("keeps the previous settings in force and shows the error when the host refuses", async () => {
    const { host, store } = setup();
    await store.initialLoad();
    host.fail("update_settings", "settings.json: No space left on device");
    await store.updateSettings(() => ({ accent: "red" }));
    expect(store.getState().settings.accent).toBe("cyan");
    expect(store.getState().settingsError).toBe(
      "settings.json: No space left on device",
    );
  });

  it("applies a change at once, stores it, and clears an earlier error", async () => {
    const { host, store } = setup();
    await store.initialLoad();
    host.fail("update_settings", "no", 1);
    await store.updateSettings(() => ({ accent: "red" }));
    const pending = store.updateSettings(() => ({ density: "compact" }));
    expect(store.getState()).toMatchObject({
      settingsError: null,
      settings: { density: "compact" },
    });
    await pending;
    expect(host.state.settings?.density).toBe("compact");
    expect(
      host.callsOf("update_settings").at(-1)?.args.settings,
    ).toHaveProperty("settingsVersion", 1);
  });

  it("keeps a saved record in memory only outside the desktop host", async () => {
    const { host, store } = setup(new FakeHost({ isDesktop: false }));
    await store.saveSettings({ ...store.getState().settings, uiScale: 150 });
    expect(store.getState().settings.uiScale).toBe(150);
    expect(host.callsOf("update_settings")).toHaveLength(0);
    expect(host.callsOf("plugin:webview|set_webview_zoom")).toHaveLength(0);
  });

  it("zooms the window with the interface scale and keeps a zoom failure for the settings page", async () => {
    const { host, store } = setup();
    await store.updateSettings(() => ({ uiScale: 125 }));
    expect(
      host.callsOf("plugin:webview|set_webview_zoom").at(-1)?.args,
    ).toEqual({ label: "main", value: 1.25 });
    host.fail(
      "plugin:webview|set_webview_zoom",
      "Command plugin:webview|set_webview_zoom not found",
    );
    await store.updateSettings(() => ({ uiScale: 150 }));
    expect(store.getState().zoomError).toBe(
      "Command plugin:webview|set_webview_zoom not found",
    );
  });
});

describe("title and channels", () => {
  it("counts the unread messages of the channel list in the title", async () => {
    const { host, store, titles } = setup();
    const a = await host.invoke("create_channel", { name: "alpha" });
    const b = await host.invoke("create_channel", { name: "bravo" });
    for (const [channel, n] of [
      [a, 3],
      [b, 2],
    ] as const)
      for (let i = 0; i < n; i++)
        await host.invoke("send_message", {
          channelId: channel.id,
          body: `m${i}`,
        });
    await store.initialLoad();
    expect(titles.at(-1)).toBe("(5) Corvalen");
    await store.updateSettings(() => ({ showUnreadBadge: false }));
    expect(titles.at(-1)).toBe("Corvalen");
  });

  it("opens channels through next and previous, marking them read", async () => {
    const { host, store, titles } = setup();
    for (const name of ["alpha", "bravo"])
      await host.invoke("create_channel", { name });
    await store.initialLoad();
    await store.stepChannel(1);
    expect(store.getState()).toMatchObject({
      section: "channel",
      activeChannelName: "alpha",
    });
    await store.stepChannel(1);
    await store.stepChannel(1);
    expect(store.getState().activeChannelName).toBe("alpha");
    expect(host.callsOf("mark_read")).toHaveLength(3);
    expect(titles.at(-1)).toBe("Corvalen");
  });

  it("walks the history back and forward without adding to it", async () => {
    const { store } = setup();
    store.navigate("settings");
    store.navigate("profile");
    store.back();
    expect(store.getState().section).toBe("settings");
    store.forward();
    expect(store.getState()).toMatchObject({
      section: "profile",
      history: { back: [{ section: "dock" }, { section: "settings" }] },
    });
  });
});

describe("feature stores", () => {
  it("tells only the listeners of the feature that changed, and keeps the joined state until then", async () => {
    const { store } = setup();
    await store.initialLoad();
    const heard = { settings: 0, local: 0, nav: 0, palette: 0, root: 0 };
    for (const name of ["settings", "local", "nav", "palette"] as const)
      store[name].subscribe(() => heard[name]++);
    store.subscribe(() => heard.root++);
    const before = store.getState();
    expect(store.getState()).toBe(before);

    store.setPalette(true);
    store.navigate("settings");
    await store.updateSettings(() => ({ accent: "red" }));
    expect(heard).toMatchObject({ palette: 1, nav: 1, local: 0 });
    expect(heard.settings).toBeGreaterThan(0);
    expect(heard.root).toBe(heard.settings + 2);
    expect(store.getState()).not.toBe(before);
    expect(store.getState()).toMatchObject({
      paletteOpen: true,
      section: "settings",
      settings: { accent: "red" },
      workspace: { name: "My Workspace" },
    });
  });

  it("hears nothing after dispose and stops the workspace retries", async () => {
    const { host, store } = setup();
    host.fail("get_workspace", "busy");
    await store.initialLoad();
    store.dispose();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(host.callsOf("get_workspace")).toHaveLength(1);
    store.navigate("settings");
    expect(store.getState().section).toBe("dock");
  });
});
