import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { FakeHost } from "../platform/host/fake";
import { testEnv } from "../test/env";
import { startPage } from "./start";

let unmount: (() => void) | null = null;
afterEach(() => {
  act(() => unmount?.());
  unmount = null;
  document.body.innerHTML = "";
  document.documentElement.removeAttribute("data-surface");
});

function start(search = "", host = new FakeHost()) {
  const mount = document.createElement("div");
  document.body.append(mount);
  const titles: string[] = [];
  let started!: ReturnType<typeof startPage>;
  act(() => {
    started = startPage({
      host,
      env: testEnv(),
      document,
      mount,
      search,
      setTitle: (t) => titles.push(t),
    });
  });
  unmount = () => started.root.unmount();
  return { host, titles, store: started.store };
}

describe("page start", () => {
  it("mounts only the overlay surface for ?surface=overlay", () => {
    const { host } = start("?surface=overlay");
    expect(document.documentElement.dataset.surface).toBe("overlay");
    expect(screen.getByTestId("overlay-surface")).toBeTruthy();
    expect(screen.queryByTestId("app-root")).toBeNull();
    // The overlay page only reports where it may be clicked.
    expect(new Set(host.calls.map((c) => c.command))).toEqual(
      new Set(["overlay_set_hit_region"]),
    );
  });

  it.each(["", "?surface=main", "?surface=Overlay"])(
    "mounts the application root for %j",
    async (search) => {
      start(search);
      // The main surface's script loads on demand.
      expect(
        await screen.findByTestId("app-root", {}, { timeout: 10_000 }),
      ).toBeTruthy();
      expect(document.documentElement.dataset.surface).toBeUndefined();
    },
  );

  it("titles the window with the unread total once the local channels load", async () => {
    const host = new FakeHost();
    for (const [name, n] of [
      ["alpha", 3],
      ["bravo", 2],
    ] as const) {
      const c = await host.invoke("create_channel", { name });
      for (let i = 0; i < n; i++)
        await host.invoke("send_message", { channelId: c.id, body: "hi" });
    }
    const { titles } = start("", host);
    await waitFor(() => expect(titles.at(-1)).toBe("(5) Corvalen"));
    expect(
      within(screen.getByTestId("channel-list")).getByLabelText("3 unread"),
    ).toBeTruthy();
  });
});

describe("a damaged workspace file", () => {
  it("is named on the start screen", async () => {
    const sentence =
      "The local workspace could not be loaded: /state/workspace.json is damaged (EOF while " +
      "parsing a value at line 1 column 0) and was left unchanged; repair or restore it, or " +
      "remove it to start a new workspace.";
    start("", new FakeHost().fail("get_workspace", sentence));
    expect((await screen.findByTestId("workspace-error")).textContent).toBe(
      sentence,
    );
    expect(screen.getByTestId("section-dock")).toBeTruthy();
  });
});

describe("settings in the application root", () => {
  async function openSettings(host: FakeHost) {
    const user = userEvent.setup();
    start("", host);
    await waitFor(() =>
      expect(host.callsOf("get_channel_summaries")).toHaveLength(1),
    );
    await user.click(screen.getByTestId("nav-settings"));
    // The settings screen loads when first opened; the first import of its
    // files takes a while on a loaded machine.
    await screen.findByTestId(
      "settings-category-appearance",
      {},
      { timeout: 10_000 },
    );
    return user;
  }

  it("saves a changed setting through the host and applies it to the document", async () => {
    const host = new FakeHost();
    const user = await openSettings(host);
    await user.click(screen.getByTestId("settings-category-accessibility"));
    await user.click(
      within(screen.getByTestId("setting-highContrast")).getByRole("checkbox"),
    );
    await waitFor(() => expect(host.state.settings?.highContrast).toBe(true));
    expect(
      document.documentElement.classList.contains("cv-high-contrast"),
    ).toBe(true);
  });

  it("keeps the previous settings and shows the error at the foot when saving fails", async () => {
    const host = new FakeHost().fail(
      "update_settings",
      "settings.json: Read-only file system",
    );
    const user = await openSettings(host);
    await user.click(screen.getByTestId("settings-category-privacy"));
    const box = within(screen.getByTestId("setting-streamerMode")).getByRole(
      "checkbox",
    );
    await user.click(box);
    expect((await screen.findByTestId("settings-error")).textContent).toBe(
      "settings.json: Read-only file system",
    );
    expect((box as HTMLInputElement).checked).toBe(false);
    expect(screen.queryByTestId("streamer-badge")).toBeNull();
  });

  it("switches the page language with the setting", async () => {
    const host = new FakeHost();
    const user = await openSettings(host);
    await user.click(
      within(screen.getByTestId("setting-locale")).getByRole("radio", {
        name: "Deutsch",
      }),
    );
    await waitFor(() => expect(document.documentElement.lang).toBe("de"));
    expect(screen.getByTestId("section-title").textContent).toBe(
      "Einstellungen",
    );
  });

  it("shows the load report banner for a corrupt settings file", async () => {
    const host = new FakeHost();
    host.state.report = {
      corruptBackup: "/state/settings.json.corrupt-17",
      migrated: false,
      created: false,
      restoredLastGood: false,
      readError: null,
    };
    await openSettings(host);
    expect(screen.getByTestId("settings-load-banner").textContent).toContain(
      "/state/settings.json.corrupt-17 — nothing was deleted.",
    );
  });
});
