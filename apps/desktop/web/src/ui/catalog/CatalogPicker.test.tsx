import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { manualClock, testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { FakeHost } from "../../platform/host/fake";
import { CatalogPicker } from "./CatalogPicker";
import { PATCHES, PROVIDERS, fakeCatalog } from "../../test/fakeCatalog";

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

const gladius = {
  id: "ent-gladius",
  name: "Gladius",
  kind: "ship",
  manufacturer: "Aegis",
  summary: { role: "Fighter", crewMin: 1, crewMax: 1 },
  openConflicts: 2,
};

describe("catalogue picker", () => {
  it("searches once, 120 ms after the last key, and hands the chosen hit over", async () => {
    const clock = manualClock();
    const cat = fakeCatalog((method) =>
      method === "catalog.patches"
        ? PATCHES
        : method === "catalog.providers"
          ? PROVIDERS
          : { hits: [gladius], total: 1 },
    );
    const picked: unknown[] = [];
    renderWithServices(
      <CatalogPicker
        source={cat.source}
        kinds={["ship", "vehicle"]}
        onPick={(h) => picked.push(h)}
      />,
      new FakeHost(),
      testEnv({ clock }),
    );
    await flush();
    const input = screen.getByTestId("catalog-picker-query");
    fireEvent.change(input, { target: { value: "gla" } });
    await act(async () => clock.advance(100));
    fireEvent.change(input, { target: { value: "glad" } });
    await act(async () => clock.advance(119));
    const searches = () =>
      cat.calls.filter((c) => c.method === "catalog.search");
    expect(searches()).toEqual([]);
    await act(async () => clock.advance(1));
    await flush();
    expect(searches().map((c) => c.params)).toEqual([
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
    const hit = screen.getByTestId("catalog-picker-hit");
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
    const clock = manualClock();
    const empty = fakeCatalog((m) =>
      m === "catalog.patches" ? [{ code: "4.1", promotedSnapshotId: "" }] : [],
    );
    const { unmount } = renderWithServices(
      <CatalogPicker source={empty.source} onPick={() => {}} />,
      new FakeHost(),
      testEnv({ clock }),
    );
    await flush();
    expect(
      screen.getByText("The catalogue has no promoted data yet."),
    ).toBeTruthy();
    unmount();

    const failing = fakeCatalog((m) =>
      m === "catalog.patches"
        ? PATCHES
        : m === "catalog.providers"
          ? []
          : new Error("search is down"),
    );
    renderWithServices(
      <CatalogPicker source={failing.source} onPick={() => {}} />,
      new FakeHost(),
      testEnv({ clock }),
    );
    await flush();
    await act(async () => clock.advance(120));
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("search is down");
  });
});
