import { act, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { HubRegistry } from "../../base/telemetry/registry";
import { renderWithServices } from "../../test/render";
import { TelemetryPanel } from "./TelemetryPanel";

describe("the game telemetry panel", () => {
  it("shows the manual adapter without an operation, then the bound hub's fields and rejections", () => {
    const registry = new HubRegistry(null);
    renderWithServices(<TelemetryPanel registry={registry} />);
    expect(screen.getByTestId("telemetry-adapter").textContent).toContain(
      "manual v1 · generic · OK",
    );
    screen.getByText("Select an operation to see its live fields.");

    act(() => {
      registry
        .hubForOperation("op-1", async () => {})
        .observe({
          field: "fuelPct",
          value: 140,
          observedAt: new Date().toISOString(),
          seq: 3,
          source: "adapter",
          adapterId: "game",
          adapterVersion: "2",
        });
    });
    expect(screen.getAllByTestId("telemetry-field")).toHaveLength(8);
    screen.getByText("fuelPct · game #3 · invalid value");
    screen.getByText("0 accepted · 1 rejected · 0 sent");
  });
});
