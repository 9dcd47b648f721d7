import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../../platform/host/fake";
import { manualClock, testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { CatalogPage } from "./CatalogPage";
import { PATCHES, PROVIDERS, fakeCatalog } from "../../test/fakeCatalog";

type Obj = Record<string, unknown>;

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
const NOW = Date.parse("2026-03-10T12:00:00Z");
const hoursAgo = (h: number) => new Date(NOW - h * 3_600_000).toISOString();

const ship = (id: string, name: string, role: string) => ({
  id,
  name,
  kind: "ship",
  manufacturer: "Drake",
  summary: { role },
  fields: { role, crewMax: 3 },
  provenance: [
    { field: "role", providerId: "scwiki", observedAt: hoursAgo(24 * 40) },
  ],
  aliases: [],
  openConflicts: 0,
  cigText: false,
});
const ENTITIES: Record<
  string,
  Omit<ReturnType<typeof ship>, "fields"> & { fields: Record<string, unknown> }
> = {
  a: ship("a", "Cutlass", "Freight"),
  b: ship("b", "Caterpillar", "Heavy Freight"),
  c: { ...ship("c", "Laranite", ""), kind: "commodity", fields: { tier: 2 } },
};

function answer(method: string, params: Obj) {
  switch (method) {
    case "catalog.patches":
      return PATCHES;
    case "catalog.providers":
      return PROVIDERS;
    case "catalog.search":
      return {
        hits: Object.values(ENTITIES)
          .filter((e) => e.name.toLowerCase().includes(String(params.query)))
          .map(({ fields: _f, provenance: _p, aliases: _a, ...hit }) => hit),
        total: 2,
      };
    case "catalog.get":
      return ENTITIES[String(params.id)];
    case "catalog.prices":
      return {
        patch: "4.1",
        rows: [
          {
            id: "1",
            providerId: "uex",
            kind: "buy",
            price: 1234.567,
            unit: "aUEC",
            terminalName: "TDD",
            locationName: "Area18",
            observedAt: hoursAgo(47),
            patch: "4.1",
          },
          {
            id: "2",
            providerId: "uex",
            kind: "sell",
            price: 15,
            unit: "aUEC",
            quantity: 1200,
            terminalName: "Shubin",
            locationName: "",
            observedAt: hoursAgo(170),
            patch: "4.1",
          },
        ],
      };
    default:
      return [];
  }
}

function renderPage() {
  const clock = manualClock(NOW);
  const cat = fakeCatalog(answer);
  renderWithServices(
    <CatalogPage source={cat.source} canManage={false} />,
    new FakeHost(),
    testEnv({ clock }),
  );
  return { clock, cat };
}

async function search(clock: ReturnType<typeof manualClock>, query: string) {
  fireEvent.change(screen.getByTestId("catalog-search"), {
    target: { value: query },
  });
  await act(async () => clock.advance(150));
  await flush();
}

describe("catalogue section", () => {
  it("searches 150 ms after typing, opens hits and compares them field by field", async () => {
    const { clock, cat } = renderPage();
    await flush();
    await act(async () => clock.advance(150));
    await flush();
    const searches = () =>
      cat.calls.filter((c) => c.method === "catalog.search");
    expect(searches()).toHaveLength(1);
    expect(searches()[0]!.params).toMatchObject({
      query: "",
      kinds: [],
      limit: 60,
    });

    fireEvent.change(screen.getByTestId("catalog-search"), {
      target: { value: "c" },
    });
    await act(async () => clock.advance(149));
    expect(searches()).toHaveLength(1);
    await act(async () => clock.advance(1));
    await flush();
    expect(screen.getByTestId("catalog-total").textContent).toBe("2 results");

    for (const name of ["Cutlass", "Caterpillar"]) {
      fireEvent.click(screen.getByRole("button", { name }));
      await flush();
      expect(
        screen.getByTestId("catalog-entity").querySelector("h3")?.textContent,
      ).toBe(name);
      // 40 days since the observation: past the amber line.
      expect(screen.getByTestId("catalog-freshness").className).toContain(
        "cv-chip-amber",
      );
      fireEvent.click(screen.getByTestId("catalog-compare-add"));
    }
    const table = screen.getByTestId("catalog-compare");
    const rows = within(table).getAllByRole("row");
    expect(rows.map((r) => r.textContent)).toEqual([
      "CutlassCaterpillar",
      "crewMax33",
      "roleFreightHeavy Freight",
    ]);
    expect(rows[2]!.getAttribute("data-differs")).toBe("true");
    expect(rows[1]!.getAttribute("data-differs")).toBeNull();
  });

  it("shows a commodity's prices with grouped numbers, ages and the stale one amber", async () => {
    const { clock } = renderPage();
    await flush();
    await search(clock, "lar");
    fireEvent.click(screen.getByRole("button", { name: "Laranite" }));
    await flush();
    await flush();
    const prices = screen.getByTestId("catalog-prices");
    expect(prices.textContent).toContain("1,234.57 aUEC");
    expect(prices.textContent).toContain("TDD · Area18");
    expect(prices.textContent).toContain("1,200 SCU");
    expect(
      within(prices).getByText("47 hours ago").getAttribute("data-stale"),
    ).toBeNull();
    expect(
      within(prices).getByText("7 days ago").getAttribute("data-stale"),
    ).toBe("true");
    expect(prices.textContent).toContain(
      "Community-reported market data for patch 4.1",
    );
  });
});
