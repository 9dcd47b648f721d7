import { fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { RequestOutbox } from "../../base/orders/outbox";
import { HubRegistry } from "../../base/telemetry/registry";
import { renderWithServices } from "../../test/render";
import { chooseValue } from "../../test/select";
import { orgServer } from "../../test/orgServer";
import { OperationsPage } from "./OperationsPage";

const org = orgServer();

describe("the participation panel with a telemetry hub", () => {
  it("reports the state through the hub and sends an unknown percentage directly", async () => {
    org.server().seed({
      ops: {
        operations: [
          {
            id: "op-1",
            name: "Op",
            status: "live",
            commanderId: "boss",
            revision: 1,
          },
        ],
        participations: [
          {
            operationId: "op-1",
            accountId: "ada",
            rsvp: "yes",
            operationalState: "active",
            stateChangedAt: "",
            checkedInAt: "",
            // Nothing reported yet.
            fuelPct: -1,
            ammoPct: -1,
            hullPct: -1,
            revision: 4,
          },
        ],
      },
    });
    const me = await org.member("ada");
    const { ops, actions, debrief } = me.connection;
    await ops.load();
    const registry = new HubRegistry(null);
    renderWithServices(
      <OperationsPage
        ops={ops}
        subscribe={(l) => me.connection.subscribe(l)}
        online
        roles={{ selfId: "ada", hasCapability: () => false }}
        nameOf={(id) => id}
        onOpenChannel={() => {}}
        onOpenTactical={() => {}}
        field={{
          actions,
          outbox: new RequestOutbox(),
          debrief,
          telemetry: registry,
        }}
      />,
    );
    await waitFor(() => expect(registry.currentKey()).toBe("op-1"));

    chooseValue(screen.getByTestId("ops-me-state"), "rtb");
    const writes = () =>
      me.requests("ops.participation.set").map((c) => c.params);
    await waitFor(() => expect(writes()).toHaveLength(1));
    expect(writes()[0]).toMatchObject({
      operationId: "op-1",
      operationalState: "rtb",
      expectedRevision: 4,
    });
    expect(registry.current()!.provenance("operationalState")).toMatchObject({
      value: "rtb",
      source: "manual",
    });

    fireEvent.submit(screen.getByText("Fuel").closest("form")!);
    await waitFor(() => expect(writes()).toHaveLength(2));
    expect(writes()[1]).toMatchObject({
      operationId: "op-1",
      fuelPct: -1,
      ammoPct: -1,
      hullPct: -1,
    });
  });
});
