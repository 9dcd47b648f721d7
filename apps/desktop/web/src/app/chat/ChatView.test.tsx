import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../../platform/host/fake";
import type { MessageInfo } from "../../platform/host/records";
import { renderApp } from "../../test/app";
import { parseChord } from "../../base/keybinds/chord";

const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB";

/** The app with a channel "ops" (and "cargo") holding the given bodies, "ops" open. */
async function openOps(
  bodies: string[] = [],
  prepare: (host: FakeHost) => void = () => {},
) {
  const host = new FakeHost();
  const ops = await host.invoke("create_channel", { name: "ops" });
  const cargo = await host.invoke("create_channel", { name: "cargo" });
  for (const body of bodies)
    await host.invoke("send_message", { channelId: ops.id, body });
  prepare(host);
  const app = await renderApp(host);
  const user = userEvent.setup();
  await user.click(
    within(screen.getByTestId("channel-list")).getByRole("button", {
      name: /ops/,
    }),
  );
  await screen.findByTestId("chat-view", {}, { timeout: 8000 });
  return { ...app, user, ops, cargo };
}

const messages = () => screen.queryAllByTestId("message");
const composer = () =>
  screen.getByTestId("composer-input") as HTMLTextAreaElement;

describe("composer", () => {
  it("sends on Enter, makes a new line on Shift+Enter and clears after sending", async () => {
    const { user, host } = await openOps();
    await user.type(
      composer(),
      "first line{Shift>}{Enter}{/Shift}second :tada:",
    );
    expect(composer().value).toBe("first line\nsecond :tada:");
    await user.keyboard("{Enter}");
    await waitFor(() => expect(messages()).toHaveLength(1));
    expect(host.state.messages[0]!.body).toBe("first line\nsecond 🎉");
    expect(composer().value).toBe("");
    expect(composer().placeholder).toBe(
      "Message #ops — Enter to send, Shift+Enter for newline",
    );
  });

  it("keeps the text and shows the host's refusal under the composer", async () => {
    const { user, host } = await openOps();
    host.fail("send_message", "body: must be <= 4000 characters", 1);
    await user.type(composer(), "keep me{Enter}");
    expect(await screen.findByTestId("chat-error")).toHaveProperty(
      "textContent",
      "body: must be <= 4000 characters",
    );
    expect(composer().value).toBe("keep me");
  });

  it("refuses an over-long body itself with the over-limit line", async () => {
    await openOps();
    fireEvent.change(composer(), { target: { value: "😀".repeat(4001) } });
    expect(screen.getByTestId("over-limit").textContent).toBe(
      "Message is 1 character over the 4000-character limit.",
    );
    expect(screen.getByTestId("counter").textContent).toBe("4001/4000");
    expect(screen.getByTestId("send")).toHaveProperty("disabled", true);
  });

  it("keeps each channel's draft when switching", async () => {
    const { user } = await openOps();
    await user.type(composer(), "half a thought");
    const list = within(screen.getByTestId("channel-list"));
    await user.click(list.getByRole("button", { name: /cargo/ }));
    await waitFor(() => expect(composer().value).toBe(""));
    await user.click(list.getByRole("button", { name: /ops/ }));
    await waitFor(() => expect(composer().value).toBe("half a thought"));
  });

  it("sends attached files, an image shown inline and any other file as a chip", async () => {
    const { user, host } = await openOps();
    host.state.files.set("/home/me/map.png", PNG);
    host.state.files.set("/home/me/notes.txt", "data:text/plain,hello");
    host.on("plugin:dialog|open", () => [
      "/home/me/map.png",
      "/home/me/notes.txt",
    ]);
    await user.click(screen.getByTestId("attach-files"));
    expect(
      await screen.findByRole("list", { name: "Attached files" }),
    ).toBeTruthy();
    await user.click(screen.getByTestId("send"));
    const image = (await screen.findByTestId("attachment-image")).querySelector(
      "img",
    )!;
    expect(image.getAttribute("src")).toMatch(/^corvalen-file:.*map\.png$/);
    expect(image.getAttribute("alt")).toBe("map.png");
    const file = screen.getByTestId("attachment-file");
    expect(file.textContent).toBe(" notes.txt 5 B");
    await user.click(file);
    expect(host.callsOf("open_attachment").at(-1)?.args.path).toMatch(
      /^attachments\/att_.*_notes\.txt$/,
    );
  });

  it("says a teammate's file is on their computer, with its name and size and no path", async () => {
    const away = (name: string, mime: string, size: number) => ({
      id: `att-${name}`,
      name,
      mime,
      size,
      path: `attachments/att_elsewhere_${name}`,
    });
    const { user, host } = await openOps([], (host) => {
      const channelId = host.state.channels[0]!.id;
      host.state.messages.push({
        id: "msg-away",
        channelId,
        authorId: "someone-else",
        body: "route and notes",
        sentAt: String(Date.now()),
        editedAt: null,
        replyToId: null,
        reactions: [],
        attachments: [
          away("route-map.png", "image/png", 2048),
          away("notes.txt", "text/plain", 5),
        ],
      });
    });
    const chips = await screen.findAllByTestId("attachment-away");
    expect(chips.map((c) => c.textContent)).toEqual([
      " route-map.png 2.0 KBThis picture is on the sender's computer, not this one.",
      " notes.txt 5 BThis file is on the sender's computer, not this one.",
    ]);
    expect(
      within(messages()[0]!).queryByRole("button", { name: /Open/ }),
    ).toBeNull();
    await user.click(chips[0]!);
    expect(host.callsOf("open_attachment")).toEqual([]);
    expect(screen.queryByTestId("chat-error")).toBeNull();
  });

  it("asks for a thumbnail that failed to load once more, then shows its name", async () => {
    const { user, host } = await openOps();
    host.state.files.set("/home/me/map.png", PNG);
    host.on("plugin:dialog|open", () => ["/home/me/map.png"]);
    await user.click(screen.getByTestId("attach-files"));
    await user.click(screen.getByTestId("send"));
    const first = (await screen.findByTestId("attachment-image")).querySelector(
      "img",
    )!;
    fireEvent.error(first);
    const second = screen.getByTestId("attachment-image").querySelector("img")!;
    expect(second).not.toBe(first);
    expect(second.getAttribute("src")).toBe(
      `${first.getAttribute("src")}?again`,
    );
    fireEvent.error(second);
    expect(screen.queryByTestId("attachment-image")).toBeNull();
    expect(screen.getByTestId("attachment-file").textContent).toContain(
      "map.png",
    );
  });
});

describe("message actions", () => {
  it("asks before deleting and forgets the question after three seconds", async () => {
    const { user, clock, host } = await openOps(["doomed"]);
    const item = within(messages()[0]!);
    await user.click(item.getByRole("button", { name: "Delete" }));
    expect(item.getByRole("button", { name: "Delete?" })).toBeTruthy();
    act(() => clock.advance(3000));
    await user.click(item.getByRole("button", { name: "Delete" }));
    await user.click(item.getByRole("button", { name: "Delete?" }));
    await waitFor(() => expect(messages()).toHaveLength(0));
    expect(host.state.messages).toEqual([]);
  });

  it("copies the body and shows a tick for a moment", async () => {
    const { user, clock, clipboard } = await openOps(["copy **me**"]);
    const item = within(messages()[0]!);
    await user.click(item.getByRole("button", { name: "Copy" }));
    expect(clipboard.texts).toEqual(["copy **me**"]);
    expect(
      item
        .getByRole("button", { name: "Copied" })
        .querySelector("[data-icon]")
        ?.getAttribute("data-icon"),
    ).toBe("check");
    act(() => clock.advance(1500));
    expect(item.getByRole("button", { name: "Copy" })).toBeTruthy();
  });

  it("edits inline: Enter saves, Escape cancels", async () => {
    const { user, host } = await openOps(["tpyo"]);
    await user.click(
      within(messages()[0]!).getByRole("button", { name: "Edit" }),
    );
    const field = screen.getByRole("textbox", { name: "Edit message" });
    await user.clear(field);
    await user.type(field, "typo{Enter}");
    await waitFor(() => expect(host.state.messages[0]!.body).toBe("typo"));
    expect(messages()[0]!.textContent).toContain("edited");
    await user.click(
      within(messages()[0]!).getByRole("button", { name: "Edit" }),
    );
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("textbox", { name: "Edit message" })).toBeNull();
  });

  it("reacts from the picker and toggles with the chip", async () => {
    const { user } = await openOps(["launch?"]);
    await user.click(
      within(messages()[0]!).getByRole("button", { name: "Add reaction" }),
    );
    const picker = within(screen.getByTestId("emoji-picker"));
    expect(picker.getByRole("group", { name: "Quick reactions" })).toBeTruthy();
    await user.type(picker.getByRole("searchbox"), "launch");
    await user.click(picker.getByRole("button", { name: "rocket" }));
    const chip = await screen.findByTestId("reaction");
    expect(chip.textContent).toBe("🚀 1");
    expect(chip.getAttribute("aria-pressed")).toBe("true");
    await user.click(chip);
    await waitFor(() => expect(screen.queryByTestId("reaction")).toBeNull());
  });

  it("walks the log from the keys: one tab stop, arrows move it, react from it", async () => {
    const { user } = await openOps(["one", "two", "three", "four", "five"]);
    const stops = () => messages().filter((m) => m.tabIndex === 0);
    expect(stops()).toEqual([messages()[4]]);
    expect(screen.getByTestId("message-list").tabIndex).toBe(-1);
    // Only the stop's own buttons are in the Tab order.
    const tabbable = () =>
      messages().map(
        (m) =>
          [...m.querySelectorAll<HTMLElement>("button, a[href]")].filter(
            (b) => b.tabIndex >= 0,
          ).length,
      );
    expect(tabbable()).toEqual([0, 0, 0, 0, 4]);
    act(() => messages()[4]!.focus());
    await user.keyboard("{ArrowUp}{ArrowUp}");
    const middle = messages()[2]!;
    expect(document.activeElement).toBe(middle);
    expect(stops()).toEqual([middle]);
    expect(tabbable()).toEqual([0, 0, 4, 0, 0]);
    await user.keyboard("{Home}");
    expect(document.activeElement).toBe(messages()[0]);
    await user.keyboard("{End}{ArrowUp}{ArrowUp}");
    expect(document.activeElement).toBe(middle);

    // Tab reaches the message's own actions (local chat has no Reply).
    await user.tab();
    expect(document.activeElement).toBe(
      within(middle).getByRole("button", { name: "Add reaction" }),
    );
    await user.keyboard("{Enter}");
    await user.keyboard("launch{Enter}");
    await waitFor(() =>
      expect(within(middle).getByTestId("reaction").textContent).toBe("🚀 1"),
    );
    expect(document.activeElement).toBe(middle);

    // Escape from an action returns to the message.
    await user.tab();
    await user.tab();
    await user.keyboard("{Escape}");
    expect(document.activeElement).toBe(middle);
  });

  it("skip links land where the keys work: on the log's stop and in the composer", async () => {
    const { user } = await openOps(["one", "two", "three"]);
    await user.click(screen.getByTestId("skip-to-messages"));
    expect(document.activeElement).toBe(messages()[2]);
    await user.keyboard("{ArrowUp}");
    expect(document.activeElement).toBe(messages()[1]);
    // The log itself focused (a click on its empty space) hands the arrows on.
    const list = screen.getByTestId("message-list");
    for (const [key, at] of [
      ["{Home}", 0],
      ["{End}", 2],
      ["{ArrowDown}", 2],
    ] as const) {
      act(() => list.focus());
      await user.keyboard(key);
      expect(document.activeElement).toBe(messages()[at]);
    }
    await user.click(screen.getByTestId("skip-to-composer"));
    expect(document.activeElement).toBe(composer());
  });

  it("shows a reply to a message that is not loaded as unavailable", async () => {
    await openOps(["hi"], (host) => {
      const stored = host.state.messages[0] as MessageInfo;
      host.state.messages.push({
        ...stored,
        id: "msg_reply",
        body: "re",
        replyToId: "msg_elsewhere",
      });
    });
    const preview = within(messages()[1]!).getByTestId("reply-preview");
    expect(preview.textContent).toBe("Original message unavailable");
  });
});

describe("search", () => {
  it("shows the results with the query marked and a link back to their channel", async () => {
    const { user, host, cargo } = await openOps(["Ore run at noon", "fuel"]);
    await host.invoke("send_message", {
      channelId: cargo.id,
      body: "ore sold",
    });
    await user.click(screen.getByTestId("open-search"));
    await user.type(screen.getByTestId("chat-search-input"), "ore{Enter}");
    expect((await screen.findByTestId("search-summary")).textContent).toBe(
      "1 result for “ore” — clear the box to return to the channel.",
    );
    expect(messages()[0]!.querySelector("mark")?.textContent).toBe("Ore");
    await user.click(screen.getByTestId("chat-search-scope"));
    await user.click(screen.getByRole("option", { name: "All channels" }));
    await waitFor(() =>
      expect(screen.getByTestId("search-summary").textContent).toMatch(
        /^2 results/,
      ),
    );
    await user.click(screen.getByRole("button", { name: "# cargo" }));
    await waitFor(() =>
      expect(messages().map((m) => m.textContent)).toEqual([
        expect.stringContaining("ore sold"),
      ]),
    );
    expect(screen.queryByTestId("search-summary")).toBeNull();
  });

  it("opens on the user's focus-search chord, not on a fixed Ctrl+F", async () => {
    const { user, keybinds } = await openOps(["hello"]);
    const searchbox = () => screen.queryByPlaceholderText("Search…");
    keybinds.set("focus-search", parseChord("Ctrl+Shift+G"));
    await user.keyboard("{Control>}f{/Control}");
    expect(searchbox()).toBeNull();
    await user.keyboard("{Control>}{Shift>}G{/Shift}{/Control}");
    expect(document.activeElement).toBe(searchbox());
  });

  it("leaves search mode on Escape and shows the channel again", async () => {
    const { user } = await openOps(["alpha", "beta"]);
    await user.click(screen.getByTestId("open-search"));
    await user.type(screen.getByTestId("chat-search-input"), "alpha{Enter}");
    await screen.findByTestId("search-summary");
    expect(messages()).toHaveLength(1);
    await user.keyboard("{Escape}");
    await waitFor(() => expect(messages()).toHaveLength(2));
    expect(screen.queryByTestId("chat-search")).toBeNull();
  });
});
