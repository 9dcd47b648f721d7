import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { AnalyticsClient } from "../../base/server/clients";
import { renderWithServices } from "../../test/render";
import { fakeHooks } from "../../test/orgHooks";
import { AnalyticsPage } from "./AnalyticsPage";

const policy = {
  minCohort: 5,
  retentionDays: 365,
  telemetryEnabled: false,
  revision: 0,
  updatedBy: "",
  updatedAt: "",
};
const report = {
  from: "",
  to: "",
  computedAt: "",
  operations: 4,
  membersInvolved: 12,
  policy: { minCohort: 5 },
  sourceNote: null,
  metrics: [
    { key: "rsvpToAttendance", value: 0.875, unit: "ratio", cohort: 12, n: 4 },
    {
      key: "noShowRate",
      value: null,
      unit: "ratio",
      reason: "cohortTooSmall",
      cohort: 3,
      n: 2,
    },
  ],
};

async function page(rights: { manage: boolean; view: boolean }) {
  const fake = fakeHooks((method, params) => {
    if (method === "analytics.policy.get") return policy;
    if (method === "analytics.policy.set") return { ...policy, ...params };
    if (method === "analytics.report") return report;
    return null;
  });
  const client = new AnalyticsClient(fake.hooks);
  renderWithServices(
    <AnalyticsPage
      client={client}
      subscribe={fake.subscribe}
      online
      rights={rights}
      now={() => Date.parse("2026-03-31T12:00:00Z")}
      nameOf={(id) => id}
    />,
  );
  await fake.flush();
  return fake;
}

describe("the analytics section", () => {
  it("shows an operations manager the report and a read-only policy, nothing to store or purge", async () => {
    const fake = await page({ manage: false, view: true });
    expect(
      fake.calls.find((c) => c.method === "analytics.report")?.params,
    ).toEqual({ from: "2025-12-31T00:00:00Z", to: "2026-03-31T23:59:59Z" });
    expect(
      screen.getAllByTestId("anl-value").map((v) => v.textContent),
    ).toEqual(["88%", "—"]);
    expect(screen.getByText("Withheld: 3 of at least 5 members")).toBeTruthy();
    expect(screen.getByTestId("anl-min-cohort")).toHaveProperty(
      "disabled",
      true,
    );
    expect(screen.getByTestId("anl-telemetry")).toHaveProperty(
      "disabled",
      true,
    );
    expect(screen.getByTestId("anl-policy-meta").textContent).toBe(
      "Default policy · read-only for you",
    );
    expect(screen.queryByTestId("anl-snapshot")).toBeNull();
    expect(screen.queryByTestId("anl-adoption")).toBeNull();
  });

  it("sends a typed minimum cohort of 0 as 1, merged over the kept policy", async () => {
    const fake = await page({ manage: true, view: true });
    const field = screen.getByTestId("anl-min-cohort");
    fireEvent.change(field, { target: { value: "0" } });
    fireEvent.blur(field);
    await fake.flush();
    expect(
      fake.calls.find((c) => c.method === "analytics.policy.set")?.params,
    ).toEqual({ ...policy, minCohort: 1 });
  });

  it("tells members without the rights what the section is for", async () => {
    const fake = await page({ manage: false, view: false });
    expect(screen.getByTestId("anl-forbidden")).toBeTruthy();
    expect(fake.calls).toEqual([]);
  });
});
