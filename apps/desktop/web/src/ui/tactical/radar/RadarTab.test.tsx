import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FollowStore } from "../../../base/tactical/radar/followStore";
import type { RadarLink } from "../../../base/tactical/radar/link";
import { Signal } from "../../../base/store";
import { HubRegistry } from "../../../base/telemetry/registry";
import { PositionReporter } from "../../../base/telemetry/position";
import { TelemetryHub } from "../../../base/telemetry/hub";
import { renderWithServices } from "../../../test/render";
import { chooseValue, offered } from "../../../test/select";
import { ServicesProvider } from "../../context";
import { RadarTab } from "./RadarTab";

const FRAME = "planetary:stanton.crusader.daymar";
const NOW = 1_000_000;

/** A link over a pretend server: it records the calls and answers like one. */
function fakeLink(
  rosterRefusal?: string,
  more: Record<string, unknown>[] = [],
) {
  const calls: { method: string; params: Record<string, unknown> }[] = [];
  const changes = new Signal();
  const rows: Record<string, unknown>[] = [
    {
      accountId: "acc-bo",
      operationId: "op-1",
      unitId: "unit-1",
      callsign: "Rook",
      state: "live",
      receivedAt: NOW,
      observation: {
        frameId: FRAME,
        x: 1500,
        y: 1500,
        z: 0,
        headingDeg: null,
        source: "manual",
      },
    },
    ...more,
  ];
  const reporter = new PositionReporter();
  const record =
    (method: string) => async (params: Record<string, unknown>) => {
      calls.push({ method, params });
      if (method === "position.share.set")
        return {
          enabled: params.enabled,
          paused: params.paused,
          scope: "operation",
        };
      const o = params.observation as Record<string, unknown>;
      rows.push({
        accountId: "acc-me",
        operationId: "op-1",
        unitId: "",
        callsign: "Lead",
        state: "live",
        receivedAt: NOW,
        observation: { ...o },
      });
      changes.emit();
      return { accepted: true };
    };
  reporter.attach({
    share: record("position.share.set"),
    report: record("position.report"),
  });
  const telemetry = new HubRegistry(reporter);
  const link: RadarLink = {
    subscribe: (l) => {
      const stops = [changes.subscribe(l), reporter.subscribe(l)];
      return () => stops.forEach((s) => s());
    },
    now: () => NOW,
    selfId: () => "acc-me",
    online: () => true,
    operations: () => [
      {
        id: "op-1",
        name: "Night Harvest",
        status: "live",
        tacticalBoardId: "board-1",
        mine: true,
      },
    ],
    units: () => [
      { id: "unit-1", name: "Wolves" },
      { id: "unit-2", name: "Hawks" },
    ],
    nameOf: (id) => id,
    rosterMembers: (_op, unitId) => (unitId === "unit-1" ? ["acc-bo"] : []),
    crew: () => [
      {
        assetId: "asset-1",
        assetLabel: "Carrack",
        station: "turret",
        accountId: "acc-bo",
      },
    ],
    setUnitRoster: async (boardId, id, rosterUnitId) => {
      calls.push({
        method: "commander.tactical.setUnitRoster",
        params: { boardId, id, rosterUnitId },
      });
      if (rosterRefusal) throw new Error(rosterRefusal);
    },
    view: () => ({ rows, offsetMs: 0, status: null, error: null }),
    list: async () => {},
    use: (id) => {
      reporter.bind(id);
      telemetry.hubFor(id, () => new TelemetryHub({ send: async () => {} }));
    },
    reporter,
    addAdapter: (a) => telemetry.addAdapter(a),
    removeAdapter: (id) => telemetry.removeAdapter(id),
    reportManual: (position) => telemetry.current()!.reportManual({ position }),
    openOperations: () => {},
    follow: new FollowStore(),
  };
  return { link, calls };
}

describe("the Radar tab", () => {
  it("names a member without a callsign or a known name by a short id, not the raw account id", async () => {
    const { link } = fakeLink(undefined, [
      {
        accountId: "acc-cydonia",
        operationId: "op-1",
        unitId: "",
        callsign: " ",
        state: "live",
        receivedAt: NOW,
        observation: {
          frameId: FRAME,
          x: 900,
          y: 2000,
          z: 0,
          source: "manual",
        },
      },
    ]);
    renderWithServices(<RadarTab link={link} boardId="board-1" units={[]} />);
    fireEvent.click(screen.getByTestId("radar-share-start"));
    await waitFor(() =>
      expect(screen.getByTestId("radar-status").textContent).toBe("Sharing"),
    );
    chooseValue(screen.getByTestId("radar-frame"), FRAME);
    fireEvent.change(screen.getByLabelText("x m"), {
      target: { value: "1000" },
    });
    fireEvent.change(screen.getByLabelText("y m"), {
      target: { value: "2000" },
    });
    fireEvent.click(screen.getByTestId("radar-manual-report"));
    fireEvent.click(await screen.findByTestId("radar-view-scope"));
    const marker = await screen.findByTestId("radar-contact-acc-cydonia");
    expect(marker.getAttribute("aria-label")).toMatch(/^acc-cy, person/);
  });

  it("shares only after consent, reports by hand, and follows a member onto the board", async () => {
    const { link, calls } = fakeLink();
    renderWithServices(
      <RadarTab
        link={link}
        boardId="board-1"
        units={[
          {
            id: "u-alpha",
            callsign: "Alpha",
            x: 300,
            y: 400,
            role: "",
            status: "",
            revision: 1,
          },
        ]}
      />,
    );
    expect(screen.getByTestId("radar-consent").textContent).toContain(
      "Nothing is read from the game.",
    );
    expect(screen.getByTestId("radar-status").textContent).toBe("Not sharing");
    // Nobody is placed until the viewer has a position of their own.
    expect(screen.getByTestId("radar-frame-note").textContent).toContain(
      "no shared position",
    );
    expect(calls).toEqual([]);

    fireEvent.click(screen.getByTestId("radar-share-start"));
    await waitFor(() =>
      expect(screen.getByTestId("radar-status").textContent).toBe("Sharing"),
    );
    expect(calls[0]).toMatchObject({
      method: "position.share.set",
      params: { operationId: "op-1", enabled: true },
    });

    chooseValue(screen.getByTestId("radar-frame"), FRAME);
    fireEvent.change(screen.getByLabelText("x m"), {
      target: { value: "1000" },
    });
    fireEvent.change(screen.getByLabelText("y m"), {
      target: { value: "2000" },
    });
    fireEvent.click(screen.getByTestId("radar-manual-report"));
    await waitFor(() =>
      expect(calls.some((c) => c.method === "position.report")).toBe(true),
    );
    const report = calls.find((c) => c.method === "position.report")!;
    expect(report.params.observation).toMatchObject({
      frameId: FRAME,
      x: 1000,
      y: 2000,
      z: 0,
      source: "manual",
    });
    // 500 m east and 500 m south of the viewer.
    await waitFor(() =>
      expect(screen.getByTestId("radar-distance-acc-bo").textContent).toMatch(
        /^707 m 135°/,
      ),
    );

    // On the scope the member's crew station is an assignment, not a ship.
    fireEvent.click(screen.getByTestId("radar-view-scope"));
    const marker = screen.getByTestId("radar-contact-acc-bo");
    expect(marker.getAttribute("aria-label")).toBe(
      "Rook, person, Assigned: turret on Carrack, 707 m, level",
    );
    expect(marker.textContent).toContain("assigned · turret");
    fireEvent.click(marker);
    expect(screen.getByText(/^Rook · 707 m · level · Assigned/)).toBeTruthy();

    // Calibrated on the viewer at Alpha, 100 m a unit: the member is 5 units
    // east and 5 south of Alpha.
    chooseValue(screen.getByTestId("follow-origin"), "acc-me");
    chooseValue(screen.getByTestId("follow-anchor"), "u-alpha");
    fireEvent.click(screen.getByTestId("follow-cal-apply"));
    expect(screen.getByTestId("follow-calibration").textContent).toContain(
      "local calibration · 100 m/u · north-up",
    );
    chooseValue(screen.getByTestId("follow-squad"), "u-alpha");
    chooseValue(screen.getByTestId("follow-member"), "acc-bo");
    fireEvent.click(screen.getByTestId("follow-start"));
    const r = link.follow.list()[0]!;
    expect(r).toMatchObject({
      unitId: "u-alpha",
      accountId: "acc-bo",
      memberCallsign: "Rook",
    });
    expect(screen.getByTestId("follow-bound-u-alpha").textContent).toContain(
      "MAN · now",
    );
    // Nothing of the calibration went to the server.
    expect(JSON.stringify(calls)).not.toMatch(/metresPerUnit|anchor|origin/i);
    act(() => link.reporter.clear());
  });

  it("links the chosen squad to a roster unit and offers only that unit's members", async () => {
    const { link, calls } = fakeLink(
      "rosterUnitId: unit-1 is not a unit of this board's operation",
    );
    const alpha = (rosterUnitId: string) => [
      {
        id: "u-alpha",
        callsign: "Alpha",
        x: 0,
        y: 0,
        role: "",
        status: "",
        rosterUnitId,
        revision: 1,
      },
    ];
    const view = renderWithServices(
      <RadarTab link={link} boardId="board-1" units={alpha("unit-2")} />,
    );
    chooseValue(screen.getByTestId("follow-squad"), "u-alpha");
    const roster = screen.getByTestId("follow-roster");
    expect(roster.textContent).toContain("Linked to Hawks");
    // Hawks has nobody sharing, so nobody may represent Alpha.
    expect(roster.textContent).toContain("Nobody in that unit shares");
    expect(offered(screen.getByTestId("follow-member"))).toEqual([""]);

    chooseValue(screen.getByTestId("follow-roster-unit"), "unit-1");
    expect(calls.at(-1)).toEqual({
      method: "commander.tactical.setUnitRoster",
      params: { boardId: "board-1", id: "u-alpha", rosterUnitId: "unit-1" },
    });
    expect((await screen.findByRole("alert")).textContent).toBe(
      "rosterUnitId: unit-1 is not a unit of this board's operation",
    );

    // Once the board says Alpha stands for Wolves, its member is offered.
    view.rerender(
      <ServicesProvider value={view.services}>
        <RadarTab link={link} boardId="board-1" units={alpha("unit-1")} />
      </ServicesProvider>,
    );
    expect(offered(screen.getByTestId("follow-member"))).toEqual([
      "",
      "acc-bo",
    ]);
    expect(screen.getByTestId("follow-roster").textContent).not.toContain(
      "Nobody in that unit shares",
    );

    // Unlinking sends an empty roster unit.
    chooseValue(screen.getByTestId("follow-roster-unit"), "");
    expect(calls.at(-1)?.params).toEqual({
      boardId: "board-1",
      id: "u-alpha",
      rosterUnitId: "",
    });
  });
});
