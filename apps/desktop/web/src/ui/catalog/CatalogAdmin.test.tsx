import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../../platform/host/fake";
import { catalogSource } from "../../test/catalogSource";
import { manualClock, testEnv } from "../../test/env";
import { orgServer } from "../../test/orgServer";
import { renderWithServices } from "../../test/render";
import { CatalogAdmin } from "./CatalogAdmin";

const org = orgServer();

type Obj = Record<string, unknown>;

describe("catalogue administration", () => {
  it("reads everything, polls the runs every 3 s while one runs and stops after", async () => {
    const s = org.server();
    s.seed({ catalog: {} });
    const fixture = s.core.store.catalog as Record<string, Obj[]>;
    const run = {
      id: "run-1",
      state: "running",
      dryRun: false,
      providerId: "uex",
      patch: "",
      requests: 0,
      records: 0,
      startedAt: "2026-03-01T18:00:00Z",
      startedBy: "admin",
      error: "",
      snapshotId: "",
      warnings: [],
      reads: 0,
      log: ["started"],
    };
    // UEX may sync, one snapshot is promoted, and a UEX sync runs until the
    // test ends it.
    const catalog = (runs: Obj[]) => ({
      catalog: {
        providers: fixture.providers!.map((p) =>
          p.id === "uex" ? { ...p, state: "enabled" } : p,
        ),
        snapshots: fixture.snapshots!.filter((x) => x.state === "promoted"),
        runs,
      },
    });
    s.seed(catalog([{ ...run, held: true }]));
    const me = await org.member("ada", ["manageServer"]);
    const runReads = () => me.requests("catalog.syncRuns").length;
    const clock = manualClock();
    renderWithServices(
      <CatalogAdmin
        source={catalogSource(me)}
        nameOf={(id) => (id === "acc-1" ? "Ada Lovelace" : "Unknown member")}
      />,
      new FakeHost(),
      testEnv({ clock }),
    );
    await waitFor(() =>
      expect(screen.getByTestId("catalog-snapshot").textContent).toContain(
        "Promoted",
      ),
    );
    // The snapshot's maker reads as a name, its time as a time.
    const snapshot = screen.getByTestId("catalog-snapshot").textContent!;
    expect(snapshot).toContain("Ada Lovelace");
    expect(snapshot).not.toMatch(/acc-1|\d{4}-\d\d-\d\dT/);
    await waitFor(() =>
      expect(screen.getByText("API key configured").getAttribute("title")).toBe(
        "Key ending …7f3a",
      ),
    );
    await waitFor(() => expect(screen.getByTestId("catalog-run")).toBeTruthy());
    expect(
      (screen.getByTestId("catalog-sync-uex") as HTMLButtonElement).disabled,
    ).toBe(true);
    const reads = runReads();
    await act(async () => clock.advance(3000));
    await waitFor(() => expect(runReads()).toBeGreaterThan(reads));
    expect(screen.getByTestId("catalog-run").textContent).toContain("Running");
    s.seed(catalog([{ ...run, state: "succeeded" }]));
    await act(async () => clock.advance(3000));
    await waitFor(() =>
      expect(screen.getByTestId("catalog-run").textContent).toContain(
        "Succeeded",
      ),
    );
    const settled = runReads();
    await act(async () => clock.advance(30_000));
    expect(
      (screen.getByTestId("catalog-sync-uex") as HTMLButtonElement).disabled,
    ).toBe(false);
    fireEvent.click(screen.getByTestId("catalog-sync-uex"));
    await waitFor(() => expect(me.requests("catalog.sync")).toHaveLength(1));
    expect(me.requests("catalog.sync")[0]!.params).toEqual({
      providerId: "uex",
      patch: "",
      kinds: [],
      dryRun: false,
    });
    // Requests arrive in order: no read of the runs came between the run's
    // end and the new sync.
    const sent = me.requests().map((r) => r.method);
    expect(
      sent
        .slice(0, sent.indexOf("catalog.sync"))
        .filter((m) => m === "catalog.syncRuns"),
    ).toHaveLength(settled);
  });
});
