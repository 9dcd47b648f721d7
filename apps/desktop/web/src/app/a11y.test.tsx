import axe from "axe-core";
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../platform/host/fake";
import { renderApp } from "../test/app";

// jsdom has no canvas; axe only uses it for checks that are switched off here.
HTMLCanvasElement.prototype.getContext = () => null;

async function seriousViolations(root: Element): Promise<string[]> {
  const result = await axe.run(root, {
    rules: { "color-contrast": { enabled: false } },
  });
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map(
      (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
    );
}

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
    await user.click(screen.getByTestId("open-search"));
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
