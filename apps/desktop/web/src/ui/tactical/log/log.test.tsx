import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import {
  type TacticalEvent,
  normalizeSnapshot,
} from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import { renderWithServices } from "../../../test/render";
import { chooseValue } from "../../../test/select";
import { ActivityPanel } from "./ActivityPanel";
import { MissionLogPanel } from "./MissionLogPanel";

const snapshot = normalizeSnapshot({
  boardId: "b1",
  board: { id: "b1", name: "Op: Night/Raid" },
  units: [{ id: "unit-1", callsign: "Alpha", x: 0, y: 0, revision: 1 }],
})!;
const at = "2026-03-01T20:00:00Z";
const ev = (seq: number, op: TacticalEvent["op"]): TacticalEvent => ({
  boardId: "b1",
  seq,
  at,
  op,
});
/** A store answering with `events` as they are when asked; `move` advances the live copy. */
function liveStore(events: TacticalEvent[]) {
  const listeners = new Set<() => void>();
  let seq = events.length;
  const tactical = {
    fetchTacticalAuditLogFull: vi.fn(async () => [...events]),
    tacticalBoard: () => ({ seq }),
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  } as unknown as TacticalStore;
  const move = (event: TacticalEvent) => {
    events.push(event);
    seq = event.seq;
    listeners.forEach((l) => l());
  };
  return { tactical, move };
}
const store = (events: TacticalEvent[]) => liveStore(events).tactical;
const textOf = (blob: Blob) =>
  new Promise<string>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.readAsText(blob);
  });
const nameOf = (id: string) => ({ u1: "Rook" })[id] ?? id;

describe("the Log tab", () => {
  const events = [
    ev(1, {
      type: "upsertObjective",
      objective: { id: "obj-1", label: "Bridge", status: "pending" },
      actorId: "u1",
    }),
    ev(2, { type: "setPhase", toPhase: "enRoute", actorId: "u1" }),
    ev(3, { type: "briefingLockSet", locked: true, actorId: "u1" }),
  ];

  const renderPanel = (offerDownload: () => Promise<{ state: "saved" }>) =>
    renderWithServices(
      <MissionLogPanel
        tactical={store(events)}
        snapshot={snapshot}
        nameOf={nameOf}
        offerDownload={offerDownload}
      />,
    );

  it("exports the report under its safe name and filters the view, not the outcome", async () => {
    const offerDownload = vi.fn(async () => ({ state: "saved" as const }));
    renderPanel(offerDownload);
    await screen.findByText("Objective created: Bridge");
    fireEvent.click(screen.getByRole("button", { name: "Export .json" }));
    await waitFor(() => expect(offerDownload).toHaveBeenCalled());
    const [file, blob] = offerDownload.mock.calls[0] as unknown as [
      string,
      Blob,
    ];
    expect(file).toMatch(
      /^AAR-Op- Night-Raid-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.json$/,
    );
    expect(blob.type).toBe("application/json");
    expect(JSON.parse(await textOf(blob)).meta).toMatchObject({
      boardName: "Op: Night/Raid",
      finalPhase: "enRoute",
    });
    await screen.findByText(`Saved ${file}`);

    chooseValue(screen.getByRole("combobox", { name: "Kind" }), "countdown");
    screen.getByText("No entries match the current filters.");
    screen.getByText("Briefing lock");
    expect(screen.queryByText("Objective created: Bridge")).toBeNull();
  });

  it("writes the Markdown report in the reader's language and date format", async () => {
    const offerDownload = vi.fn(async () => ({ state: "saved" as const }));
    const view = renderPanel(offerDownload);
    act(() => view.services.translator.setLocale("de"));
    await screen.findByText("Ziel angelegt: Bridge");
    fireEvent.click(screen.getByRole("button", { name: ".md exportieren" }));
    await waitFor(() => expect(offerDownload).toHaveBeenCalled());
    const [, blob] = offerDownload.mock.calls[0] as unknown as [string, Blob];
    const md = await textOf(blob);
    expect(md).toMatch(/^# Einsatznachbericht – Op: Night\/Raid\n/);
    expect(md).toContain("Ziel angelegt: **Bridge**");
    expect(md).toContain("01.03.2026");
    expect(md).not.toContain("Objective");
  });

  it.each([
    // The user named the file anew in the save dialog.
    [{ state: "saved" as const, name: "raid.md" }, "Saved raid.md"],
    [{ state: "cancelled" as const }, "Export cancelled — nothing was saved."],
    [
      { state: "failed" as const, reason: "disk full" },
      /^Could not save AAR-.*\.md: disk full$/,
    ],
  ])("says what became of an export", async (outcome, says) => {
    renderWithServices(
      <MissionLogPanel
        tactical={store(events)}
        snapshot={snapshot}
        nameOf={nameOf}
        offerDownload={async () => outcome}
      />,
    );
    await screen.findByText("Objective created: Bridge");
    fireEvent.click(screen.getByRole("button", { name: "Export .md" }));
    expect((await screen.findByRole("status")).textContent).toMatch(says);
  });

  it("says when there is nothing yet and offers no export", async () => {
    renderWithServices(
      <MissionLogPanel
        tactical={store([])}
        snapshot={snapshot}
        nameOf={nameOf}
      />,
    );
    await screen.findByText("No mission events yet.");
    expect(
      (screen.getByRole("button", { name: "Export .md" }) as HTMLButtonElement)
        .disabled,
    ).toBe(true);
  });
});

describe("the Activity tab", () => {
  it("shows the newest 200 of more, newest first, with board names", async () => {
    const many = Array.from({ length: 205 }, (_, i) =>
      ev(i + 1, {
        type: "moveNode",
        id: "unit-1",
        x: i + 0.4,
        y: 2,
        actorId: "u1",
      }),
    );
    renderWithServices(
      <ActivityPanel
        tactical={store(many)}
        snapshot={snapshot}
        nameOf={nameOf}
      />,
    );
    await screen.findByText("Showing latest 200 of 205 events");
    const items = screen.getAllByRole("listitem");
    expect(items).toHaveLength(200);
    expect(items[0].textContent).toContain(
      "Alpha moved to (204, 2) #205 · Rook",
    );
  });

  it("names an actor only on the kinds of change it describes", async () => {
    renderWithServices(
      <ActivityPanel
        tactical={store([
          ev(1, {
            type: "upsertGraphic",
            graphic: { id: "g-1" },
            actorId: "u1",
          }),
          ev(2, {
            type: "setPhase",
            fromPhase: "planning",
            toPhase: "enRoute",
          }),
          ev(3, { type: "briefingLockSet", locked: true, actorId: "u1" }),
        ])}
        snapshot={snapshot}
        nameOf={nameOf}
      />,
    );
    await screen.findByText("Activity · 3 events");
    const lines = screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(lines[0]).toMatch(/#3 · Rook · /);
    expect(lines[1]).toMatch(/#2 · system · /);
    expect(lines[2]).toMatch(/Unknown event.*#1 · (?!Rook)/);
    expect(lines[2]).not.toContain("Rook");
  });
});

describe("replay from the Activity tab", () => {
  it("picks an event and hands over the board of that moment", async () => {
    const live = normalizeSnapshot({
      boardId: "b1",
      seq: 2,
      board: { id: "b1", name: "Op", phase: "formingUp" },
    })!;
    const history = [
      ev(1, { type: "setPhase", toPhase: "briefing", actorId: "u1" }),
      ev(2, { type: "setPhase", toPhase: "formingUp", actorId: "u1" }),
    ];
    const onReplay = vi.fn();
    renderWithServices(
      <ActivityPanel
        tactical={store(history)}
        snapshot={live}
        nameOf={nameOf}
        onReplay={onReplay}
      />,
    );
    fireEvent.change(
      await screen.findByRole("slider", { name: "Replay to event" }),
      {
        target: { value: "1" },
      },
    );
    expect(onReplay).toHaveBeenLastCalledWith(
      expect.objectContaining({
        seq: 1,
        snapshot: expect.objectContaining({
          board: expect.objectContaining({ phase: "briefing" }),
        }),
      }),
    );
  });

  it("is not offered when the history does not start at the first event", async () => {
    const live = normalizeSnapshot({
      boardId: "b1",
      seq: 2,
      board: { id: "b1" },
    })!;
    renderWithServices(
      <ActivityPanel
        tactical={store([ev(2, { type: "setPhase", toPhase: "briefing" })])}
        snapshot={live}
        nameOf={nameOf}
        onReplay={vi.fn()}
      />,
    );
    await screen.findByText(/Activity · 1 events/);
    expect(screen.queryByRole("slider")).toBeNull();
    expect(screen.getByTestId("tac-no-replay").textContent).toBe(
      "Replay is not offered: the server no longer keeps this board's first events.",
    );
  });

  it("follows the board's changes while open, offering the replay only while the history adds up", async () => {
    const live = normalizeSnapshot({
      boardId: "b1",
      seq: 1,
      board: { id: "b1" },
      objectives: [{ id: "obj-1", label: "Bridge", revision: 1 }],
    })!;
    const objective = (id: string) => ({
      type: "upsertObjective",
      objective: { id, label: "Bridge", revision: 1 },
    });
    const { tactical, move } = liveStore([]);
    renderWithServices(
      <ActivityPanel
        tactical={tactical}
        snapshot={live}
        nameOf={nameOf}
        onReplay={vi.fn()}
      />,
    );
    await screen.findByText(/No recorded history yet/);
    act(() => move(ev(1, objective("obj-1"))));
    await screen.findByText(/Activity · 1 events/);
    expect(
      screen.getByRole("slider", { name: "Replay to event" }),
    ).toBeTruthy();
    // A history that does not arrive at the board shown says so.
    act(() => move(ev(2, objective("obj-2"))));
    await screen.findByText(/Activity · 2 events/);
    expect(screen.queryByRole("slider")).toBeNull();
    expect(screen.getByTestId("tac-no-replay").textContent).toMatch(
      /do not add up to the board as it is now/,
    );
    expect(tactical.fetchTacticalAuditLogFull).toHaveBeenCalledTimes(3);
  });
});
