import { screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { Operation } from "../../base/ops/snapshot";
import { renderWithServices } from "../../test/render";
import { offered } from "../../test/select";
import { type Member, orgServer } from "../../test/orgServer";
import { DebriefTab } from "./DebriefTab";

const org = orgServer();
const op = {
  id: "op-1",
  name: "Night Harvest",
  status: "completed",
  tacticalBoardId: "",
} as Operation;

async function member() {
  org.server().addAccount({ id: "bea", username: "bea", password: "x" });
  org.server().seed({
    ops: {
      operations: [
        {
          id: "op-1",
          name: "Night Harvest",
          status: "completed",
          startedAt: "2026-03-02T18:00:00Z",
          completedAt: "2026-03-02T21:00:00Z",
        },
      ],
      participations: [
        {
          operationId: "op-1",
          accountId: "bea",
          joinedAt: "2026-03-02T17:00:00Z",
          checkedInAt: "2026-03-02T19:00:00Z",
        },
      ],
    },
  });
  return org.member("ada");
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

async function show(
  before: (me: Member) => Promise<void> = async () => {},
  leadership = false,
) {
  const me = await member();
  await before(me);
  renderWithServices(
    <DebriefTab
      debrief={me.connection.debrief}
      op={op}
      units={[]}
      participations={[]}
      online
      leadership={leadership}
      selfId="ada"
      nameOf={(id) => (id === "bea" ? "Bea Brandt" : id)}
      onOpenTactical={() => {}}
    />,
  );
  return me;
}

describe("the debrief tab", () => {
  it("groups the timeline by runs of phase and warns when the history cap was reached", async () => {
    // The server's phases follow the clock and its cap is not reached by a
    // small operation: both come from a made page.
    await show(async (me) => {
      await org.madeAnswer(
        me,
        "debrief.timeline",
        { operationId: "op-1" },
        {
          entries: [entry(1, "pre"), entry(2, "live"), entry(3, "pre")],
          total: 3,
          scanned: 5000,
          truncated: true,
          exhausted: true,
        },
      );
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
    await show();
    const audience = await screen.findByTestId("debrief-audience");
    expect(offered(audience)).toEqual(["org"]);
  });
});
