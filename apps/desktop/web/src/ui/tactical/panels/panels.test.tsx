import { cleanup, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Clock } from "../../../base/env";
import {
  type TacticalSnapshot,
  defaultCountdown,
  normalizeSnapshot,
} from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import { renderWithServices } from "../../../test/render";
import { BriefButton, MissionBar } from "./MissionBar";
import { ObjectivesTab } from "./ObjectivesTab";
import type { PanelProps } from "./shared";

const NOW = Date.parse("2026-01-01T12:00:00Z");
const clock: Clock = {
  now: () => NOW,
  setTimeout: () => 0 as never,
  clearTimeout: () => {},
  setInterval: () => 0 as never,
  clearInterval: () => {},
};

function board(
  extra: Record<string, unknown> = {},
  lists: Record<string, unknown> = {},
) {
  return normalizeSnapshot({
    boardId: "b1",
    seq: 1,
    board: { id: "b1", name: "Op", revision: 1, ...extra },
    ...lists,
  }) as TacticalSnapshot;
}

function render(
  Component: (p: PanelProps) => React.ReactNode,
  snapshot: TacticalSnapshot,
  { may = true, selfId = "acc-me" } = {},
) {
  const send = vi.fn(() => Promise.resolve(null));
  renderWithServices(
    <Component
      tactical={{ send } as unknown as TacticalStore}
      snapshot={snapshot}
      allowed={() => may}
      nameOf={(id) => id}
      clock={clock}
      selfId={selfId}
    />,
  );
  return send;
}

const timer = (id: string, status: string) => ({
  ...defaultCountdown(),
  id,
  label: id,
  status,
  revision: 1,
});

describe("the mission row", () => {
  it("stops at debrief, and tells a member without the right why the phase is fixed", () => {
    render(MissionBar, board({ phase: "debrief" }), { may: false });
    const advance = screen.getByTestId("tac-phase-advance");
    expect(advance.textContent).toBe("Final phase");
    expect((advance as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByTestId("tac-phase").getAttribute("title")).toBe(
      "Current mission phase (requires tactical.phase.set to change)",
    );
  });

  it("lights Brief only while the board has a briefing, which it then opens to read", () => {
    render(BriefButton, board({ briefing: "" }));
    const empty = screen.getByTestId("tac-briefing-open");
    expect(empty.classList.contains("is-on")).toBe(false);
    cleanup();
    render(BriefButton, board({ briefing: "Hold the ridge" }));
    const brief = screen.getByTestId("tac-briefing-open");
    expect(brief.classList.contains("is-on")).toBe(true);
    fireEvent.click(brief);
    screen.getByText("Hold the ridge");
  });

  it("starts a one-minute countdown from an emptied minutes field", () => {
    const send = render(MissionBar, board());
    fireEvent.change(screen.getByLabelText("Countdown minutes"), {
      target: { value: "" },
    });
    fireEvent.click(screen.getByTestId("tac-countdown-start"));
    expect(send).toHaveBeenCalledWith("startCountdown", {
      boardId: "b1",
      durationMs: 60000,
    });
  });

  it("refuses a sixth timer, and a cleared finished one frees its slot", () => {
    const send = render(
      MissionBar,
      board(
        {},
        {
          countdowns: ["cd-1", "cd-2", "cd-3", "cd-4"]
            .map((id) => timer(id, "cancelled"))
            .concat(timer("cd-5", "completed")),
        },
      ),
    );
    fireEvent.click(screen.getByTestId("tac-timers"));
    const add = screen.getByTestId("tac-timer-add") as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    expect(add.title).toBe(
      "Timer limit reached (5 per board) — clear a finished timer to free a slot",
    );
    screen.getByText(
      "5 of 5 retained timers — clear a finished one to add another.",
    );
    expect(screen.getAllByTestId("tac-timer")).toHaveLength(3);
    fireEvent.click(screen.getByTitle("Clear cd-1 (frees a slot)"));
    expect(send).toHaveBeenCalledWith("clearCountdown", {
      boardId: "b1",
      id: "cd-1",
    });
  });

  it('lists running timers first and folds all but three behind "+n more"', () => {
    const at = (ms: number) => new Date(NOW + ms).toISOString();
    render(
      MissionBar,
      board(
        {},
        {
          countdowns: [
            timer("cd-1", "completed"),
            { ...timer("cd-2", "running"), endsAt: at(90_000) },
            { ...timer("cd-3", "paused"), pausedRemainingMs: 30_000 },
            { ...timer("cd-4", "running"), endsAt: at(45_000) },
            timer("cd-5", "cancelled"),
          ],
        },
      ),
      { may: false },
    );
    fireEvent.click(screen.getByTestId("tac-timers"));
    const shown = () =>
      screen.getAllByTestId("tac-timer").map((r) => r.textContent);
    expect(shown()).toEqual(["cd-4 0:45", "cd-2 1:30", "cd-3 PAUSED"]);
    fireEvent.click(screen.getByText("+2 more ▾"));
    expect(shown()).toEqual([
      "cd-4 0:45",
      "cd-2 1:30",
      "cd-3 PAUSED",
      "cd-1 DONE",
      "cd-5 ENDED",
    ]);
    fireEvent.click(screen.getByText("show fewer ▴"));
    expect(shown()).toHaveLength(3);
  });

  it.each([
    ["a roster member answers", "acc-me", true],
    ["someone outside the roster has nothing to answer", "acc-other", false],
  ])("%s", (_, selfId, answers) => {
    const snapshot = board({
      readyCheck: {
        id: "rc-1",
        status: "running",
        roster: [{ userId: "acc-me" }, { userId: "acc-two" }],
      },
    });
    const send = render(MissionBar, snapshot, { may: false, selfId });
    expect(screen.getByTestId("tac-ready-tally").textContent).toBe(
      "0/2 responded",
    );
    const ready = screen.queryByTestId("tac-ready-ready");
    expect(!!ready).toBe(answers);
    if (!ready) return;
    fireEvent.click(ready);
    expect(send).toHaveBeenCalledWith("respondReadyCheck", {
      boardId: "b1",
      checkId: "rc-1",
      response: "ready",
    });
  });
});

describe("the Objectives tab", () => {
  it("keeps its form off with the capability's title when it is not held", () => {
    render(ObjectivesTab, board(), { may: false });
    const add = screen.getByTestId("tac-objective-add") as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    expect(add.title).toBe("Requires tactical.objective.create");
    screen.getByText("No objectives yet.");
  });
});
