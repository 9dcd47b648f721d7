import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../../platform/host/fake";
import { catalogSource } from "../../test/catalogSource";
import { manualClock, testEnv } from "../../test/env";
import { orgServer } from "../../test/orgServer";
import { renderWithServices } from "../../test/render";
import { CatalogPicker } from "./CatalogPicker";

const org = orgServer();

const gladius = {
  id: "ent-gladius",
  name: "Gladius",
  kind: "ship",
  manufacturer: "Aegis",
  className: "GLADIUS",
  patch: "4.1",
  summary: { role: "Fighter", crewMin: 1, crewMax: 1 },
  fields: { role: "Fighter", crewMin: 1, crewMax: 1 },
  provenance: [],
  aliases: [],
  openConflicts: 2,
  cigText: false,
};

describe("catalogue picker", () => {
  it("searches once, 120 ms after the last key, and hands the chosen hit over", async () => {
    org.server().seed({ catalog: { entities: [gladius] } });
    const me = await org.member("ada");
    const clock = manualClock();
    const picked: unknown[] = [];
    renderWithServices(
      <CatalogPicker
        source={catalogSource(me)}
        kinds={["ship", "vehicle"]}
        onPick={(h) => picked.push(h)}
      />,
      new FakeHost(),
      testEnv({ clock }),
    );
    // Searching starts once the catalogue is in: its attribution shows.
    await screen.findByText(/Wiki contributors/);
    const input = screen.getByTestId("catalog-picker-query");
    fireEvent.change(input, { target: { value: "gla" } });
    await act(async () => clock.advance(100));
    fireEvent.change(input, { target: { value: "glad" } });
    await act(async () => clock.advance(119));
    await me.arrived();
    expect(me.requests("catalog.search")).toEqual([]);
    await act(async () => clock.advance(1));
    const hit = await screen.findByTestId("catalog-picker-hit");
    // Every search arrived before the answer that drew the hit.
    expect(me.requests("catalog.search").map((c) => c.params)).toEqual([
      {
        query: "glad",
        kinds: ["ship", "vehicle"],
        patch: "",
        manufacturer: "",
        limit: 12,
        offset: 0,
      },
    ]);
    expect(screen.getByText("1 match in patch 4.1")).toBeTruthy();
    expect(hit.textContent).toContain("Gladius · Aegis");
    expect(hit.textContent).toContain("Ship · Fighter · crew 1–1");
    expect(hit.querySelector("[title]")?.getAttribute("title")).toBe(
      "2 open conflicts",
    );
    fireEvent.click(hit);
    expect(picked).toEqual([expect.objectContaining({ id: "ent-gladius" })]);
    expect(screen.getByText(/Wiki contributors/)).toBeTruthy();
  });

  it("says so when nothing is promoted, and shows a failed search's sentence", async () => {
    const s = org.server();
    s.seed({
      catalog: { patches: [{ code: "4.1", promotedSnapshotId: "" }] },
    });
    const clock = manualClock();
    const { unmount } = renderWithServices(
      <CatalogPicker
        source={catalogSource(await org.member("ada"))}
        onPick={() => {}}
      />,
      new FakeHost(),
      testEnv({ clock }),
    );
    expect(
      await screen.findByText("The catalogue has no promoted data yet."),
    ).toBeTruthy();
    unmount();

    s.seed({ catalog: {} });
    s.fault("deny", {
      method: "catalog.search",
      code: 500,
      message: "search is down",
    });
    renderWithServices(
      <CatalogPicker
        source={catalogSource(await org.member("bea"))}
        onPick={() => {}}
      />,
      new FakeHost(),
      testEnv({ clock }),
    );
    // Searching starts once the catalogue is in: its attribution shows.
    await screen.findByText(/Wiki contributors/);
    await act(async () => clock.advance(120));
    await waitFor(() =>
      expect(screen.getByRole("alert").textContent).toBe("search is down"),
    );
  });
});
