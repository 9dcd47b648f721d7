import { fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { rightsOf } from "../../base/analytics/model";
import { renderWithServices } from "../../test/render";
import { orgServer } from "../../test/orgServer";
import { AnalyticsPage } from "./AnalyticsPage";

const org = orgServer();
const PERIOD = { from: "2025-12-31T00:00:00Z", to: "2026-03-31T23:59:59Z" };

// The server withholds every cohort metric alike; a report with one metric
// shown and another withheld comes from a server counting cohorts per metric.
const mixedCohorts = {
  from: PERIOD.from,
  to: PERIOD.to,
  computedAt: "2026-03-31T12:00:00Z",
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

async function page(capabilities: string[], report?: unknown) {
  const me = await org.member("ada", capabilities);
  const reports = report
    ? await org.madeAnswer(me, "analytics.report", PERIOD, report)
    : [];
  renderWithServices(
    <AnalyticsPage
      client={me.connection.analytics}
      subscribe={(l) => me.connection.subscribe(l)}
      online
      rights={rightsOf((c) => me.connection.hasCapability(c))}
      now={() => Date.parse("2026-03-31T12:00:00Z")}
      nameOf={(id) => id}
    />,
  );
  return { me, reports };
}

describe("the analytics section", () => {
  it("shows an operations manager the report and a read-only policy, nothing to store or purge", async () => {
    const { reports } = await page(["manageOperations"], mixedCohorts);
    await waitFor(() =>
      expect(
        screen.getAllByTestId("anl-value").map((v) => v.textContent),
      ).toEqual(["88%", "—"]),
    );
    expect(reports.map((r) => r.params)).toEqual([PERIOD]);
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
    const { me } = await page(["manageServer"]);
    const field = await screen.findByTestId("anl-min-cohort");
    await waitFor(() => expect(field).toHaveProperty("disabled", false));
    fireEvent.change(field, { target: { value: "0" } });
    fireEvent.blur(field);
    await waitFor(() =>
      expect(me.requests("analytics.policy.set")).toHaveLength(1),
    );
    expect(me.requests("analytics.policy.set")[0].params).toEqual({
      minCohort: 1,
      retentionDays: 365,
      telemetryEnabled: false,
      revision: 0,
      updatedBy: "",
      updatedAt: "",
    });
  });

  it("tells members without the rights what the section is for", async () => {
    const { me } = await page([]);
    expect(screen.getByTestId("anl-forbidden")).toBeTruthy();
    expect(
      me.requests().filter((r) => r.method.startsWith("analytics.")),
    ).toEqual([]);
  });
});
