import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { OpsClient } from "../../../base/ops/client";
import { emptySnapshot, type OpsSnapshot } from "../../../base/ops/snapshot";
import {
  type TacticalSnapshot,
  normalizeSnapshot,
} from "../../../base/tactical/model";
import { manualClock } from "../../../test/env";
import { renderWithServices } from "../../../test/render";
import { RosterSourceContext, RosterTab } from "./RosterTab";

const NOW = Date.parse("2026-01-01T12:00:00Z");
const clock = manualClock(NOW);
const board = normalizeSnapshot({
  boardId: "b1",
  seq: 1,
  board: { id: "b1", name: "Op", revision: 1 },
}) as TacticalSnapshot;

const operation = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  name: id,
  status: "live",
  tacticalBoardId: "",
  commanderId: "me",
  ...extra,
});

function render(
  lists: Partial<OpsSnapshot>,
  {
    selfId = "me",
    answer = (method: string): Promise<unknown> =>
      Promise.resolve(method === "ops.hangar.list" ? [] : null),
  } = {},
) {
  const write = vi.fn(answer);
  const ops = {
    data: { ...emptySnapshot(), ...lists },
    write,
  } as unknown as OpsClient;
  const openChannel = vi.fn();
  renderWithServices(
    <RosterSourceContext.Provider
      value={{
        ops,
        subscribe: () => () => {},
        roles: { selfId, hasCapability: () => false },
        online: true,
        openOperations: () => {},
        openChannel,
      }}
    >
      <RosterTab snapshot={board} clock={clock} nameOf={(id) => id} />
    </RosterSourceContext.Provider>,
  );
  return { write, openChannel };
}

describe("the Roster tab without a linked operation", () => {
  it("offers the user's own running operations and links the chosen one", () => {
    const { write } = render({
      operations: [
        operation("Night raid"),
        operation("Old", { status: "completed" }),
        operation("Theirs", { commanderId: "them" }),
      ] as never,
    });
    screen.getByText("No operation is linked to this board.");
    screen.getByText(
      "Link an operation to see its roster, ships, comms and requests here.",
    );
    fireEvent.click(screen.getByTestId("tac-roster-link"));
    expect(write).toHaveBeenCalledWith("ops.operation.update", {
      id: "Night raid",
      tacticalBoardId: "b1",
    });
  });

  it("shows a refused link under the roster", async () => {
    render(
      { operations: [operation("Night raid")] as never },
      { answer: () => Promise.reject({ code: 403, message: "no" }) },
    );
    fireEvent.click(screen.getByTestId("tac-roster-link"));
    expect((await screen.findByTestId("tac-roster-error")).textContent).toBe(
      "You don't have permission to do that.",
    );
  });

  it("has nothing to offer someone who manages no operation", () => {
    render(
      { operations: [operation("Theirs", { commanderId: "them" })] as never },
      { selfId: "me" },
    );
    expect(screen.queryByTestId("tac-roster-link")).toBeNull();
  });
});

describe("the Roster tab of a linked operation", () => {
  const linked = {
    operations: [operation("Night raid", { tacticalBoardId: "b1" })],
    units: [
      {
        id: "u1",
        operationId: "Night raid",
        name: "Alpha",
        parentId: "",
        position: 0,
        createdAt: "",
      },
    ],
    participations: [
      {
        operationId: "Night raid",
        accountId: "acc-vex",
        unitId: "u1",
        callsign: "Vex",
        role: "Pilot",
        rsvp: "yes",
        checkedInAt: "2026-01-01T11:00:00Z",
        operationalState: "active",
        stateSource: "player",
        stateChangedAt: "",
        resourcesUpdatedAt: "",
        locationUpdatedAt: "",
        currentAssetLabel: "",
        ammoPct: 50,
        fuelPct: -1,
        hullPct: 100,
      },
    ],
    commsGroups: [
      {
        id: "net-1",
        operationId: "Night raid",
        name: "Command",
        channelId: "ch-1",
        memberIds: ["acc-vex"],
        openToAll: false,
      },
    ],
    qualifications: [{ id: "q1", name: "Medic" }],
    memberQualifications: [{ accountId: "acc-vex", qualificationId: "q1" }],
  } as unknown as Partial<OpsSnapshot>;

  it.each([
    ["the manager may unlink it", "me", true],
    ["a member who does not manage it may not", "acc-vex", false],
  ])("%s", (_, selfId, may) => {
    const { write } = render(linked, { selfId });
    const unlink = screen.queryByTestId("tac-roster-unlink");
    expect(!!unlink).toBe(may);
    if (!unlink) return;
    fireEvent.click(unlink);
    expect(write).toHaveBeenCalledWith("ops.operation.update", {
      id: "Night raid",
      tacticalBoardId: "",
    });
  });

  it("shows a member's card on hover and their detail on press", async () => {
    const { write, openChannel } = render(linked, {
      answer: (method) =>
        Promise.resolve(
          method === "ops.profile.get"
            ? { preferredRole: "Medevac", handle: "vex_1", bio: "" }
            : [],
        ),
    });
    const who = screen.getByTestId("tac-roster-member");
    fireEvent.mouseEnter(who);
    const card = within(screen.getByRole("tooltip"));
    card.getByText("No asset selected");
    card.getByText("50% · ? · 100%");
    card.getByText("Command");
    card.getByText("Reported by player · No report · never reported");

    fireEvent.click(who);
    const detail = within(screen.getByTestId("tac-member-detail"));
    expect(write).toHaveBeenCalledWith("ops.profile.get", {
      accountId: "acc-vex",
    });
    await detail.findByText("Medevac");
    detail.getByText("This member's hangar is private.");
    detail.getByText("✓ Medic");
    fireEvent.click(detail.getByText("♪ Command"));
    expect(openChannel).toHaveBeenCalledWith("ch-1");
    fireEvent.click(screen.getByTestId("tac-roster-back"));
    await waitFor(() =>
      expect(screen.queryByTestId("tac-member-detail")).toBeNull(),
    );
  });
});
