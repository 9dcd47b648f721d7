import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { useEffect, useReducer } from "react";
import { describe, expect, it } from "vitest";
import { RequestOutbox } from "../../base/orders/outbox";
import { renderWithServices } from "../../test/render";
import { orgServer } from "../../test/orgServer";
import { ActionDeck } from "./ActionDeck";
import { RequestsTab } from "./RequestsTab";

const org = orgServer();

/** Draws its child again whenever the connection says something changed. */
function Live({
  subscribe,
  children,
}: {
  subscribe: (listener: () => void) => () => void;
  children: () => React.ReactNode;
}) {
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribe(refresh), [subscribe]);
  return <>{children()}</>;
}

const operation = {
  id: "op-1",
  name: "Op",
  status: "live",
  commanderId: "boss",
  revision: 1,
};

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
    org.server().seed({
      ops: { seq: list.opsSeq, operations: [operation] },
      actions: list.actions,
    });
    const me = await org.member("ada");
    const subscribe = (l: () => void) => me.connection.subscribe(l);
    renderWithServices(
      <Live subscribe={subscribe}>
        {() => (
          <ActionDeck
            actions={me.connection.actions}
            operationId="op-1"
            online
          />
        )}
      </Live>,
    );
    const calls = () => me.requests();
    const cancel = await screen.findByRole("button", {
      name: "Cancel under attack request",
    });
    expect(screen.getByTestId("action-deck").dataset.actionSeq).toBe("7");
    screen.getByText(/Actions marked in red ask once/);

    fireEvent.click(cancel);
    expect(me.requests("ops.request.setStatus")).toHaveLength(0);
    fireEvent.click(
      screen.getByRole("button", {
        name: "Confirm: Cancel under attack request",
      }),
    );
    await waitFor(() =>
      expect(me.requests("ops.request.setStatus")[0]?.params).toMatchObject({
        id: "r1",
        status: "cancelled",
        expectedRevision: 3,
      }),
    );

    fireEvent.click(screen.getByRole("button", { name: "Return to base" }));
    await waitFor(() =>
      expect(calls().some((c) => c.method === "ops.participation.set")).toBe(
        true,
      ),
    );
  });
});

describe("the requests tab", () => {
  async function tab() {
    org.server().seed({
      ops: {
        operations: [operation],
        participations: [
          { operationId: "op-1", accountId: "ada", revision: 1 },
        ],
      },
    });
    const me = await org.member("ada");
    const ops = me.connection.ops;
    await ops.load();
    const outbox = new RequestOutbox(
      () => 1000,
      () => 0.5,
    );
    const roles = { selfId: "ada", hasCapability: () => false };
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
    return { me, outbox, view };
  }

  it("draws the escort's shield, which no shipped font has a glyph for", async () => {
    await tab();
    const escort = screen.getByTestId("request-quick-escort");
    expect(escort.querySelector('svg[data-icon="escort"]')).not.toBeNull();
    expect(escort.textContent).not.toContain("\u26e8");
  });

  it("shows a refused-for-now raise as unconfirmed, and retries it with the same key", async () => {
    const { me } = await tab();
    org.server().fault("deny", {
      method: "ops.request.create",
      code: 503,
      message: "unavailable",
    });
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

    org.server().clearFaults();
    await act(async () => fireEvent.click(screen.getByTestId("request-retry")));
    await waitFor(() =>
      expect(screen.queryByTestId("request-retry")).toBeNull(),
    );
    const keys = me
      .requests("ops.request.create")
      .map((c) => c.params.idempotencyKey);
    expect(keys).toHaveLength(2);
    expect(keys[1]).toBe(keys[0]);
  });

  it("shows a refusal as its sentence and keeps nothing", async () => {
    const { outbox } = await tab();
    org.server().fault("deny", {
      method: "ops.request.create",
      code: 403,
      message: "forbidden",
    });
    fireEvent.click(screen.getByTestId("request-quick-medical"));
    expect((await screen.findByTestId("requests-error")).textContent).toBe(
      "You don't have permission to do that.",
    );
    expect(outbox.list()).toHaveLength(0);
  });
});
