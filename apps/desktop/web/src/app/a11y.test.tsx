import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { seriousViolations } from "../test/axe";
import { FakeHost } from "../platform/host/fake";
import { renderApp } from "../test/app";

describe("local screens accessibility", () => {
  it("has no serious or critical axe violations in chat, profile and workspace", async () => {
    const host = new FakeHost();
    const ops = await host.invoke("create_channel", { name: "ops" });
    host.state.files.set("/m.png", "data:image/png;base64,iVBORw0KGgo=");
    const file = await host.invoke("attach_file", { sourcePath: "/m.png" });
    const first = await host.invoke("send_message", {
      channelId: ops.id,
      body: "**Ore** run at https://example.org @NewUser",
      attachments: [file],
    });
    await host.invoke("toggle_reaction", { messageId: first.id, emoji: "🚀" });
    const { container, store } = await renderApp(host);
    const user = userEvent.setup();

    await act(() => store.openChannel(ops.id, "ops"));
    // The chat view arrives with its own code on the first open.
    await user.click(await screen.findByTestId("open-search"));
    await user.click(
      within(screen.getAllByTestId("message")[0]!).getByRole("button", {
        name: "Add reaction",
      }),
    );
    expect(screen.getByTestId("emoji-picker")).toBeTruthy();
    expect(await seriousViolations(container)).toEqual([]);

    act(() => store.navigate("profile"));
    expect(await seriousViolations(container)).toEqual([]);
    act(() => store.navigate("workspace"));
    expect(await seriousViolations(container)).toEqual([]);
  }, 60_000);
});
