import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { chooseValue, offered } from "../../test/select";
import { seriousViolations } from "../../test/axe";
import { orgServer } from "../../test/orgServer";
import { type OpsFocus, OperationsPage } from "./OperationsPage";
import { toPct } from "./ParticipationPanel";

const org = orgServer();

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

/**
 * The page for the member "me" (or `self`) over the test server holding
 * `snapshot`. `writes()` gives the operations requests sent after the page
 * drew, apart from snapshot loads; the connection's own loads of other areas
 * are not the page's doing.
 */
async function page(
  snapshot: Record<string, unknown>,
  {
    caps = [] as string[],
    focus = null as OpsFocus | null,
    self = "me",
    hangar = undefined as Record<string, unknown>[] | undefined,
  } = {},
) {
  org
    .server()
    .seed({ ops: snapshot, ...(hangar ? { hangar: { [self]: hangar } } : {}) });
  const me = await org.member(self, caps);
  const ops = me.connection.ops;
  await ops.load();
  const view = renderWithServices(
    <OperationsPage
      ops={ops}
      subscribe={(l) => me.connection.subscribe(l)}
      online
      roles={{
        selfId: me.id,
        hasCapability: (c) => me.connection.hasCapability(c),
      }}
      nameOf={(id) => id}
      onOpenChannel={() => {}}
      onOpenTactical={() => {}}
      focus={focus}
    />,
  );
  await act(async () => {});
  const sent = () =>
    me
      .requests()
      .filter(
        (r) => r.method.startsWith("ops.") && r.method !== "ops.snapshot",
      );
  let seen = sent().length;
  const writes = () => sent().slice(seen);
  /** From now on `writes()` starts afresh. */
  const mark = () => {
    seen = sent().length;
  };
  return { me, view, writes, mark };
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
    const { me, writes } = await page({
      operations: [operation({ status: "live", commanderId: "me" })],
    });
    // Another commander aborted it a moment ago; that change has not
    // reached this page yet.
    org.server().core.store.ops.operations[0].status = "aborted";
    fireEvent.click(screen.getByTestId("ops-move-aborted"));
    await me.arrived();
    expect(writes()).toEqual([]);
    const dialog = screen.getByTestId("ops-confirm-move");
    expect(dialog.textContent).toContain(
      "Abort? This ends the operation for everyone.",
    );
    fireEvent.click(within(dialog).getByRole("button", { name: "Abort" }));
    await waitFor(() =>
      expect(screen.getByTestId("ops-status-line").textContent).toBe(
        "Already Aborted.",
      ),
    );
    expect(writes()).toMatchObject([
      {
        method: "ops.operation.setStatus",
        params: { id: "op-1", status: "aborted" },
      },
    ]);
    expect(screen.queryByTestId("ops-confirm-move")).toBeNull();
  });

  it("during staging an ordinary member cannot change their unit; a unit leader can", async () => {
    const snapshot = {
      operations: [operation({ status: "staging" })],
      units: [
        {
          id: "u1",
          operationId: "op-1",
          name: "Alpha",
          kind: "squadron",
          leaderId: "lead",
        },
      ],
      participations: [participation(), participation({ accountId: "lead" })],
    };
    const member = await page(snapshot);
    expect(screen.getByTestId("ops-me-unit")).toHaveProperty("disabled", true);
    member.view.unmount();
    await page(snapshot, { self: "lead" });
    expect(screen.getByTestId("ops-me-unit")).toHaveProperty("disabled", false);
  });

  it("joining sends rsvp yes; the change shows once its event arrives", async () => {
    const { writes } = await page({
      operations: [operation({ status: "published" })],
    });
    // The write is held so its event cannot arrive before the test looks.
    org.server().fault("hang", { method: "ops.participation.set" });
    fireEvent.click(screen.getByTestId("ops-join"));
    await waitFor(() =>
      expect(writes()).toEqual([
        {
          method: "ops.participation.set",
          params: {
            operationId: "op-1",
            rsvp: "yes",
            expectedRevision: 0,
            idempotencyKey: expect.stringMatching(/^ops\.participation\.set#/),
          },
        },
      ]),
    );
    expect(screen.getByTestId("ops-join")).toBeTruthy();
    await act(async () => {
      await org.server().pushOps({
        type: "upsertParticipation",
        participation: participation(),
      });
    });
    await waitFor(() => expect(screen.getByTestId("ops-leave")).toBeTruthy());
    expect(screen.getByTestId("ops-tab-roster").textContent).toBe("Roster (1)");
  });

  it("starter rooms are four creates in order, the chat named with the placeholder kept", async () => {
    const { writes } = await page({
      operations: [operation({ status: "published", commanderId: "me" })],
    });
    fireEvent.click(screen.getByTestId("ops-tab-comms"));
    fireEvent.click(screen.getByTestId("rooms-starter"));
    await waitFor(() => expect(writes()).toHaveLength(4));
    expect(
      writes().map((c) => [
        c.method,
        c.params.name,
        c.params.kind,
        c.params.channelKind,
        c.params.membership,
        c.params.appearsAt,
        c.params.retention,
        c.params.position,
      ]),
    ).toEqual(
      [
        ["{op} chat", "operations", "text", "all", "published", "keep", 0],
        ["Staging", "operations", "voice", "all", "staging", "delete", 1],
        ["Command", "leaders", "voice", "leaders", "staging", "delete", 2],
        ["chat", "unit", "text", "unit", "live", "delete", 3],
      ].map((row) => ["ops.roomTemplate.create", ...row]),
    );
  });

  it("a refused write shows its sentence and changes nothing", async () => {
    await page({
      operations: [operation({ status: "draft", commanderId: "me" })],
    });
    org.server().fault("deny", {
      method: "ops.operation.setStatus",
      code: 409,
      message: "stale revision",
    });
    fireEvent.click(screen.getByTestId("ops-move-published"));
    fireEvent.click(screen.getByTestId("ops-tab-units"));
    await waitFor(() =>
      expect(screen.getByTestId("ops-error").textContent).toBe(
        "That change conflicts with the current state: stale revision",
      ),
    );
    expect(screen.getByTestId("ops-status").textContent).toContain("Draft");
  });

  it("the create form needs a name and selects what the server made", async () => {
    const { writes } = await page(
      { operations: [] },
      { caps: ["manageOperations"] },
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
    await waitFor(() =>
      expect(screen.queryByTestId("ops-create-form")).toBeNull(),
    );
    expect(writes()[0]).toEqual({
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
    await waitFor(() =>
      expect(
        screen
          .getAllByTestId("ops-entry")
          .filter((e) => e.getAttribute("aria-current") === "true")
          .map((e) => e.textContent),
      ).toEqual([expect.stringContaining("Dawn Patrol")]),
    );
  });

  it("leadership sets a role inline: Enter sends it trimmed, Escape closes without sending", async () => {
    const { writes } = await page({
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
    await waitFor(() => expect(writes()).toHaveLength(1));
    expect(writes()).toEqual([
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
    const { writes } = await page({
      operations: [operation({ status: "published", commanderId: "me" })],
    });
    fireEvent.click(screen.getByTestId("ops-tab-comms"));
    const policy = screen.getByTestId("ops-start-policy");
    const [autoStart, autoJoin] = within(policy).getAllByRole("combobox");
    expect(autoStart).toHaveProperty("disabled", true);
    expect(policy.textContent).toContain("No scheduled start.");
    chooseValue(autoJoin!, "connect");
    await waitFor(() => expect(writes()).toHaveLength(1));
    expect(writes()).toEqual([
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
    const { me } = await page({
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
    await waitFor(() =>
      expect(me.requests("ops.participation.set")).toHaveLength(1),
    );
    expect(me.requests("ops.participation.set")[0]!.params).toMatchObject({
      fuelPct: 80,
      ammoPct: -1,
      hullPct: 100,
    });
  });

  it("a ship already committed and active is not offered again; a repeated crew station is not added", async () => {
    const { writes, mark } = await page(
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
        hangar: [
          { id: "own-1", definitionName: "Cutlass Black", nickname: "" },
          { id: "own-2", definitionName: "Prospector", nickname: "Digger" },
        ],
      },
    );
    fireEvent.click(screen.getByTestId("ops-tab-assets"));
    await waitFor(() =>
      expect(offered(screen.getByTestId("assets-mine"), "label")).toEqual([
        "Pick a ship",
        "Prospector · Digger",
      ]),
    );
    mark();
    const add = screen.getByTestId("asset-add-station");
    fireEvent.change(add, { target: { value: " pilot " } });
    fireEvent.keyDown(add, { key: "Enter" });
    fireEvent.change(add, { target: { value: "turret 1" } });
    fireEvent.keyDown(add, { key: "Enter" });
    // Only the second station is sent: had the first gone out, it would
    // be the first write.
    await waitFor(() => expect(writes()).toHaveLength(1));
    expect(writes()).toEqual([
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

describe("a long roster", () => {
  it("draws the participants near the view; the keys walk them all, the focused one kept", async () => {
    const id = (i: number) => `p${String(i).padStart(4, "0")}`;
    await page({
      operations: [operation({ status: "live" })],
      units: [
        {
          id: "u1",
          operationId: "op-1",
          name: "Alpha",
          kind: "squadron",
          leaderId: "",
        },
      ],
      participations: Array.from({ length: 2000 }, (_, i) =>
        participation({ accountId: id(i), unitId: i < 3 ? "u1" : "" }),
      ),
    });
    // The roster scrolls with the page's detail pane; it is found when the
    // roster mounts.
    fireEvent.click(screen.getByTestId("ops-tab-comms"));
    const pane = document.querySelector<HTMLElement>(".cv-ops-main")!;
    pane.style.overflowY = "auto";
    fireEvent.click(screen.getByTestId("ops-tab-roster"));

    const rows = () => screen.getAllByTestId("roster-member");
    const place = (el: Element) => [
      el.getAttribute("data-account-id"),
      el.getAttribute("aria-posinset"),
      el.getAttribute("aria-setsize"),
    ];
    expect(rows().length).toBeLessThan(100);
    expect(
      rows()
        .filter((r) => r.tabIndex === 0)
        .map(place),
    ).toEqual([["p0000", "1", "3"]]);

    const user = userEvent.setup();
    act(() => rows()[0]!.focus());
    // Down from the unit's last member passes its heading to the next group.
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}");
    expect(place(document.activeElement!)).toEqual(["p0003", "1", "1997"]);
    await user.keyboard("{End}");
    const last = document.activeElement as HTMLElement;
    expect(place(last)).toEqual(["p1999", "1997", "1997"]);
    expect(rows().length).toBeLessThan(100);

    // Scrolled back to the top, the focused row is still there, still focused.
    act(() => {
      pane.scrollTop = 0;
      fireEvent.scroll(pane);
    });
    expect(rows().map(place)).toContainEqual(["p0000", "1", "3"]);
    expect(last.isConnected).toBe(true);
    expect(document.activeElement).toBe(last);

    await user.keyboard("{Home}");
    expect(place(document.activeElement!)).toEqual(["p0000", "1", "3"]);
  });
});
