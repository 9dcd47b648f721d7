import { fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { type Member, orgServer } from "../../test/orgServer";
import { MissionsBoard } from "./MissionsBoard";

const org = orgServer();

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

async function board(
  missions: unknown[],
  before: (me: Member) => Promise<void> = async () => {},
) {
  org.server().seed({ ops: { missions } });
  const me = await org.member("ada");
  await before(me);
  const ops = me.connection.ops;
  await ops.load();
  renderWithServices(
    <MissionsBoard
      ops={ops}
      subscribe={(l) => me.connection.subscribe(l)}
      online
      roles={{ selfId: "ada", hasCapability: () => false }}
      nameOf={(id) => id}
      channels={[]}
      catalog={null}
      onOpenChannel={() => {}}
    />,
  );
  return me;
}

describe("the missions board", () => {
  it("offers Join only where the team has room", async () => {
    await board([
      mission("full", {
        teamSlots: 2,
        members: [{ accountId: "lead" }, { accountId: "x" }],
      }),
      mission("room", { teamSlots: 3 }),
    ]);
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
    // The server pages by position, so no mission comes twice; a mission
    // closing between two pages does that on a live server.
    org.server().seed({
      missionHistory: [mission("z", { status: "completed" })],
    });
    let history: { params: unknown }[] = [];
    await board([], async (me) => {
      history = await org.madeAnswer(
        me,
        "ops.mission.history",
        { before: "", limit: 50 },
        {
          missions: [
            mission("a", { status: "completed" }),
            mission("b", { status: "failed" }),
          ],
          nextBefore: "b",
          exhausted: false,
        },
        {
          missions: [
            mission("b", { status: "failed" }),
            mission("c", { status: "completed" }),
          ],
          nextBefore: "c",
          exhausted: true,
        },
      );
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
    expect(history.map((c) => c.params)).toEqual([
      { before: "", limit: 50 },
      { before: "b", limit: 50 },
    ]);
  });
});
