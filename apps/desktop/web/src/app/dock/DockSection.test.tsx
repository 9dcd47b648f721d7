import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DockClient } from "../../base/dock/client";
import { OpsError } from "../../base/server/errors";
import { OnboardingClient } from "../../base/onboarding/client";
import type { RequestHooks } from "../../base/server/domain";
import { globalClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { seriousViolations } from "../../test/axe";
import type { ServerShell } from "../server/shell";
import type { DockHost } from "./actions";
import { DockSection } from "./DockSection";

const T0 = Date.parse("2026-03-01T18:00:00Z");
const checkIn = { type: "checkIn", operationId: "op-1" };
const card = {
  operationId: "op-1",
  name: "Night Harvest",
  status: "live",
  startedAt: "2026-03-01T17:00:00Z",
  participating: true,
  unitName: "Alpha",
  role: "pilot",
  operationalState: "active",
  total: 4,
  ready: 2,
  checkedInCount: 3,
  participants: 4,
  checks: [
    {
      key: "rsvp",
      applicable: true,
      done: true,
      action: { type: "rsvp", operationId: "op-1" },
    },
    { key: "checkin", applicable: true, done: false, action: checkIn },
    { key: "comms", applicable: false, done: false, action: null },
  ],
};
const dockAnswer = {
  lanes: ["member"],
  opsSeq: 12,
  generatedAt: "2026-03-01T17:59:00Z",
  active: [card],
  needsAction: [
    {
      id: "n1",
      title: { key: "dock.item.checkin", args: { operation: "Night Harvest" } },
      urgency: "warning",
      action: checkIn,
    },
  ],
};

/** The dock section over clients whose server the test plays. */
function mount(answers: ((method: string) => unknown)[], refuse = false) {
  const listeners = new Set<() => void>();
  const calls: { method: string; params: unknown }[] = [];
  const clock = globalClock();
  const hooks: RequestHooks = {
    request: async (method, params) => {
      calls.push({ method, params });
      const next = answers.shift();
      if (!next) return new Promise(() => {});
      return next(method);
    },
    isOnline: () => true,
    emit: () => listeners.forEach((l) => l()),
    selfId: () => "me",
    current: () => ({ snapshot: null, viewerId: "me", link: "online" }),
    timers: clock,
    now: clock.now,
    random: () => 0.5,
  };
  const writes: unknown[] = [];
  const connection = {
    dock: new DockClient(hooks),
    onboarding: new OnboardingClient(hooks),
    subscribe: (l: () => void) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    hasCapability: () => false,
    ops: {
      write: async (...args: unknown[]) => {
        writes.push(args);
        if (refuse) throw new OpsError(403, "not yours");
      },
    },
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
  const view = renderWithServices(<DockSection shell={shell} host={host} />);
  return { connection, calls, host, writes, view };
}

const tick = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
const ok = (v: unknown) => () => v;
const fail = (message: string) => () => Promise.reject({ code: 500, message });

describe("the dock section", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: T0 });
  });
  afterEach(() => vi.useRealTimers());

  it("shows the card's next step, leaves its needs-action twin out, and performs the step", async () => {
    const { writes, view } = mount([ok(dockAnswer)]);
    await tick(0);
    const c = screen.getByTestId("dock-card");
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
    ).toEqual(["✓ RSVP answered", "○ Checked in"]);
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
    await tick(0);
    expect(writes).toEqual([
      ["ops.participation.set", { operationId: "op-1", checkedIn: true }],
    ]);
    // axe waits on real timers.
    vi.useRealTimers();
    expect(await seriousViolations(view.container)).toEqual([]);
  });

  it("a refused awaited action shows its sentence and frees its button", async () => {
    mount([ok(dockAnswer)], true);
    await tick(0);
    const step = screen.getByTestId("dock-next-step") as HTMLButtonElement;
    fireEvent.click(step);
    expect(step.disabled).toBe(true);
    await tick(0);
    expect(screen.getByTestId("dock-action-error").textContent).toBe(
      "You don't have permission to do that.",
    );
    expect(step.disabled).toBe(false);
  });

  it("a failed first load offers Retry with its sentence", async () => {
    mount([fail("assembly failed"), ok(dockAnswer)]);
    await tick(0);
    expect(screen.getByTestId("dock-error").textContent).toBe(
      "Your dock could not be loaded: assembly failed",
    );
    fireEvent.click(screen.getByTestId("dock-retry"));
    await tick(0);
    expect(screen.getByTestId("dock-card")).toBeTruthy();
  });

  it("loaded 45 s ago it is not stale and reloads at the minute; a failed refresh keeps the view, stale at 130 s", async () => {
    const { calls } = mount([ok(dockAnswer), fail("busy")]);
    await tick(0);
    await tick(45_000);
    expect(screen.queryByTestId("dock-stale")).toBeNull();
    expect(calls).toHaveLength(1);
    await tick(15_000);
    expect(calls.map((c) => c.method)).toEqual([
      "dock.snapshot",
      "dock.snapshot",
    ]);
    expect(screen.getByTestId("dock-refresh-failed").textContent).toBe(
      "Refresh failed — showing the last good view",
    );
    expect(screen.getByTestId("dock-card")).toBeTruthy();
    await tick(70_000);
    expect(screen.getByTestId("dock-stale").textContent).toBe("Stale");
  });
});
