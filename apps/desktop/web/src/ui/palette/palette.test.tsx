import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { memoryStore } from "../../base/env";
import {
  type PaletteContext,
  RECENT_KEY,
  registerProvider,
} from "../../base/palette/registry";
import { registerSearchSource } from "../../base/palette/search";
import { manualClock, testEnv } from "../../test/env";
import { seriousViolations } from "../../test/axe";
import { renderWithServices } from "../../test/render";
import { Palette } from "./Palette";

const ctx: PaletteContext = {
  section: "dock",
  online: true,
  capabilities: [],
  t: (k) => k,
};
const offs: (() => void)[] = [];
afterEach(() => offs.splice(0).forEach((off) => off()));

function palette(extra: Partial<Parameters<typeof Palette>[0]> = {}) {
  const onClose = vi.fn();
  const onOpenHit = vi.fn();
  const storage = memoryStore();
  const view = renderWithServices(
    <Palette
      open
      onClose={onClose}
      ctx={ctx}
      onOpenHit={onOpenHit}
      channelName={() => "ops"}
      storage={storage}
      {...extra}
    />,
    undefined,
    extra.storage ? testEnv({ storage: extra.storage }) : testEnv(),
  );
  return { onClose, onOpenHit, storage, view };
}

describe("command palette", () => {
  it("runs a consequential action on the second Enter only; an arrow key cancels", async () => {
    const run = vi.fn();
    offs.push(
      registerProvider({
        key: "dock",
        provide: () => [
          {
            id: "dock:ack-order",
            group: "dock",
            label: "Acknowledge current order",
            preview: "Acknowledge “Hold” in Halcyon",
            consequential: true,
            run,
          },
          { id: "dock:other", group: "dock", label: "Other", run: vi.fn() },
        ],
      }),
    );
    const user = userEvent.setup();
    const { onClose, storage } = palette();
    await user.keyboard("{Enter}");
    expect(run).not.toHaveBeenCalled();
    expect(
      screen.getByTestId("palette-row-dock:ack-order").textContent,
    ).toContain(
      "Acknowledge “Hold” in Halcyon — press Enter again to confirm, Esc to cancel",
    );
    await user.keyboard("{ArrowDown}{ArrowUp}{Enter}");
    expect(run).not.toHaveBeenCalled();
    await user.keyboard("{Enter}");
    expect(run).toHaveBeenCalledOnce();
    expect(onClose).toHaveBeenCalled();
    expect(JSON.parse(storage.get(RECENT_KEY)!)).toEqual(["dock:ack-order"]);
  });

  it("keeps the palette open with the error of a failing action", async () => {
    offs.push(
      registerProvider({
        key: "mode",
        provide: () => [
          {
            id: "mode:x",
            group: "mode",
            label: "Break",
            run: () => Promise.reject(new Error("The server said no.")),
          },
        ],
      }),
    );
    const user = userEvent.setup();
    const { onClose } = palette();
    await user.keyboard("{Enter}");
    expect((await screen.findByTestId("palette-error")).textContent).toBe(
      "The server said no.",
    );
    expect(onClose).not.toHaveBeenCalled();
  });

  it("finds a channel by typing and opens it with Enter; Escape closes", async () => {
    offs.push(
      registerSearchSource("channel", () => [
        {
          id: "channel:c1",
          kind: "channel",
          title: "# alpha-net",
          subtitle: "",
          freshness: "",
          action: { kind: "openChannel", channelId: "c1" },
          texts: ["alpha-net"],
        },
      ]),
    );
    const user = userEvent.setup();
    const { onOpenHit, onClose } = palette();
    await user.keyboard("alpha");
    expect(screen.getByText("Channels")).toBeTruthy();
    await user.keyboard("{Enter}");
    expect(onOpenHit).toHaveBeenCalledWith(
      expect.objectContaining({ id: "channel:c1", score: 60 }),
    );
    expect(onClose).toHaveBeenCalled();
  });

  it("runs the row whose title is the typed phrase, over loose matches that score more; Tab stays inside", async () => {
    const hit = (kind: "operation" | "setting", id: string, title: string) => ({
      id,
      kind,
      title,
      subtitle: "",
      freshness: "",
      action: { kind: "none" } as const,
      texts: [title],
    });
    offs.push(
      registerSearchSource("operation", () => [
        hit("operation", "op:1", "Report bugs at the gate"),
        hit("operation", "op:2", "Rapport a bug hunt"),
      ]),
      registerSearchSource("setting", () => [
        { ...hit("setting", "setting:report", "Report a bug"), fixedScore: 30 },
      ]),
      registerProvider({
        key: "loose",
        provide: () => [
          {
            id: "loose:run",
            group: "g",
            label: "Run a report about bugs",
            run: () => {},
          },
        ],
      }),
    );
    const user = userEvent.setup();
    const { onOpenHit } = palette();
    await user.keyboard("report a bug");
    await user.keyboard("{Enter}");
    expect(onOpenHit).toHaveBeenCalledWith(
      expect.objectContaining({ id: "setting:report" }),
    );

    const again = palette();
    const input = again.view.getAllByTestId("palette-input").at(-1)!;
    input.focus();
    await user.tab();
    await user.tab({ shift: true });
    await user.tab({ shift: true });
    expect(
      again.view
        .getAllByTestId("palette")
        .at(-1)!
        .contains(document.activeElement),
    ).toBe(true);
  });

  it("asks the server for messages 250 ms after the last keystroke, and only the last query", async () => {
    const clock = manualClock();
    const searchMessages = vi.fn(async (q: string) => [
      {
        id: "m1",
        channelId: "c1",
        authorId: "u1",
        body: `about ${q}`,
        sentAt: "",
      },
    ]);
    const user = userEvent.setup();
    renderWithServices(
      <Palette
        open
        onClose={vi.fn()}
        ctx={ctx}
        onOpenHit={vi.fn()}
        channelName={() => "ops"}
        searchMessages={searchMessages}
      />,
      undefined,
      testEnv({ clock }),
    );
    await user.keyboard("co");
    act(() => clock.advance(300));
    expect(searchMessages).not.toHaveBeenCalled();
    await user.keyboard("nvoy");
    act(() => clock.advance(200));
    expect(searchMessages).not.toHaveBeenCalled();
    act(() => clock.advance(100));
    expect(searchMessages).toHaveBeenCalledExactlyOnceWith("convoy");
    expect(await screen.findByText("about convoy")).toBeTruthy();
  });

  it("asks the providers again on a keystroke, so data loaded after opening shows", async () => {
    const channels: string[] = [];
    offs.push(
      registerProvider({
        key: "channel",
        provide: () =>
          channels.map((c) => ({
            id: `channel:${c}`,
            group: "channel",
            label: `# ${c}`,
            run: vi.fn(),
          })),
      }),
    );
    const user = userEvent.setup();
    palette();
    channels.push("ops");
    await user.keyboard("ops");
    expect(screen.getByTestId("palette-row-channel:ops")).toBeTruthy();
  });

  it("has no serious axe violations", async () => {
    offs.push(
      registerProvider({
        key: "nav",
        provide: () => [
          {
            id: "nav:dock",
            group: "navigate",
            label: "Go to My Dock",
            run: vi.fn(),
          },
        ],
      }),
    );
    const { view } = palette();
    expect(await seriousViolations(view.container)).toEqual([]);
  });
});
