import { describe, expect, it } from "vitest";
import { type CrewSeat, crewAssignment } from "./crew";

const seat = (
  accountId: string,
  station: string,
  assetLabel = "Carrack",
): CrewSeat => ({
  assetId: `asset-${assetLabel}`,
  assetLabel,
  station,
  accountId,
});

describe("a contact's crew assignment", () => {
  it.each([
    ["no station", [seat("acc-x", "pilot")], null],
    [
      "one station",
      [seat("acc-bo", "turret"), seat("acc-x", "pilot")],
      { short: "assigned · turret", long: "Assigned: turret on Carrack" },
    ],
    [
      "an asset without a named station",
      [seat("acc-bo", "")],
      { short: "assigned", long: "Assigned to Carrack" },
    ],
    [
      "an unlabelled asset, named by its id",
      [seat("acc-bo", "", "")],
      { short: "assigned", long: "Assigned to asset-" },
    ],
    [
      "several stations",
      [seat("acc-bo", "turret"), seat("acc-bo", "pilot", "Cutlass")],
      { short: "assigned", long: "Assigned to more than one asset" },
    ],
  ])("%s", (_, seats, expected) => {
    expect(crewAssignment(seats, "acc-bo")).toEqual(expected);
  });
});
