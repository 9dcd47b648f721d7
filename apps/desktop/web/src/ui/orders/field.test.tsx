import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { useEffect, useReducer } from "react";
import { describe, expect, it } from "vitest";
import { OpsClient } from "../../base/ops/client";
import { RequestOutbox } from "../../base/orders/outbox";
import { ActionsClient } from "../../base/server/clients";
import type { RequestHooks } from "../../base/server/domain";
import { OpsError } from "../../base/server/errors";
import { manualClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { ActionDeck } from "./ActionDeck";
import { RequestsTab } from "./RequestsTab";

type Obj = Record<string, unknown>;

type Answer = (method: string, params: Obj) => unknown;

const listeners = new Set<() => void>();

/** Draws its child again whenever the fake connection says something changed. */
function Live({ children }: { children: () => React.ReactNode }) {
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    listeners.add(refresh);
    return () => void listeners.delete(refresh);
  }, []);
  return <>{children()}</>;
}

function hooks(answer: Answer) {
  const calls: { method: string; params: Obj }[] = [];
  const clock = manualClock(Date.parse("2026-03-01T18:00:00Z"));
  const h: RequestHooks = {
    request: async (method, params) => {
      calls.push({ method, params: params as Obj });
      const a = answer(method, params as Obj);
      if (a instanceof Error) throw a;
      return a;
    },
    isOnline: () => true,
    emit: () => listeners.forEach((l) => l()),
    selfId: () => "me",
    current: () => ({ snapshot: null, viewerId: "me", link: "online" }),
    timers: clock,
    now: clock.now,
    random: () => 0.25,
  };
  return { h, calls };
}

const action = (o: Record<string, unknown>) => ({
  id: "a",
  label: { key: "actions.request.create.repair", args: {} },
  group: "primary",
  consequential: false,
  operationId: "op-1",
  expectedRevision: 3,
  rpc: {
    method: "ops.participation.set",
    params: { operationId: "op-1", operationalState: "rtb" },
  },
  ...o,
});

describe("the action deck", () => {
  it("asks once before a consequential action fires, and fires plain ones at once", async () => {
    const list = {
      opsSeq: 7,
      actions: [
        action({
          id: "rtb",
          label: { key: "actions.participation.rtb", args: {} },
        }),
        action({
          id: "cancel",
          consequential: true,
          group: "escalation",
          label: { key: "actions.request.cancel", args: {} },
          meta: { kind: "under_attack" },
          rpc: {
            method: "ops.request.setStatus",
            params: { id: "r1", status: "cancelled" },
          },
        }),
      ],
    };
    const { h, calls } = hooks((m) => (m === "actions.available" ? list : {}));
    const client = new ActionsClient(h);
    renderWithServices(
      <Live>
        {() => <ActionDeck actions={client} operationId="op-1" online />}
      </Live>,
    );
    const cancel = await screen.findByRole("button", {
      name: "Cancel under attack request",
    });
    expect(screen.getByTestId("action-deck").dataset.actionSeq).toBe("7");
    screen.getByText(/Actions marked in red ask once/);

    fireEvent.click(cancel);
    expect(
      calls.filter((c) => c.method === "ops.request.setStatus"),
    ).toHaveLength(0);
    fireEvent.click(
      screen.getByRole("button", {
        name: "Confirm: Cancel under attack request",
      }),
    );
    await waitFor(() =>
      expect(
        calls.find((c) => c.method === "ops.request.setStatus")?.params,
      ).toMatchObject({
        id: "r1",
        status: "cancelled",
        expectedRevision: 3,
      }),
    );

    fireEvent.click(screen.getByRole("button", { name: "Return to base" }));
    await waitFor(() =>
      expect(calls.some((c) => c.method === "ops.participation.set")).toBe(
        true,
      ),
    );
  });
});

describe("the requests tab", () => {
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
    participations: [{ operationId: "op-1", accountId: "me", revision: 1 }],
  };

  async function tab(answer: Answer) {
    const { h, calls } = hooks((m, p) =>
      m === "ops.snapshot" ? snapshot : answer(m, p),
    );
    const ops = new OpsClient(h);
    await ops.load();
    const outbox = new RequestOutbox(
      () => 1000,
      () => 0.5,
    );
    const roles = { selfId: "me", hasCapability: () => false };
    const runner = { busy: false, run: () => {} };
    const view = renderWithServices(
      <RequestsTab
        ops={ops}
        op={ops.operation("op-1")!}
        roles={roles}
        runner={runner}
        online
        outbox={outbox}
        nameOf={(id) => id}
        now={Date.parse("2026-03-01T18:00:00Z")}
      />,
    );
    return { calls, outbox, view };
  }

  it("draws the escort's shield, which no shipped font has a glyph for", async () => {
    await tab(() => null);
    const escort = screen.getByTestId("request-quick-escort");
    expect(escort.querySelector('svg[data-icon="escort"]')).not.toBeNull();
    expect(escort.textContent).not.toContain("\u26e8");
  });

  it("shows a refused-for-now raise as unconfirmed, and retries it with the same key", async () => {
    let down = true;
    const { calls } = await tab((m) =>
      m === "ops.request.create"
        ? down
          ? new OpsError(503, "unavailable")
          : { id: "req-9" }
        : null,
    );
    fireEvent.click(screen.getByTestId("request-quick-repair"));
    const alert = await screen.findByText(
      /Your Repair request was sent but not confirmed/,
    );
    expect(
      alert
        .closest("[data-request-unconfirmed]")
        ?.getAttribute("data-request-unconfirmed"),
    ).toBe("repair");
    expect(screen.queryByTestId("requests-error")).toBeNull();

    down = false;
    await act(async () => fireEvent.click(screen.getByTestId("request-retry")));
    await waitFor(() =>
      expect(screen.queryByTestId("request-retry")).toBeNull(),
    );
    const keys = calls
      .filter((c) => c.method === "ops.request.create")
      .map((c) => c.params.idempotencyKey);
    expect(keys).toHaveLength(2);
    expect(keys[1]).toBe(keys[0]);
  });

  it("shows a refusal as its sentence and keeps nothing", async () => {
    const { outbox } = await tab(() => new OpsError(403, "forbidden"));
    fireEvent.click(screen.getByTestId("request-quick-medical"));
    expect((await screen.findByTestId("requests-error")).textContent).toBe(
      "You don't have permission to do that.",
    );
    expect(outbox.list()).toHaveLength(0);
  });
});
