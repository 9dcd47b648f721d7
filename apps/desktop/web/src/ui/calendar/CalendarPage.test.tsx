import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { seriousViolations } from "../../test/axe";
import { orgServer } from "../../test/orgServer";
import { CalendarPage } from "./CalendarPage";

const org = orgServer();

const NOW = Date.parse("2026-03-10T12:00:00Z");
const schedule = {
  seq: 4,
  series: [
    {
      id: "s1",
      name: "Late patrol",
      kind: "patrol",
      tz: "America/New_York",
      durationMinutes: 60,
      status: "active",
      capacity: 0,
      horizonDays: 7,
      revision: 1,
    },
  ],
  // 22:30 on Wednesday in New York is already Thursday in Berlin.
  occurrences: [
    {
      id: "o1",
      seriesId: "s1",
      operationId: "",
      scheduledAt: "2026-03-12T02:30:00Z",
      endsAt: "2026-03-12T03:30:00Z",
      status: "planned",
      revision: 1,
    },
  ],
  blackouts: [
    {
      id: "b1",
      name: "Patch",
      startsAt: "2026-03-11T20:00:00Z",
      endsAt: "2026-03-12T05:00:00Z",
      reason: "",
      revision: 1,
    },
  ],
};

async function page(
  zone: string,
  username = "ada",
  seeded: Record<string, unknown> = schedule,
) {
  org.server().seed({ loads: { "schedule.snapshot": seeded } });
  const me = await org.member(username, ["manageOperations"]);
  const { ops, schedule: sched } = me.connection;
  await Promise.all([ops.load(), sched.load()]);
  const view = renderWithServices(
    <CalendarPage
      ops={ops}
      schedule={sched}
      subscribe={(l) => me.connection.subscribe(l)}
      online
      roles={{
        selfId: username,
        hasCapability: (c) => me.connection.hasCapability(c),
      }}
      nameOf={(id) => id}
      openRoster={() => {}}
      now={NOW}
      zone={zone}
    />,
  );
  return { me, view };
}

const daysOf = (title: string) =>
  screen
    .getAllByTestId("cal-day")
    .filter((d) => within(d).queryAllByText(title).length > 0)
    .map((d) => d.getAttribute("data-day"));

describe("CalendarPage", () => {
  it("places entries in the viewer's zone and shows the source zone", async () => {
    const { view } = await page("America/New_York");
    expect(screen.getAllByTestId("cal-day")).toHaveLength(42);
    expect(daysOf("Late patrol")).toEqual(["2026-03-11"]);
    expect(screen.getByTestId("cal-sources").textContent).toContain("update 4");
    expect(await seriousViolations(view.container)).toEqual([]);
    view.unmount();

    await page("Europe/Berlin", "bea");
    expect(daysOf("Late patrol")).toEqual(["2026-03-12"]);
    const entry = screen
      .getAllByTestId("cal-entry")
      .find((e) => e.dataset.kind === "planned")!;
    expect(entry.title).toBe("Late patrol · 03:30 (22:30 EDT)");
    fireEvent.click(screen.getByTestId("cal-view-week"));
    expect(screen.getAllByTestId("cal-day").map((d) => d.dataset.day)).toEqual([
      "2026-03-09",
      "2026-03-10",
      "2026-03-11",
      "2026-03-12",
      "2026-03-13",
      "2026-03-14",
      "2026-03-15",
    ]);
    fireEvent.click(
      screen
        .getAllByTestId("cal-entry")
        .find((e) => e.dataset.kind === "planned")!,
    );
    expect(
      within(screen.getByTestId("cal-occurrence")).getByTestId("cal-conflict")
        .textContent,
    ).toContain("Patch");
  });

  it("a new series sends its fields with the reminders cleaned", async () => {
    const { me } = await page("UTC");
    fireEvent.click(screen.getByTestId("cal-new-series"));
    fireEvent.change(screen.getByTestId("cal-series-name"), {
      target: { value: " Drill " },
    });
    fireEvent.change(screen.getByTestId("cal-series-start-date"), {
      target: { value: "2026-03-16" },
    });
    fireEvent.change(screen.getByTestId("cal-series-start-time"), {
      target: { value: "19:00" },
    });
    fireEvent.click(screen.getByTestId("cal-series-day-1"));
    fireEvent.change(screen.getByTestId("cal-series-reminders"), {
      target: { value: "60, word, -5, 1440" },
    });
    await act(async () => {
      fireEvent.click(screen.getByTestId("cal-series-save"));
    });
    await waitFor(() => expect(screen.queryByTestId("cal-series")).toBeNull());
    expect(me.requests("schedule.series.create")).toMatchObject([
      {
        params: {
          name: "Drill",
          tz: "UTC",
          startLocal: "2026-03-16T19:00",
          freq: "weekly",
          byWeekday: [1],
          durationMinutes: 120,
          reminderMinutes: [60, 1440],
        },
      },
    ]);
  });
});

describe("a month with a thousand entries", () => {
  it("stays bounded: three entries a day in the grid, the first 60 in the agenda", async () => {
    // Two an hour from the 11th: about 48 entries a day.
    const at = (i: number) =>
      new Date(Date.parse("2026-03-11T00:00:00Z") + i * 1_800_000);
    await page("UTC", "ada", {
      ...schedule,
      blackouts: [],
      occurrences: Array.from({ length: 1000 }, (_, i) => ({
        ...schedule.occurrences[0]!,
        id: `o${i}`,
        scheduledAt: at(i).toISOString(),
        endsAt: at(i + 1).toISOString(),
      })),
    });
    const day = screen
      .getAllByTestId("cal-day")
      .find((d) => d.dataset.day === "2026-03-12")!;
    expect(within(day).getAllByTestId("cal-entry")).toHaveLength(3);
    expect(day.textContent).toContain("+45");
    expect(screen.getAllByTestId("cal-entry").length).toBeLessThanOrEqual(
      42 * 3,
    );

    fireEvent.click(screen.getByRole("button", { name: "Agenda" }));
    expect(
      within(screen.getByTestId("cal-agenda")).getAllByTestId("cal-entry"),
    ).toHaveLength(60);
  });
});
