import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { useEffect, useReducer } from "react";
import { describe, expect, it, vi } from "vitest";
import { seatCrew } from "../../base/preflight/model";
import { renderWithServices } from "../../test/render";
import { seriousViolations } from "../../test/axe";
import { orgServer } from "../../test/orgServer";
import { PreflightTab } from "./PreflightTab";
import type { PreflightContext } from "./shared";

const org = orgServer();

const T = "2026-03-01T18:00:00Z";
// Op-1 lacks a commander and has a gunner's seat open, and no qualification
// is required: a blocker, a warning and an info. Everything else it needs is
// there, and nothing asks for logistics, so that check cannot run.
const snapshot = {
  operations: [
    { id: "op-1", name: "Night Harvest", commanderId: "", scheduledAt: T },
    { id: "op-2", name: "Dawn Patrol", commanderId: "", scheduledAt: T },
  ],
  units: [
    { id: "u1", operationId: "op-1", name: "Alpha", leaderId: "bea" },
    { id: "u2", operationId: "op-2", name: "Bravo", leaderId: "bea" },
  ],
  participations: [
    // Cy is the one the plan's drop-out offers first.
    { operationId: "op-1", accountId: "cy", unitId: "u1", callsign: "Cyan" },
    { operationId: "op-1", accountId: "bea", unitId: "u1", callsign: "Viper" },
    { operationId: "op-2", accountId: "bea", unitId: "u2", callsign: "Viper" },
  ],
  eventAssets: [
    {
      id: "ea1",
      operationId: "op-1",
      label: "Cutlass",
      crew: [
        { station: "pilot", accountId: "me" },
        { station: "gunner", accountId: "" },
      ],
    },
  ],
  roomTemplates: [{ id: "room-1", operationId: "op-1", name: "Chat" }],
  qualifications: [{ id: "qual-1", name: "Medic" }],
  memberQualifications: [{ accountId: "bea", qualificationId: "qual-1" }],
};

async function mount() {
  const s = org.server();
  s.seed({ ops: snapshot, voice: { url: "wss://voice.invalid", token: "t" } });
  for (const username of ["bea", "cy"])
    s.addAccount({ id: username, username, password: "password1" });
  const me = await org.member("me");
  const { ops, preflight } = me.connection;
  await ops.load();
  const ctx: PreflightContext = {
    op: { id: "op-1", name: "Night Harvest" } as PreflightContext["op"],
    units: [
      { id: "u1", name: "Alpha" },
    ] as unknown as PreflightContext["units"],
    participations: ops.participationsOf("op-1"),
    eventAssets: ops.eventAssetsOf("op-1"),
    qualifications: [{ id: "qual-1", name: "Medic" }],
    online: true,
    manage: true,
    nameOf: (id) => id,
    pageBusy: false,
    assign: vi.fn(async () => null),
    seat: vi.fn(async () => null),
  };
  const listeners = new Set<() => void>();
  // Redrawn on every change of the client, as the operations page does.
  function Host() {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => {
      listeners.add(redraw);
      const stop = me.connection.subscribe(redraw);
      return () => {
        listeners.delete(redraw);
        stop();
      };
    }, []);
    return <PreflightTab preflight={preflight} ctx={ctx} />;
  }
  const view = renderWithServices(<Host />);
  await waitFor(() =>
    expect(screen.getAllByTestId("pfl-finding").length).toBeGreaterThan(0),
  );
  // Choosing another operation, as the page's list does.
  const switchTo = (id: string) =>
    act(() => {
      ctx.op = { ...ctx.op, id };
      listeners.forEach((l) => l());
    });
  return { me, ctx, view, switchTo };
}

describe("the readiness tab", () => {
  it("lists findings by severity; info offers no override and a blank reason records none", async () => {
    const { me, view } = await mount();
    const rows = screen.getAllByTestId("pfl-finding");
    expect(rows.map((r) => r.dataset.finding)).toEqual([
      "commander:missing",
      "stations:open:ea1:gunner",
      "qual:none",
    ]);
    expect(within(rows[1]!).getByText(/^Crew stations · /)).toBeTruthy();
    expect(within(rows[2]!).queryByTestId("pfl-override")).toBeNull();
    expect(screen.getByTestId("pfl-summary").dataset.preflightVerdict).toBe(
      "noGo",
    );
    expect(
      screen.getByText(
        "Could not check: Logistics — missing inputs, not a pass.",
      ),
    ).toBeTruthy();

    fireEvent.click(within(rows[0]!).getByTestId("pfl-override"));
    const confirm = () =>
      within(rows[0]!).getByTestId("pfl-override-confirm") as HTMLButtonElement;
    fireEvent.change(within(rows[0]!).getByTestId("pfl-override-reason"), {
      target: { value: "   " },
    });
    expect(confirm().disabled).toBe(true);
    fireEvent.change(within(rows[0]!).getByTestId("pfl-override-reason"), {
      target: { value: " Ana leads tonight " },
    });
    fireEvent.click(confirm());
    await waitFor(() =>
      expect(me.requests("preflight.override.set")).toHaveLength(1),
    );
    expect(me.requests("preflight.override.set")[0]!.params).toEqual({
      operationId: "op-1",
      findingId: "commander:missing",
      reason: "Ana leads tonight",
    });
    expect(await seriousViolations(view.container)).toEqual([]);
  });

  it("a plan that changes nothing says so", async () => {
    await mount();
    // Cy drops out; Bea still fills the unit.
    fireEvent.click(screen.getByTestId("pfl-whatif-add-drop"));
    fireEvent.click(screen.getByTestId("pfl-whatif-evaluate"));
    await waitFor(() =>
      expect(screen.getByTestId("pfl-whatif-same").textContent).toBe(
        "The plan does not change the findings.",
      ),
    );
  });

  it("a plan and its result, and a crew suggestion, stay with their operation", async () => {
    const { switchTo } = await mount();
    fireEvent.click(screen.getByTestId("pfl-whatif-add-drop"));
    fireEvent.click(screen.getByTestId("pfl-whatif-evaluate"));
    await waitFor(() =>
      expect(screen.queryByTestId("pfl-whatif-result")).not.toBeNull(),
    );
    fireEvent.click(screen.getByTestId("mat-target-station"));
    fireEvent.click(screen.getByTestId("mat-suggest"));
    await waitFor(() =>
      expect(screen.queryAllByTestId("mat-candidate").length).toBeGreaterThan(
        0,
      ),
    );
    expect(
      screen.getByTestId("pfl-whatif-plan").querySelectorAll("li"),
    ).toHaveLength(1);

    await switchTo("op-2");
    await waitFor(() =>
      expect(screen.getByTestId("pfl-summary").textContent).not.toBe(""),
    );
    expect(
      screen.queryByTestId("pfl-whatif-plan")?.querySelectorAll("li") ?? [],
    ).toHaveLength(0);
    expect(screen.queryByTestId("pfl-whatif-result")).toBeNull();
    expect(screen.queryAllByTestId("mat-candidate")).toHaveLength(0);
  });

  it("a candidate's unknown factor reads ?; seating confirms, sends feedback and clears the result", async () => {
    const { me, ctx } = await mount();
    const request = (method: string, params: unknown) =>
      me.connection.core.request(method, params);
    await request("preflight.requirement.set", {
      operationId: "op-1",
      scope: "station",
      station: "pilot",
      qualificationId: "qual-1",
    });
    await request("preflight.policy.set", { fairnessEnabled: false });
    fireEvent.click(screen.getByTestId("mat-target-station"));
    fireEvent.click(screen.getByTestId("mat-suggest"));
    await waitFor(() =>
      expect(screen.queryAllByTestId("mat-candidate").length).toBeGreaterThan(
        0,
      ),
    );
    expect(me.requests("preflight.match")[0]!.params).toMatchObject({
      eventAssetId: "ea1",
      station: "pilot",
    });
    expect(screen.getByTestId("mat-results").textContent).toContain(
      "of 3 members considered · requires Medic · Fairness is off",
    );
    // Bea alone holds the qualification, so she leads.
    fireEvent.click(screen.getAllByTestId("mat-why")[0]!);
    expect(
      screen
        .getAllByTestId("mat-factor")
        .map((f) => f.textContent)
        .filter((f) => /^(Qualification|Availability)/.test(f ?? "")),
    ).toEqual([
      "Qualification ×3: 100% Holds every required qualification",
      "Availability ×2: ? Availability unknown",
    ]);
    fireEvent.click(screen.getAllByTestId("mat-assign")[0]!);
    fireEvent.click(
      within(screen.getByTestId("mat-confirm")).getByText("Confirm"),
    );
    await waitFor(() => expect(screen.queryByTestId("mat-results")).toBeNull());
    expect(ctx.seat).toHaveBeenCalledWith("ea1", "pilot", "bea");
    await waitFor(() =>
      expect(
        me
          .requests("preflight.match.feedback")
          .some((c) => c.params.accepted === true),
      ).toBe(true),
    );
  });

  it("seating at a station not in the crew appends it with the member", () => {
    expect(
      seatCrew([{ station: "pilot", accountId: "me" }], "turret", "bea"),
    ).toEqual([
      { station: "pilot", accountId: "me" },
      { station: "turret", accountId: "bea" },
    ]);
  });
});
