import { describe, expect, it } from "vitest";
import { addToCompare, compareRows } from "./compare";
import {
  type Entity,
  attributionStrip,
  defaultPatch,
  freshnessDays,
  patchesFrom,
  providersFrom,
} from "./model";
import { type PriceRow, ageHours, ageLabel, bestBuy, bestSell } from "./prices";
import { summaryLine } from "./summary";

const entity = (id: string, fields: Record<string, unknown> = {}): Entity => ({
  id,
  name: id,
  kind: "ship",
  manufacturer: "",
  className: "",
  patch: "",
  fields,
  provenance: [],
  aliases: [],
  openConflicts: 0,
  cigText: false,
});

describe("summary line", () => {
  it.each([
    ["ship", { role: "Fighter", crewMin: 1, crewMax: 2 }, "Fighter · crew 1–2"],
    ["ship", { cargoCapacityScu: 0 }, "0 SCU"],
    [
      "vehicle",
      { role: "", cargoCapacityScu: null, crewMin: 2, crewMax: 4 },
      "crew 2–4",
    ],
    ["ship", { role: "Hauler", crewMax: 3 }, "Hauler–3"],
    ["commodity", { commodityKind: "Metal", tier: 2 }, "Metal · tier 2"],
    [
      "mission",
      { missionGiver: "Hurston", rewardMin: 15000 },
      "Hurston · 15000 aUEC",
    ],
    ["weapon", { itemType: "Cannon", size: 3, grade: "A" }, "Cannon · S 3 · A"],
    [
      "faction",
      { a: 1, nested: { x: 1 }, b: "two", c: 3, d: 4 },
      "a 1 · b two · c 3",
    ],
  ])("%s %j reads %s", (kind, summary, line) => {
    expect(summaryLine(kind, summary)).toBe(line);
  });
});

describe("compare list", () => {
  it("keeps the newest three and never lists an entity twice", () => {
    let list: Entity[] = [];
    for (const id of ["a", "b", "c", "b", "d"])
      list = addToCompare(list, entity(id));
    expect(list.map((e) => e.id)).toEqual(["b", "c", "d"]);
  });

  it("has a row per field of any entity, with dashes and the differing rows marked", () => {
    const rows = compareRows([
      entity("a", { crew: 1, role: "Fighter", tags: ["x", "y"] }),
      entity("b", { crew: 1, role: "Hauler" }),
    ]);
    expect(rows).toEqual([
      { field: "crew", values: ["1", "1"], differs: false },
      { field: "role", values: ["Fighter", "Hauler"], differs: true },
      { field: "tags", values: ["x, y", "—"], differs: true },
    ]);
  });
});

describe("prices", () => {
  const row = (kind: string, price: number, id: string): PriceRow => ({
    id,
    providerId: "uex",
    kind,
    price,
    unit: "",
    quantity: null,
    terminalName: id,
    locationName: "",
    observedAt: "",
    patch: "",
  });

  it("best buy is the lowest buy, best sell the highest sell, the first winning a tie", () => {
    const rows = [
      row("buy", 12, "b1"),
      row("buy", 10, "b2"),
      row("sell", 15, "s1"),
      row("sell", 18, "s2"),
      row("buy", 10, "b3"),
      row("sell", 18, "s3"),
    ];
    expect(bestBuy(rows)?.id).toBe("b2");
    expect(bestSell(rows)?.id).toBe("s2");
    expect(bestBuy([row("sell", 1, "s")])).toBeNull();
  });

  it.each([
    [47, "catalog.prices.observedHours", { h: 47 }, false],
    [50, "catalog.prices.observedDays", { d: 2 }, false],
    [168, "catalog.prices.observedDays", { d: 7 }, false],
    [170, "catalog.prices.observedDays", { d: 7 }, true],
    [null, "catalog.prices.observedUnknown", {}, true],
  ])("%s hours old reads %s", (hours, key, values, stale) => {
    expect(ageLabel(hours)).toEqual({ key, values, stale });
  });

  it("reads the age in whole hours, never below zero, none when unreadable", () => {
    const now = Date.parse("2026-03-03T12:30:00Z");
    expect(ageHours("2026-03-01T12:00:00Z", now)).toBe(48);
    expect(ageHours("2026-03-04T00:00:00Z", now)).toBe(0);
    expect(ageHours("yesterday", now)).toBeNull();
  });
});

describe("patches, providers and freshness", () => {
  it("takes the patch marked default, else the first promoted one", () => {
    const patches = patchesFrom([
      { code: "4.0", promotedSnapshotId: "" },
      { code: "4.1", promotedSnapshotId: "s2" },
      { code: "4.2", promotedSnapshotId: "s3" },
    ]);
    expect(defaultPatch(patches)?.code).toBe("4.1");
    expect(
      defaultPatch([
        ...patches,
        { code: "4.3", isDefault: true, promotedSnapshotId: "" },
      ])?.code,
    ).toBe("4.3");
  });

  it("credits providers with attribution that hold records or are on, never the manual one", () => {
    const providers = providersFrom([
      { id: "manual", attribution: "Us", state: "enabled", recordCount: 4 },
      { id: "scwiki", attribution: "Wiki", state: "disabled", recordCount: 3 },
      { id: "uex", attribution: "UEX", state: "gated", recordCount: 0 },
      { id: "fleet", attribution: "", state: "enabled", recordCount: 9 },
      { id: "other", attribution: "Other", state: "enabled", recordCount: 0 },
    ]);
    expect(attributionStrip(providers).map((p) => p.id)).toEqual([
      "scwiki",
      "other",
    ]);
  });

  it("dates an entity by its oldest observation, amber past thirty days", () => {
    const now = Date.parse("2026-03-31T00:00:00Z");
    const e = entity("a");
    e.provenance = [
      { field: "a", providerId: "x", observedAt: "2026-03-20T00:00:00Z" },
      { field: "b", providerId: "y", observedAt: "2026-02-28T12:00:00Z" },
    ];
    expect(freshnessDays(e, now)).toEqual({
      days: 30,
      at: "2026-02-28T12:00:00Z",
    });
    e.provenance.push({ field: "c", providerId: "z", observedAt: "soon" });
    expect(freshnessDays(e, now)).toEqual({ days: null, at: "soon" });
  });
});
