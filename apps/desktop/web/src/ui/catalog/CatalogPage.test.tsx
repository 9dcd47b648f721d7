import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../../platform/host/fake";
import { manualClock, testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { CatalogPage } from "./CatalogPage";
import { catalogSource } from "../../test/catalogSource";
import { orgServer } from "../../test/orgServer";

const org = orgServer();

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

const PRICES = [
  {
    id: "1",
    entityId: "c",
    providerId: "uex",
    kind: "buy",
    price: 1234.567,
    unit: "aUEC",
    quantity: null,
    terminalName: "TDD",
    locationName: "Area18",
    observedAt: hoursAgo(47),
    patch: "4.1",
  },
  {
    id: "2",
    entityId: "c",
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
];

/** The section for a member, over the test server's catalogue holding these entities. */
async function renderPage() {
  org.server().seed({
    catalog: { entities: Object.values(ENTITIES), prices: PRICES },
  });
  const me = await org.member("ada");
  const clock = manualClock(NOW);
  renderWithServices(
    <CatalogPage
      source={catalogSource(me)}
      canManage={false}
      nameOf={() => "Ada"}
    />,
    new FakeHost(),
    testEnv({ clock }),
  );
  return { clock, me };
}

async function search(clock: ReturnType<typeof manualClock>, query: string) {
  fireEvent.change(screen.getByTestId("catalog-search"), {
    target: { value: query },
  });
  await act(async () => clock.advance(150));
}

describe("catalogue section", () => {
  it("searches 150 ms after typing, opens hits and compares them field by field", async () => {
    const { clock, me } = await renderPage();
    const searches = () => me.requests("catalog.search");
    // The search field shows once the catalogue's patches are in.
    await screen.findByTestId("catalog-search");
    await act(async () => clock.advance(150));
    await waitFor(() => expect(searches()).toHaveLength(1));
    expect(searches()[0]!.params).toMatchObject({
      query: "",
      kinds: [],
      limit: 60,
    });

    fireEvent.change(screen.getByTestId("catalog-search"), {
      target: { value: "c" },
    });
    await act(async () => clock.advance(149));
    await me.arrived();
    expect(searches()).toHaveLength(1);
    await act(async () => clock.advance(1));
    await waitFor(() =>
      expect(screen.getByTestId("catalog-total").textContent).toBe("2 results"),
    );
    expect(searches()).toHaveLength(2);

    for (const name of ["Cutlass", "Caterpillar"]) {
      fireEvent.click(screen.getByRole("button", { name }));
      await waitFor(() =>
        expect(
          screen.getByTestId("catalog-entity").querySelector("h3")?.textContent,
        ).toBe(name),
      );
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
    const { clock } = await renderPage();
    await screen.findByTestId("catalog-search");
    await search(clock, "lar");
    fireEvent.click(await screen.findByRole("button", { name: "Laranite" }));
    const prices = await screen.findByTestId("catalog-prices");
    await waitFor(() => expect(prices.textContent).toContain("1,234.57 aUEC"));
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
