import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../../platform/host/fake";
import { manualClock, testEnv } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { CatalogAdmin } from "./CatalogAdmin";
import { PATCHES, fakeCatalog } from "../../test/fakeCatalog";

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

describe("catalogue administration", () => {
  it("reads everything, polls the runs every 3 s while one runs and stops after", async () => {
    const clock = manualClock();
    let runReads = 0;
    const cat = fakeCatalog((method) => {
      switch (method) {
        case "catalog.patches":
          return PATCHES;
        case "catalog.providers":
          return [
            {
              id: "uex",
              label: "UEX",
              attribution: "UEX Corp",
              state: "enabled",
              recordCount: 3,
            },
          ];
        case "catalog.snapshots":
          return [
            {
              id: "snap-2",
              state: "promoted",
              patch: "4.1",
              entityCount: 7,
              providerId: "scwiki",
            },
          ];
        case "catalog.conflicts":
          return [];
        case "catalog.syncRuns":
          runReads += 1;
          return {
            runs: [
              {
                id: "run-1",
                state: runReads < 3 ? "running" : "succeeded",
                providerId: "uex",
              },
            ],
            httpEnabled: true,
          };
        case "catalog.providerSecret":
          return { configured: true, hint: "…7f3a" };
        case "catalog.providerPermission":
          return { permission: null };
        case "catalog.autoRefresh":
          return new Error("not here");
        default:
          return null;
      }
    });
    renderWithServices(
      <CatalogAdmin source={cat.source} />,
      new FakeHost(),
      testEnv({ clock }),
    );
    await flush();
    await flush();
    expect(screen.getByTestId("catalog-snapshot").textContent).toContain(
      "Promoted",
    );
    expect(screen.getByText("API key configured").getAttribute("title")).toBe(
      "Key ending …7f3a",
    );
    expect(
      (screen.getByTestId("catalog-sync-uex") as HTMLButtonElement).disabled,
    ).toBe(true);
    const reads = runReads;
    await act(async () => clock.advance(3000));
    await flush();
    expect(runReads).toBe(reads + 1);
    await act(async () => clock.advance(3000));
    await flush();
    expect(screen.getByTestId("catalog-run").textContent).toContain(
      "Succeeded",
    );
    const settled = runReads;
    await act(async () => clock.advance(30_000));
    expect(runReads).toBe(settled);
    expect(
      (screen.getByTestId("catalog-sync-uex") as HTMLButtonElement).disabled,
    ).toBe(false);
    fireEvent.click(screen.getByTestId("catalog-sync-uex"));
    await flush();
    expect(cat.calls.find((c) => c.method === "catalog.sync")!.params).toEqual({
      providerId: "uex",
      patch: "",
      kinds: [],
      dryRun: false,
    });
  });
});
