import { screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { NotifyAction } from "../../base/notify/feeds";
import {
  type NotificationItem,
  NotificationRouter,
} from "../../base/notify/router";
import { normalizePageSettings } from "../../base/settings/normalize";
import { seriousViolations } from "../../test/axe";
import { manualClock, testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { NotificationCentre } from "./NotificationCentre";
import { SoundsPanel } from "./SoundsPanel";
import { SpokenBar } from "./SpokenBar";
import { ServicesProvider } from "../context";

const SETTINGS = normalizePageSettings({});
const item = (
  id: string,
  patch: Partial<NotificationItem<NotifyAction>> = {},
): NotificationItem<NotifyAction> => ({
  id,
  kind: "action",
  category: "mentions",
  source: "channel:c1",
  title: { key: "notify.mention", args: { channel: "ops" } },
  operationId: "",
  objectId: "",
  at: "",
  seenAt: 0,
  count: 1,
  action: { kind: "openChannel", channelId: "c1" },
  actionRequired: true,
  escalated: false,
  expiresAt: 0,
  ...patch,
});

describe("notification centre", () => {
  it("says so when nothing is listed", () => {
    renderWithServices(
      <NotificationCentre
        router={
          new NotificationRouter<NotifyAction>(
            { toast: () => {}, sound: () => {} },
            {
              settings: SETTINGS,
              hour: 12,
              activeOperationIds: [],
              commander: false,
            },
            () => 0,
          )
        }
        focusMode="normal"
        onClose={vi.fn()}
        onRun={vi.fn()}
      />,
    );
    expect(screen.getByText(/^Nothing here\./)).toBeTruthy();
  });

  it("shows a digest after do-not-disturb and runs an item's action", async () => {
    const user = userEvent.setup();
    const clock = manualClock(1_000_000);
    const router = new NotificationRouter<NotifyAction>(
      { toast: () => {}, sound: () => {} },
      {
        settings: { ...SETTINGS, focusMode: "dnd" },
        hour: 12,
        activeOperationIds: [],
        commander: false,
      },
      () => clock.now(),
    );
    router.ingest(item("message:1", { detail: "Form up at Yela" }));
    router.update({
      settings: { ...SETTINGS, focusMode: "normal" },
      hour: 12,
      activeOperationIds: [],
      commander: false,
    });
    const onRun = vi.fn();
    const onClose = vi.fn();
    const { container } = renderWithServices(
      <NotificationCentre
        router={router}
        focusMode="normal"
        onClose={onClose}
        onRun={onRun}
      />,
      undefined,
      testEnv({ clock }),
    );
    const digest = screen.getByTestId("notify-digest");
    expect(within(digest).getByRole("heading").textContent).toBe(
      "While you were in Do not disturb",
    );
    const rows = screen.getAllByTestId("notify-item-message:1");
    expect(rows[1].textContent).toContain("Mention in #ops");
    expect(rows[1].textContent).toContain("Form up at Yela");
    expect(rows[1].textContent).toContain("Action");
    await user.click(within(rows[1]).getByRole("button", { name: "Open" }));
    expect(onRun).toHaveBeenCalledWith({
      kind: "openChannel",
      channelId: "c1",
    });
    expect(onClose).toHaveBeenCalled();
    expect(router.isRead("message:1")).toBe(true);
    expect(await seriousViolations(container)).toEqual([]);
  });
});

describe("sounds panel", () => {
  it.each([
    [
      { soundEffects: false },
      false,
      "Silent: app sounds are muted. Turn off “Mute all app sounds” to hear previews.",
      false,
    ],
    [{ notificationVolume: 0 }, false, "Silent: this volume is at 0 %.", false],
    [
      {},
      true,
      "Not played: your microphone is live, and app sounds never play over your speech.",
      false,
    ],
    [{}, false, null, true],
  ])(
    "previews notifications with %j (mic live: %s)",
    async (patch, mic, answer, played) => {
      const user = userEvent.setup();
      const playCue = vi.fn();
      renderWithServices(
        <SoundsPanel
          settings={normalizePageSettings(patch)}
          onPatch={vi.fn()}
          voices={[]}
          micLive={() => mic}
          playCue={playCue}
        />,
      );
      await user.click(
        screen.getByRole("button", { name: "Preview Notifications" }),
      );
      if (answer) expect(screen.getByRole("status").textContent).toBe(answer);
      expect(playCue.mock.calls.length > 0).toBe(played);
      if (played) expect(playCue).toHaveBeenCalledWith("mention");
    },
  );

  it("says when no local voice exists and switches single sounds off", async () => {
    const user = userEvent.setup();
    const onPatch = vi.fn();
    renderWithServices(
      <SoundsPanel settings={SETTINGS} onPatch={onPatch} voices={[]} />,
    );
    expect(screen.getByTestId("no-voice")).toBeTruthy();
    await user.click(screen.getByText("Advanced: individual sounds"));
    await user.click(screen.getByRole("checkbox", { name: "Muting" }));
    expect(onPatch).toHaveBeenCalledWith({ disabledSounds: ["mute"] });
  });
});

describe("spoken-orders bar", () => {
  it("notes an order that is no longer current, and the answer of Read aloud in its place", async () => {
    const entry = {
      key: "o1@2",
      orderId: "o1",
      text: "Order from Vesper: Hold",
      urgent: false,
      queuedAt: 0,
      auto: true,
    };
    const gone = vi.fn(() => false);
    const props = {
      speaking: null,
      queued: [entry],
      waitingForMic: false,
      gone,
      onStop: vi.fn(),
      onReadAloud: vi.fn(() => "Your microphone is live."),
      onDismiss: vi.fn(),
    };
    const { rerender, services } = renderWithServices(<SpokenBar {...props} />);
    const again = (ui: ReactNode) =>
      rerender(<ServicesProvider value={services}>{ui}</ServicesProvider>);
    expect(screen.queryByTestId("spoken-note")).toBeNull();
    gone.mockReturnValue(true);
    again(<SpokenBar {...props} speaking={entry} queued={[]} />);
    expect(screen.getByTestId("spoken-note").textContent).toBe(
      "That order is no longer current.",
    );
    again(<SpokenBar {...props} gone={() => false} />);
    await userEvent.click(screen.getByRole("button", { name: "Read aloud" }));
    expect(screen.getByTestId("spoken-note").textContent).toBe(
      "Your microphone is live.",
    );
  });
});
