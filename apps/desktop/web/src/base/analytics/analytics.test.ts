import { describe, expect, it } from "vitest";
import {
  defaultPeriod,
  formatMetric,
  minCohortOf,
  periodParams,
  rightsOf,
  retentionOf,
} from "./model";

describe("figures", () => {
  it.each([
    [0.875, "ratio", "88%"],
    [12.25, "hours", "12.3 h"],
    [7.5, "minutes", "8 min"],
    [3, "", "3"],
    [2.25, "", "2.3"],
    [null, "ratio", "—"],
  ])("%s %s shows %s", (value, unit, shown) => {
    expect(formatMetric(value, unit)).toBe(shown);
  });
});

describe("rights", () => {
  it.each([
    [["manageOperations"], { manage: false, view: true }],
    [["manageServer"], { manage: true, view: true }],
    [["administrator"], { manage: true, view: true }],
    [["chat.send"], { manage: false, view: false }],
  ])("%j", (caps, rights) => {
    expect(rightsOf((c) => caps.includes(c))).toEqual(rights);
  });
});

describe("period and policy input", () => {
  it("covers the last 90 UTC days, from midnight to the day's last second", () => {
    const p = defaultPeriod(Date.parse("2026-03-31T23:30:00Z"));
    expect(p).toEqual({ from: "2025-12-31", to: "2026-03-31" });
    expect(periodParams(p)).toEqual({
      from: "2025-12-31T00:00:00Z",
      to: "2026-03-31T23:59:59Z",
    });
  });
  it("keeps the minimum cohort at least 1 and retention at least 0", () => {
    expect([minCohortOf("0"), minCohortOf("x"), minCohortOf("5")]).toEqual([
      1, 1, 5,
    ]);
    expect([retentionOf("-3"), retentionOf(""), retentionOf("9000")]).toEqual([
      0, 0, 3650,
    ]);
  });
});
