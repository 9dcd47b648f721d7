import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { DockClient } from "../../base/dock/client";
import { manualClock, testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { seriousViolations } from "../../test/axe";
import { orgServer } from "../../test/orgServer";
import type { ServerShell } from "../server/shell";
import type { DockHost } from "./actions";
import { DockSection } from "./DockSection";

const org = orgServer();

/**
 * The dock section for a member of live op-1 (unit Alpha, pilot, not checked
 * in). The dock's data comes from the test server; its timing runs on a
 * clock only the test moves, started over a minute after the server
 * assembles it.
 */
async function mount() {
  const s = org.server();
  const clock = manualClock(Date.now() + 75_000);
  s.seed({
    ops: {
      seq: 12,
      operations: [
        {
          id: "op-1",
          name: "Night Harvest",
          status: "live",
          commanderId: "boss",
          startedAt: new Date(clock.now() - 3_600_000).toISOString(),
        },
      ],
      units: [{ id: "u1", operationId: "op-1", name: "Alpha" }],
      participations: [
        {
          operationId: "op-1",
          accountId: "me",
          unitId: "u1",
          role: "pilot",
          rsvp: "yes",
          operationalState: "active",
          checkedInAt: "",
        },
      ],
    },
  });
  const me = await org.member("me");
  const hooks = me.connection.core.hooks;
  const loads: string[] = [];
  const dock = new DockClient({
    ...hooks,
    request: (method, params) => {
      loads.push(method);
      return hooks.request(method, params);
    },
    timers: clock,
    now: clock.now,
  });
  const connection = {
    dock,
    onboarding: me.connection.onboarding,
    subscribe: (l: () => void) => me.connection.subscribe(l),
    hasCapability: () => false,
    ops: me.connection.ops,
  };
  const shell = {
    view: { connection },
    conn: { state: "online" },
  } as unknown as ServerShell;
  const host: DockHost = {
    openOperation: vi.fn(),
    navigate: vi.fn(),
    openChannel: vi.fn(),
  };
  const view = renderWithServices(
    <DockSection shell={shell} host={host} />,
    undefined,
    testEnv({ clock }),
  );
  const tick = (ms: number) => act(() => clock.advance(ms));
  return { me, loads, view, tick };
}

describe("the dock section", () => {
  it("shows the card's next step, leaves its needs-action twin out, and performs the step", async () => {
    const { me, view } = await mount();
    const c = await screen.findByTestId("dock-card");
    expect(within(c).getByTestId("dock-card-time").textContent).toBe(
      "LIVE 01:00:00",
    );
    expect(within(c).getByTestId("dock-card-line").textContent).toBe(
      "Alpha pilot · Active",
    );
    expect(
      within(c)
        .getAllByTestId("dock-check")
        .map((k) => k.textContent),
    ).toEqual(["✓ RSVP answered", "✓ Unit assigned", "○ Checked in"]);
    expect(screen.getByTestId("dock-needs-action").textContent).toContain(
      "Your next step is on the operation card above.",
    );
    expect(screen.queryAllByTestId("dock-item")).toHaveLength(0);
    expect(screen.getByTestId("dock-attention").title).toBe(
      "1 thing needs you",
    );
    expect(screen.getByTestId("dock-sources").textContent).toBe(
      "Operations as of update 12 · assembled 1 minute ago",
    );
    fireEvent.click(within(c).getByTestId("dock-next-step"));
    await waitFor(() =>
      expect(me.requests("ops.participation.set")).toMatchObject([
        { params: { operationId: "op-1", checkedIn: true } },
      ]),
    );
    expect(await seriousViolations(view.container)).toEqual([]);
  });

  it("a refused awaited action shows its sentence and frees its button", async () => {
    await mount();
    org.server().fault("deny", {
      method: "ops.participation.set",
      code: 403,
      message: "not yours",
    });
    const step = (await screen.findByTestId(
      "dock-next-step",
    )) as HTMLButtonElement;
    fireEvent.click(step);
    expect(step.disabled).toBe(true);
    await waitFor(() =>
      expect(screen.getByTestId("dock-action-error").textContent).toBe(
        "You don't have permission to do that.",
      ),
    );
    expect(step.disabled).toBe(false);
  });

  it("a failed first load offers Retry with its sentence", async () => {
    org.server().fault("deny", {
      method: "dock.snapshot",
      code: 500,
      message: "assembly failed",
    });
    await mount();
    await waitFor(() =>
      expect(screen.getByTestId("dock-error").textContent).toBe(
        "Your dock could not be loaded: assembly failed",
      ),
    );
    org.server().clearFaults();
    fireEvent.click(screen.getByTestId("dock-retry"));
    expect(await screen.findByTestId("dock-card")).toBeTruthy();
  });

  it("loaded 45 s ago it is not stale and reloads at the minute; a failed refresh keeps the view, stale at 130 s", async () => {
    const { loads, tick } = await mount();
    await screen.findByTestId("dock-card");
    org.server().fault("deny", {
      method: "dock.snapshot",
      code: 500,
      message: "busy",
    });
    tick(45_000);
    expect(screen.queryByTestId("dock-stale")).toBeNull();
    expect(loads).toHaveLength(1);
    tick(15_000);
    expect(loads).toEqual(["dock.snapshot", "dock.snapshot"]);
    await waitFor(() =>
      expect(screen.getByTestId("dock-refresh-failed").textContent).toBe(
        "Refresh failed — showing the last good view",
      ),
    );
    expect(screen.getByTestId("dock-card")).toBeTruthy();
    tick(70_000);
    expect(screen.getByTestId("dock-stale").textContent).toBe("Stale");
  });
});
