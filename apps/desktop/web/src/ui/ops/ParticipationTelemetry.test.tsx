import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { OpsClient } from "../../base/ops/client";
import { RequestOutbox } from "../../base/orders/outbox";
import { ActionsClient } from "../../base/server/clients";
import type { RequestHooks } from "../../base/server/domain";
import { DebriefClient } from "../../base/debrief/debrief";
import { HubRegistry } from "../../base/telemetry/registry";
import { globalClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { chooseValue } from "../../test/select";
import { OperationsPage } from "./OperationsPage";

type Obj = Record<string, unknown>;

describe("the participation panel with a telemetry hub", () => {
  it("reports the state through the hub and sends an unknown percentage directly", async () => {
    const calls: { method: string; params: Obj }[] = [];
    const listeners = new Set<() => void>();
    const clock = globalClock();
    const snapshot = {
      seq: 1,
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
          accountId: "me",
          rsvp: "yes",
          operationalState: "active",
          stateChangedAt: "",
          checkedInAt: "",
          revision: 4,
        },
      ],
    };
    const hooks: RequestHooks = {
      request: async (method, params) => {
        if (method === "ops.snapshot") return snapshot;
        calls.push({ method, params: params as Obj });
        return method === "actions.available" ? { actions: [], opsSeq: 1 } : {};
      },
      isOnline: () => true,
      emit: () => listeners.forEach((l) => l()),
      selfId: () => "me",
      current: () => ({ snapshot: null, viewerId: "me", link: "online" }),
      timers: clock,
      now: clock.now,
      random: () => 0.5,
    };
    const ops = new OpsClient(hooks);
    await ops.load();
    const registry = new HubRegistry(null);
    renderWithServices(
      <OperationsPage
        ops={ops}
        subscribe={(l) => {
          listeners.add(l);
          return () => listeners.delete(l);
        }}
        online
        roles={{ selfId: "me", hasCapability: () => false }}
        nameOf={(id) => id}
        onOpenChannel={() => {}}
        onOpenTactical={() => {}}
        field={{
          actions: new ActionsClient(hooks),
          outbox: new RequestOutbox(),
          debrief: new DebriefClient(hooks),
          telemetry: registry,
        }}
      />,
    );
    const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));
    await settle();
    expect(registry.currentKey()).toBe("op-1");

    chooseValue(screen.getByTestId("ops-me-state"), "rtb");
    await settle();
    const writes = () =>
      calls
        .filter((c) => c.method === "ops.participation.set")
        .map((c) => c.params);
    expect(writes()).toHaveLength(1);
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
    await settle();
    expect(writes()[1]).toMatchObject({
      operationId: "op-1",
      fuelPct: -1,
      ammoPct: -1,
      hullPct: -1,
    });
  });
});
