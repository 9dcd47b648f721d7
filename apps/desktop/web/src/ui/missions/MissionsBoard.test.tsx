import { fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { OpsClient } from "../../base/ops/client";
import type { RequestHooks } from "../../base/server/domain";
import { manualClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { MissionsBoard } from "./MissionsBoard";

type Obj = Record<string, unknown>;

const mission = (id: string, o: Record<string, unknown> = {}) => ({
  id,
  title: id,
  status: "available",
  leaderId: "lead",
  createdBy: "lead",
  createdAt: "2026-03-01T10:00:00Z",
  teamSlots: 0,
  members: [{ accountId: "lead", role: "", joinedAt: "" }],
  revision: 1,
  ...o,
});

async function board(missions: unknown[], pages: Record<string, unknown>) {
  const calls: { method: string; params: Obj }[] = [];
  const clock = manualClock(Date.parse("2026-03-01T12:00:00Z"));
  const hooks: RequestHooks = {
    request: async (method, params: Obj) => {
      calls.push({ method, params });
      if (method === "ops.snapshot") return { seq: 1, missions };
      if (method === "ops.mission.history") return pages[String(params.before)];
      return null;
    },
    isOnline: () => true,
    emit: () => {},
    selfId: () => "me",
    current: () => ({ snapshot: null, viewerId: "me", link: "online" }),
    timers: clock,
    now: clock.now,
    random: () => 0.5,
  };
  const ops = new OpsClient(hooks);
  await ops.load();
  renderWithServices(
    <MissionsBoard
      ops={ops}
      subscribe={() => () => {}}
      online
      roles={{ selfId: "me", hasCapability: () => false }}
      nameOf={(id) => id}
      channels={[]}
      catalog={null}
      onOpenChannel={() => {}}
    />,
  );
  return calls;
}

describe("the missions board", () => {
  it("offers Join only where the team has room", async () => {
    await board(
      [
        mission("full", {
          teamSlots: 2,
          members: [{ accountId: "lead" }, { accountId: "x" }],
        }),
        mission("room", { teamSlots: 3 }),
      ],
      {},
    );
    fireEvent.click(screen.getByTestId("missions-tab-available"));
    const rows = screen.getAllByTestId("mission-row");
    const join = (id: string) =>
      rows
        .find((r) => r.dataset.missionId === id)!
        .querySelector('[data-testid="mission-join"]');
    expect(join("full")).toBeNull();
    expect(join("room")).not.toBeNull();
    expect(screen.getByTestId("missions-tab-available").textContent).toBe(
      "Available (2)",
    );
  });

  it("pages the history and lists a repeated mission once", async () => {
    const calls = await board([], {
      "": {
        missions: [
          mission("a", { status: "completed" }),
          mission("b", { status: "failed" }),
        ],
        nextBefore: "b",
        exhausted: false,
      },
      b: {
        missions: [
          mission("b", { status: "failed" }),
          mission("c", { status: "completed" }),
        ],
        nextBefore: "c",
        exhausted: true,
      },
    });
    fireEvent.click(screen.getByTestId("missions-tab-history"));
    await waitFor(() =>
      expect(screen.getAllByTestId("mission-row")).toHaveLength(2),
    );
    fireEvent.click(screen.getByTestId("missions-history-more"));
    await waitFor(() =>
      expect(screen.getAllByTestId("mission-row")).toHaveLength(3),
    );
    expect(screen.queryByTestId("missions-history-more")).toBeNull();
    expect(
      calls
        .filter((c) => c.method === "ops.mission.history")
        .map((c) => c.params),
    ).toEqual([
      { before: "", limit: 50 },
      { before: "b", limit: 50 },
    ]);
  });
});
