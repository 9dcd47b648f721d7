import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { OpsClient } from "../../base/ops/client";
import type { RequestHooks } from "../../base/server/domain";
import { manualClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { chooseValue, offered } from "../../test/select";
import { seriousViolations } from "../../test/axe";
import { type OpsFocus, OperationsPage } from "./OperationsPage";
import { toPct } from "./ParticipationPanel";

type Obj = Record<string, unknown>;

const T = "2026-03-01T18:00:00Z";
const operation = (o: Record<string, unknown> = {}) => ({
  id: "op-1",
  name: "Night Harvest",
  kind: "mining",
  description: "",
  status: "draft",
  scheduledAt: "",
  startedAt: "",
  completedAt: "",
  tacticalBoardId: "",
  commanderId: "boss",
  autoStart: "",
  autoJoin: "prompt",
  createdAt: T,
  revision: 1,
  ...o,
});
const participation = (o: Record<string, unknown> = {}) => ({
  operationId: "op-1",
  accountId: "me",
  unitId: "",
  role: "",
  callsign: "",
  rsvp: "yes",
  checkedInAt: "",
  operationalState: "active",
  stateChangedAt: T,
  stateSource: "player",
  currentAssetLabel: "",
  updatedAt: T,
  revision: 1,
  ...o,
});

/** The page over a client whose server the test answers. */
async function page(
  snapshot: Record<string, unknown>,
  {
    caps = [] as string[],
    answer = (_m: string, _p: Obj): unknown => null,
    focus = null as OpsFocus | null,
  } = {},
) {
  const calls: { method: string; params: Obj }[] = [];
  const listeners = new Set<() => void>();
  const clock = manualClock(Date.parse(T));
  const hooks: RequestHooks = {
    request: async (method, params) => {
      if (method === "ops.snapshot") return { seq: 1, ...snapshot };
      calls.push({ method, params: params as Obj });
      return answer(method, params as Obj);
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
  const view = renderWithServices(
    <OperationsPage
      ops={ops}
      subscribe={(l) => {
        listeners.add(l);
        return () => listeners.delete(l);
      }}
      online
      roles={{ selfId: "me", hasCapability: (c) => caps.includes(c) }}
      nameOf={(id) => id}
      onOpenChannel={() => {}}
      onOpenTactical={() => {}}
      focus={focus}
    />,
  );
  const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
  await flush();
  return { ops, calls, view, flush };
}

const moveButtons = () =>
  screen.queryAllByTestId(/^ops-move-/).map((b) => b.textContent);

describe("the operations page", () => {
  it.each([
    ["draft", ["Publish", "Cancel operation"]],
    ["published", ["Open staging", "Back to draft", "Cancel operation"]],
    ["live", ["Begin completion", "Abort"]],
    ["archived", []],
  ])("a commander of a %s operation is offered %j", async (status, labels) => {
    await page(
      { operations: [operation({ status })] },
      { caps: ["manageOperations"] },
    );
    expect(moveButtons()).toEqual(labels);
  });

  it("opens on the operation and tab it was asked for, not the first one listed", async () => {
    await page(
      {
        operations: [
          operation({ status: "live" }),
          operation({ id: "op-2", name: "Dawn Patrol", status: "published" }),
        ],
      },
      { focus: { operationId: "op-2", tab: "comms", nonce: 1 } },
    );
    const current = screen
      .getAllByTestId("ops-entry")
      .filter((e) => e.getAttribute("aria-current") === "true")
      .map((e) => e.getAttribute("data-operation-id"));
    expect(current).toEqual(["op-2"]);
    expect(
      screen.getByTestId("ops-tab-comms").getAttribute("aria-selected"),
    ).toBe("true");
  });

  it("an ordinary member is offered no moves", async () => {
    await page({ operations: [operation({ status: "live" })] });
    expect(moveButtons()).toEqual([]);
    expect(screen.queryByTestId("ops-new")).toBeNull();
  });

  it("abort asks first; setting the same status again says it already is", async () => {
    const { calls, flush } = await page(
      { operations: [operation({ status: "live", commanderId: "me" })] },
      {
        answer: (_m, p) => ({
          changed: false,
          operation: operation({ status: p.status }),
        }),
      },
    );
    fireEvent.click(screen.getByTestId("ops-move-aborted"));
    expect(calls).toEqual([]);
    const dialog = screen.getByTestId("ops-confirm-move");
    expect(dialog.textContent).toContain(
      "Abort? This ends the operation for everyone.",
    );
    fireEvent.click(within(dialog).getByRole("button", { name: "Abort" }));
    await flush();
    expect(calls).toEqual([
      {
        method: "ops.operation.setStatus",
        params: { id: "op-1", status: "aborted" },
      },
    ]);
    expect(screen.getByTestId("ops-status-line").textContent).toBe(
      "Already Aborted.",
    );
    expect(screen.queryByTestId("ops-confirm-move")).toBeNull();
  });

  it("during staging an ordinary member cannot change their unit; a unit leader can", async () => {
    const units = [
      {
        id: "u1",
        operationId: "op-1",
        name: "Alpha",
        kind: "squadron",
        parentId: "",
        leaderId: "lead",
        supportRadius: 0,
        position: 0,
        createdAt: T,
        revision: 1,
      },
    ];
    const member = await page({
      operations: [operation({ status: "staging" })],
      units,
      participations: [participation()],
    });
    expect(screen.getByTestId("ops-me-unit")).toHaveProperty("disabled", true);
    member.view.unmount();
    await page({
      operations: [operation({ status: "staging" })],
      units: [{ ...units[0], leaderId: "me" }],
      participations: [participation()],
    });
    expect(screen.getByTestId("ops-me-unit")).toHaveProperty("disabled", false);
  });

  it("joining sends rsvp yes; the change shows once its event arrives", async () => {
    const { ops, calls, flush } = await page({
      operations: [operation({ status: "published" })],
    });
    fireEvent.click(screen.getByTestId("ops-join"));
    await flush();
    expect(calls).toEqual([
      {
        method: "ops.participation.set",
        params: {
          operationId: "op-1",
          rsvp: "yes",
          expectedRevision: 0,
          idempotencyKey: expect.stringMatching(/^ops\.participation\.set#/),
        },
      },
    ]);
    expect(screen.getByTestId("ops-join")).toBeTruthy();
    act(() =>
      ops.onEvent({
        seq: 2,
        op: { type: "upsertParticipation", participation: participation() },
      }),
    );
    expect(screen.getByTestId("ops-leave")).toBeTruthy();
    expect(screen.getByTestId("ops-tab-roster").textContent).toBe("Roster (1)");
  });

  it("starter rooms are four creates in order, the chat named with the placeholder kept", async () => {
    const { calls, flush } = await page({
      operations: [operation({ status: "published", commanderId: "me" })],
    });
    fireEvent.click(screen.getByTestId("ops-tab-comms"));
    fireEvent.click(screen.getByTestId("rooms-starter"));
    await flush();
    expect(
      calls.map((c) => [
        c.params.name,
        c.params.kind,
        c.params.channelKind,
        c.params.membership,
        c.params.appearsAt,
        c.params.retention,
        c.params.position,
      ]),
    ).toEqual([
      ["{op} chat", "operations", "text", "all", "published", "keep", 0],
      ["Staging", "operations", "voice", "all", "staging", "delete", 1],
      ["Command", "leaders", "voice", "leaders", "staging", "delete", 2],
      ["chat", "unit", "text", "unit", "live", "delete", 3],
    ]);
  });

  it("a refused write shows its sentence and changes nothing", async () => {
    const { flush } = await page(
      { operations: [operation({ status: "draft", commanderId: "me" })] },
      {
        answer: () => {
          throw { code: 409, message: "stale revision" };
        },
      },
    );
    fireEvent.click(screen.getByTestId("ops-move-published"));
    await flush();
    fireEvent.click(screen.getByTestId("ops-tab-units"));
    expect(screen.getByTestId("ops-error").textContent).toBe(
      "That change conflicts with the current state: stale revision",
    );
    expect(screen.getByTestId("ops-status").textContent).toContain("Draft");
  });

  it("the create form needs a name and selects what the server made", async () => {
    const { calls, flush } = await page(
      { operations: [] },
      {
        caps: ["manageOperations"],
        answer: (_m, p) => operation({ id: "op-9", name: p.name }),
      },
    );
    fireEvent.click(screen.getByTestId("ops-new"));
    fireEvent.click(screen.getByTestId("ops-form-submit"));
    expect(screen.getByTestId("ops-name-error").textContent).toBe(
      "A name is required.",
    );
    fireEvent.change(screen.getByTestId("ops-form-name"), {
      target: { value: "  Dawn Patrol " },
    });
    fireEvent.click(screen.getByTestId("ops-form-submit"));
    await flush();
    expect(calls[0]).toEqual({
      method: "ops.operation.create",
      params: {
        name: "Dawn Patrol",
        kind: "operation",
        description: "",
        scheduledAt: "",
        tacticalBoardId: "",
        autoStart: "",
        autoJoin: "prompt",
      },
    });
    expect(screen.queryByTestId("ops-create-form")).toBeNull();
  });

  it("leadership sets a role inline: Enter sends it trimmed, Escape closes without sending", async () => {
    const { calls, flush } = await page({
      operations: [operation({ status: "live", commanderId: "me" })],
      participations: [participation({ accountId: "ann", callsign: "Anvil" })],
    });
    fireEvent.click(screen.getByRole("button", { name: "Role" }));
    fireEvent.keyDown(screen.getByTestId("roster-role"), { key: "Escape" });
    expect(screen.queryByTestId("roster-role")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Role" }));
    const field = screen.getByTestId("roster-role") as HTMLInputElement;
    fireEvent.change(field, { target: { value: "  medic " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await flush();
    expect(calls).toEqual([
      {
        method: "ops.participation.set",
        params: expect.objectContaining({
          operationId: "op-1",
          accountId: "ann",
          role: "medic",
        }),
      },
    ]);
  });

  it("the start policy is sent as an operation update; without a start there is nothing to schedule", async () => {
    const { calls, flush } = await page({
      operations: [operation({ status: "published", commanderId: "me" })],
    });
    fireEvent.click(screen.getByTestId("ops-tab-comms"));
    const policy = screen.getByTestId("ops-start-policy");
    const [autoStart, autoJoin] = within(policy).getAllByRole("combobox");
    expect(autoStart).toHaveProperty("disabled", true);
    expect(policy.textContent).toContain("No scheduled start.");
    chooseValue(autoJoin!, "connect");
    await flush();
    expect(calls).toEqual([
      {
        method: "ops.operation.update",
        params: { id: "op-1", autoJoin: "connect" },
      },
    ]);
  });

  it.each([
    ["", -1],
    ["abc", -1],
    ["150", 100],
    ["-5", 0],
    ["42.5", 42.5],
  ])("a resource field of %j is sent as %d", (text, value) => {
    expect(toPct(text)).toBe(value);
  });

  it("offers only committed or active assets, their crew stations, and resources once changed", async () => {
    const asset = (id: string, status: string, crew: unknown[] = []) => ({
      id,
      operationId: "op-1",
      ownedAssetId: "",
      label: id,
      unitId: "",
      status,
      loadout: "",
      crew,
      committedBy: "me",
      revision: 1,
    });
    const { calls, flush } = await page({
      operations: [operation({ status: "live" })],
      eventAssets: [
        asset("Cutlass", "active", [{ station: "pilot", accountId: "" }]),
        asset("Prospector", "withdrawn"),
      ],
      participations: [
        participation({
          currentAssetId: "Cutlass",
          fuelPct: 80,
          ammoPct: -1,
          hullPct: -1,
        }),
      ],
    });
    const options = (id: string) => offered(screen.getByTestId(id));
    expect(options("ops-me-asset")).toEqual(["", "Cutlass"]);
    expect(options("ops-me-station")).toEqual(["", "pilot"]);
    const update = () => screen.getAllByRole("button", { name: "Update" })[1]!;
    expect(update()).toHaveProperty("disabled", true);
    fireEvent.change(screen.getByRole("spinbutton", { name: "Hull" }), {
      target: { value: "120" },
    });
    expect(update()).toHaveProperty("disabled", false);
    fireEvent.click(update());
    await flush();
    expect(calls[0]!.params).toMatchObject({
      fuelPct: 80,
      ammoPct: -1,
      hullPct: 100,
    });
  });

  it("a ship already committed and active is not offered again; a repeated crew station is not added", async () => {
    const { calls, flush } = await page(
      {
        operations: [operation({ status: "live" })],
        participations: [participation()],
        eventAssets: [
          {
            id: "ea-1",
            operationId: "op-1",
            ownedAssetId: "own-1",
            label: "Cutlass",
            unitId: "",
            status: "active",
            loadout: "",
            crew: [{ station: "pilot", accountId: "" }],
            committedBy: "me",
            revision: 1,
          },
        ],
      },
      {
        answer: (method) =>
          method === "ops.hangar.list"
            ? [
                {
                  id: "own-1",
                  definitionName: "Cutlass Black",
                  nickname: "",
                  ownerId: "me",
                },
                {
                  id: "own-2",
                  definitionName: "Prospector",
                  nickname: "Digger",
                  ownerId: "me",
                },
              ]
            : null,
      },
    );
    fireEvent.click(screen.getByTestId("ops-tab-assets"));
    await flush();
    expect(offered(screen.getByTestId("assets-mine"), "label")).toEqual([
      "Pick a ship",
      "Prospector · Digger",
    ]);
    calls.length = 0;
    const add = screen.getByTestId("asset-add-station");
    fireEvent.change(add, { target: { value: " pilot " } });
    fireEvent.keyDown(add, { key: "Enter" });
    await flush();
    expect(calls).toEqual([]);
    fireEvent.change(add, { target: { value: "turret 1" } });
    fireEvent.keyDown(add, { key: "Enter" });
    await flush();
    expect(calls).toEqual([
      {
        method: "ops.eventAsset.update",
        params: {
          id: "ea-1",
          crew: [
            { station: "pilot", accountId: "" },
            { station: "turret 1", accountId: "" },
          ],
        },
      },
    ]);
  });

  it("has no serious accessibility findings", async () => {
    const { view } = await page({
      operations: [operation({ status: "live", commanderId: "me" })],
      participations: [participation()],
    });
    expect(await seriousViolations(view.container)).toEqual([]);
  });
});
