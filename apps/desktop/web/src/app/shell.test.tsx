import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../platform/host/fake";
import { renderApp } from "../test/app";

let tick = Date.parse("2025-03-01T10:00:00Z");

/** A fake host with channels of the given names, each holding `unread[i]` messages. */
async function hostWith(names: string[], unread: number[] = []) {
  const host = new FakeHost({ now: () => (tick += 1000) });
  for (const [i, name] of names.entries()) {
    const c = await host.invoke("create_channel", { name });
    for (let n = 0; n < (unread[i] ?? 0); n++)
      await host.invoke("send_message", {
        channelId: c.id,
        body: `${name} ${n}`,
      });
  }
  return host;
}

const channelList = () => within(screen.getByTestId("channel-list"));
const channelNames = () =>
  channelList()
    .queryAllByRole("button")
    .map((b) => b.textContent ?? "")
    .filter((t) => t.startsWith("#"));

describe("channel list", () => {
  it("lists unread channels first, newest activity next, and filters long lists", async () => {
    const names = [
      "alpha",
      "bravo",
      "charlie",
      "delta",
      "echo",
      "foxtrot",
      "golf",
    ];
    await renderApp(await hostWith(names, [0, 2, 0, 1]));
    expect(channelNames()[0]).toMatch(/^# delta/);
    expect(channelNames()[1]).toMatch(/^# bravo2/);
    expect(screen.queryByTestId("channel-filter")).toBeNull();
  });

  it("offers a filter from eight channels and says when nothing matches", async () => {
    const user = userEvent.setup();
    const names = ["Ops-Net", "black-ops", "a", "b", "c", "d", "e", "f"];
    await renderApp(await hostWith(names));
    await user.type(screen.getByTestId("channel-filter"), "OPS");
    expect(channelNames().map((n) => n.slice(2))).toEqual([
      "black-ops",
      "Ops-Net",
    ]);
    await user.type(screen.getByTestId("channel-filter"), "x");
    expect(screen.getByTestId("channels-empty").textContent).toBe(
      "No channels match “OPSx”.",
    );
  });

  it("creates a channel from a valid name and opens it", async () => {
    const user = userEvent.setup();
    const { host } = await renderApp(await hostWith([]));
    expect(screen.getByTestId("channels-empty").textContent).toBe(
      "No channels yet — create one with + above.",
    );
    await user.click(screen.getByTestId("create-channel"));
    const add = screen.getByRole("button", { name: "Add" });
    expect(add).toHaveProperty("disabled", true);
    await user.type(screen.getByTestId("new-channel"), "   ");
    expect(add).toHaveProperty("disabled", true);
    host.fail("create_channel", "disk I/O error", 1);
    await user.type(screen.getByTestId("new-channel"), "Briefing{Enter}");
    expect((await screen.findByRole("alert")).textContent).toBe(
      "disk I/O error",
    );
    await user.click(screen.getByRole("button", { name: "Add" }));
    expect(await screen.findByTestId("chat-view")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "# Briefing" })).toBeTruthy();
    expect(host.state.channels.map((c) => c.name)).toEqual(["Briefing"]);
    expect(screen.queryByTestId("new-channel")).toBeNull();
  });

  it("steps through the channels with the next and previous keys, wrapping", async () => {
    const user = userEvent.setup();
    await renderApp(await hostWith(["alpha", "bravo"]));
    await user.keyboard("{Control>}j{/Control}");
    expect(
      await screen.findByRole("heading", { name: "# alpha" }),
    ).toBeTruthy();
    await user.keyboard("{Control>}{Shift>}K{/Shift}{/Control}");
    expect(
      await screen.findByRole("heading", { name: "# bravo" }),
    ).toBeTruthy();
  });
});

describe("navigation", () => {
  it("hides to a strip that counts the unread messages and comes back", async () => {
    const user = userEvent.setup();
    await renderApp(await hostWith(["alpha", "bravo"], [120, 3]));
    await user.click(screen.getByTestId("hide-navigation"));
    expect(screen.queryByTestId("sidebar")).toBeNull();
    const show = screen.getByRole("button", {
      name: "Show navigation (123 unread)",
    });
    expect(show.textContent).toBe("99+");
    expect(show.querySelector("[data-icon=menu]")).not.toBeNull();
    await user.click(show);
    expect(screen.getByTestId("sidebar")).toBeTruthy();
  });

  it("keeps recent places and offers no pin without a signed-in account", async () => {
    const user = userEvent.setup();
    await renderApp(await hostWith(["alpha"]));
    await user.click(screen.getByTestId("nav-settings"));
    expect(screen.queryByTestId("pin-current")).toBeNull();
    await user.click(channelList().getByRole("button", { name: /alpha/ }));
    await user.click(screen.getByTestId("nav-profile"));
    const places = within(screen.getByTestId("places"));
    expect(places.queryByRole("button", { name: /Pin|Unpin/ })).toBeNull();
    await user.click(places.getByRole("button", { name: "Settings" }));
    expect(screen.getByTestId("section-title").textContent).toBe("Settings");
  });

  it("shows the other sections under Explore, marked while one of them is open", async () => {
    const user = userEvent.setup();
    await renderApp(await hostWith([]));
    expect(screen.queryByTestId("nav-workspace")).toBeNull();
    await user.click(screen.getByTestId("nav-explore"));
    await user.click(screen.getByTestId("nav-workspace"));
    await user.click(screen.getByTestId("nav-explore"));
    expect(screen.getByTestId("nav-explore").textContent).toBe(" Explore •");
    expect(screen.getByTestId("nav-workspace")).toBeTruthy();
    await waitFor(() =>
      expect(screen.getByTestId("workspace-card")).toBeTruthy(),
    );
  });
});
