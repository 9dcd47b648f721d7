import { act, fireEvent, screen, within } from "@testing-library/react";
import { useEffect, useReducer } from "react";
import { describe, expect, it, vi } from "vitest";
import { PreflightClient } from "../../base/preflight/client";
import { seatCrew } from "../../base/preflight/model";
import type { RequestHooks } from "../../base/server/domain";
import { manualClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { seriousViolations } from "../../test/axe";
import { PreflightTab } from "./PreflightTab";
import type { PreflightContext } from "./shared";

type Obj = Record<string, unknown>;

const finding = (id: string, severity: string, check: string, key: string) => ({
  id,
  check,
  severity,
  label: { key, args: { unit: "Alpha", asset: "Cutlass", station: "gunner" } },
  hint: { key: "", args: {} },
  provenance: "derived",
  refs: [
    { kind: "unit", id: "u1", label: "Alpha" },
    { kind: "operation", id: "op-1", label: "Night Harvest" },
  ],
  observedAt: "",
  overrideRecord: null,
});
const evaluation = {
  operationId: "op-1",
  verdict: "noGo",
  blockers: 1,
  warnings: 1,
  findings: [
    finding("q", "info", "qualifications", "pfl.qual.noRequirements"),
    finding("s", "warning", "stations", "pfl.stations.open"),
    finding("c", "blocker", "commander", "pfl.commander.missing"),
  ],
  checks: { logistics: "skipped" },
  sources: [{ domain: "operations", state: "live" }],
};
const candidate = {
  accountId: "bea",
  callsign: "Viper",
  total: 0.72,
  factors: [
    {
      key: "qualification",
      weight: 3,
      score: 1,
      label: { key: "mat.factor.qual.all", args: {} },
    },
    {
      key: "availability",
      weight: 2,
      score: null,
      label: { key: "mat.factor.avail.unknown", args: {} },
    },
  ],
};

async function mount(answers: Record<string, unknown> = {}) {
  const calls: { method: string; params: Obj }[] = [];
  const clock = manualClock(Date.parse("2026-03-01T18:00:00Z"));
  const listeners = new Set<() => void>();
  const hooks: RequestHooks = {
    request: async (method, params) => {
      calls.push({ method, params: params as Obj });
      return method in answers ? answers[method] : evaluation;
    },
    isOnline: () => true,
    emit: () => listeners.forEach((l) => l()),
    selfId: () => "me",
    current: () => ({ snapshot: null, viewerId: "me", link: "online" }),
    timers: clock,
    now: clock.now,
    random: () => 0.5,
  };
  const preflight = new PreflightClient(hooks);
  const ctx: PreflightContext = {
    op: { id: "op-1", name: "Night Harvest" } as PreflightContext["op"],
    units: [
      { id: "u1", name: "Alpha" },
    ] as unknown as PreflightContext["units"],
    participations: [
      { accountId: "bea", unitId: "u1" },
    ] as unknown as PreflightContext["participations"],
    eventAssets: [
      {
        id: "ea1",
        label: "Cutlass",
        crew: [{ station: "pilot", accountId: "me" }],
      },
    ] as PreflightContext["eventAssets"],
    qualifications: [{ id: "qual-1", name: "Medic" }],
    online: true,
    manage: true,
    nameOf: (id) => id,
    pageBusy: false,
    assign: vi.fn(async () => null),
    seat: vi.fn(async () => null),
  };
  // Redrawn on every change of the client, as the operations page does.
  function Host() {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => {
      listeners.add(redraw);
      return () => void listeners.delete(redraw);
    }, []);
    return <PreflightTab preflight={preflight} ctx={ctx} />;
  }
  const view = renderWithServices(<Host />);
  const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
  await flush();
  // Choosing another operation, as the page's list does.
  const switchTo = (id: string) =>
    act(() => {
      ctx.op = { ...ctx.op, id };
      listeners.forEach((l) => l());
    });
  return { calls, ctx, view, flush, switchTo };
}

describe("the readiness tab", () => {
  it("lists findings by severity; info offers no override and a blank reason records none", async () => {
    const { calls, view, flush } = await mount();
    const rows = screen.getAllByTestId("pfl-finding");
    expect(rows.map((r) => r.dataset.finding)).toEqual(["c", "s", "q"]);
    expect(within(rows[0]!).getByText("Commander · Unit: Alpha")).toBeTruthy();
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
    await flush();
    expect(
      calls.find((c) => c.method === "preflight.override.set")?.params,
    ).toEqual({
      operationId: "op-1",
      findingId: "c",
      reason: "Ana leads tonight",
    });
    expect(await seriousViolations(view.container)).toEqual([]);
  });

  it("a plan that changes nothing says so", async () => {
    const { flush } = await mount();
    fireEvent.click(screen.getByTestId("pfl-whatif-add-drop"));
    fireEvent.click(screen.getByTestId("pfl-whatif-evaluate"));
    await flush();
    expect(screen.getByTestId("pfl-whatif-same").textContent).toBe(
      "The plan does not change the findings.",
    );
  });

  it("a plan and its result, and a crew suggestion, stay with their operation", async () => {
    const { flush, switchTo } = await mount({
      "preflight.match": {
        candidates: [candidate],
        considered: 3,
        requiredQualifications: [],
        policy: { fairnessEnabled: false },
      },
    });
    fireEvent.click(screen.getByTestId("pfl-whatif-add-drop"));
    fireEvent.click(screen.getByTestId("pfl-whatif-evaluate"));
    await flush();
    fireEvent.click(screen.getByTestId("mat-target-station"));
    fireEvent.click(screen.getByTestId("mat-suggest"));
    await flush();
    expect(
      screen.getByTestId("pfl-whatif-plan").querySelectorAll("li"),
    ).toHaveLength(1);
    expect(screen.queryByTestId("pfl-whatif-result")).not.toBeNull();
    expect(screen.queryAllByTestId("mat-candidate")).toHaveLength(1);

    await switchTo("op-2");
    await flush();
    expect(
      screen.queryByTestId("pfl-whatif-plan")?.querySelectorAll("li") ?? [],
    ).toHaveLength(0);
    expect(screen.queryByTestId("pfl-whatif-result")).toBeNull();
    expect(screen.queryAllByTestId("mat-candidate")).toHaveLength(0);
  });

  it("a candidate's unknown factor reads ?; seating confirms, sends feedback and clears the result", async () => {
    const { calls, ctx, flush } = await mount({
      "preflight.match": {
        candidates: [candidate],
        considered: 3,
        requiredQualifications: ["qual-1"],
        policy: { fairnessEnabled: false },
      },
      "preflight.match.feedback": { accepted: 1 },
    });
    fireEvent.click(screen.getByTestId("mat-target-station"));
    fireEvent.click(screen.getByTestId("mat-suggest"));
    await flush();
    expect(
      calls.find((c) => c.method === "preflight.match")?.params,
    ).toMatchObject({
      eventAssetId: "ea1",
      station: "pilot",
    });
    expect(screen.getByTestId("mat-results").textContent).toContain(
      "Showing 1 of 3 members considered · requires Medic · Fairness is off",
    );
    fireEvent.click(screen.getByTestId("mat-why"));
    expect(
      screen.getAllByTestId("mat-factor").map((f) => f.textContent),
    ).toEqual([
      "Qualification ×3: 100% Holds every required qualification",
      "Availability ×2: ? Availability unknown",
    ]);
    fireEvent.click(screen.getByTestId("mat-assign"));
    fireEvent.click(
      within(screen.getByTestId("mat-confirm")).getByText("Confirm"),
    );
    await flush();
    expect(ctx.seat).toHaveBeenCalledWith("ea1", "pilot", "bea");
    expect(
      calls.some(
        (c) => c.method === "preflight.match.feedback" && c.params.accepted,
      ),
    ).toBe(true);
    expect(screen.queryByTestId("mat-results")).toBeNull();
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
