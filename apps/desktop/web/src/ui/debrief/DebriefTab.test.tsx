import { screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { DebriefClient } from "../../base/debrief/debrief";
import type { Operation } from "../../base/ops/snapshot";
import type { RequestHooks } from "../../base/server/domain";
import { manualClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { offered } from "../../test/select";
import { DebriefTab } from "./DebriefTab";

const op = {
  id: "op-1",
  name: "Night Harvest",
  status: "completed",
  tacticalBoardId: "",
} as Operation;

function client(page: Record<string, unknown>) {
  const clock = manualClock(0);
  const h: RequestHooks = {
    request: async (method) => {
      if (method === "debrief.summary")
        return { name: "Night Harvest", status: "completed" };
      if (method === "debrief.annotations") return [];
      if (method === "debrief.timeline") return page;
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
  return new DebriefClient(h);
}

const entry = (seq: number, phase: string) => ({
  seq,
  phase,
  kind: "checkin",
  at: "2026-03-02T19:00:00Z",
  label: { key: "dbf.checkin", args: {} },
  accountId: "bea",
  provenance: "observed",
});

function show(page: Record<string, unknown>, leadership = false) {
  return renderWithServices(
    <DebriefTab
      debrief={client(page)}
      op={op}
      units={[]}
      participations={[]}
      online
      leadership={leadership}
      selfId="me"
      nameOf={(id) => (id === "bea" ? "Bea Brandt" : id)}
      onOpenTactical={() => {}}
    />,
  );
}

describe("the debrief tab", () => {
  it("groups the timeline by runs of phase and warns when the history cap was reached", async () => {
    show({
      entries: [entry(1, "pre"), entry(2, "live"), entry(3, "pre")],
      total: 3,
      scanned: 5000,
      truncated: true,
      exhausted: true,
    });
    expect(await screen.findByTestId("debrief-truncated")).toHaveProperty(
      "textContent",
      "History cap reached (5000 events scanned) — the timeline is incomplete.",
    );
    const groups = screen.getAllByTestId("debrief-group");
    expect(
      groups.map((g) => within(g).getByRole("heading").textContent),
    ).toEqual(["Before", "Live", "Before"]);
    expect(groups[0]!.textContent).toContain("Bea Brandt checked in");
  });

  it("offers members only the organisation audience", async () => {
    show({ entries: [], exhausted: true });
    const audience = await screen.findByTestId("debrief-audience");
    expect(offered(audience)).toEqual(["org"]);
  });
});
