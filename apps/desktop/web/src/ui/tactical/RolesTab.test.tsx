import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { normalizeSnapshot } from "../../base/tactical/model";
import { TacticalStore } from "../../base/tactical/store";
import { manualClock } from "../../test/env";
import { renderWithServices } from "../../test/render";
import { chooseValue } from "../../test/select";
import { RolesSourceContext, RolesTab } from "./RolesTab";

type Obj = Record<string, unknown>;
const P = "commander.tactical.";
const NAMES: Record<string, string> = { "acc-me": "Me", "acc-ada": "Ada" };

const authorityOf = (role: string, capabilities: string[]) => ({
  role,
  assignment: null,
  grants: [],
  capabilities,
  enforcement: "observe",
});

function setup(role = "commander", capabilities = ["tactical.board.roles"]) {
  const clock = manualClock(1000);
  const sent: { method: string; params: Obj }[] = [];
  const authority = authorityOf(role, capabilities);
  const answers: Record<string, (p: Obj) => unknown> = {
    myAuthority: () => authority,
    listRoles: () => [
      { accountId: "acc-me", role: "commander" },
      { accountId: "acc-ada", role: "operator" },
      { role: "owner" },
    ],
    listGrants: () => [
      {
        accountId: "acc-ada",
        capability: "tactical.zone.edit",
        scopeKind: "board",
        scopeRef: "",
        mode: "grant",
      },
      { accountId: "acc-ada", capability: { bad: 1 }, scopeKind: "board" },
    ],
    adminAudit: () => [
      {
        id: "a1",
        kind: "denial",
        actorId: "acc-ada",
        targetId: "",
        action: "commander.tactical.moveNode",
        detail: "no",
        createdAt: "2026-03-01T20:00:00Z",
      },
      "junk",
    ],
  };
  const store = new TacticalStore({
    request: async (method, params) => {
      sent.push({ method, params: params as Obj });
      const answer = answers[method.slice(P.length)];
      return answer ? answer(params as Obj) : null;
    },
    isOnline: () => true,
    selfId: () => "acc-me",
    timers: clock,
    now: clock.now,
  });
  const of = (method: string) =>
    sent.filter((s) => s.method === P + method).map((s) => s.params);
  const snapshot = normalizeSnapshot({
    boardId: "b1",
    board: { id: "b1", name: "B" },
    wings: [{ id: "wing-1", name: "Alpha", memberIds: [] }],
    assignments: [
      {
        id: "asg-1",
        accountId: "acc-ada",
        assignment: "Alpha lead",
        wingId: "wing-1",
        teamRef: "",
        revision: 1,
      },
    ],
  })!;
  const draw = async () => {
    const loaded = await store.loadAuthority("b1");
    renderWithServices(
      <RolesSourceContext.Provider value={{ present: () => ["acc-bo"] }}>
        <RolesTab
          tactical={store}
          snapshot={snapshot}
          authority={loaded}
          selfId="acc-me"
          nameOf={(id) => NAMES[id] ?? id}
        />
      </RolesSourceContext.Provider>,
    );
  };
  return {
    store,
    of,
    draw,
  };
}

describe("the Roles tab", () => {
  it("shows the board's lists, one bad row costing only that row", async () => {
    const t = setup();
    await t.draw();
    await screen.findByText("Ada denied moveNode — no");
    expect(
      screen.getByRole("combobox", { name: "Role of Ada" }).textContent,
    ).toContain("operator");
    screen.getByText("grant tactical.zone.edit board → Ada");
    screen.getByText("Ada — “Alpha lead” · Alpha");
    // The row without an account and the grant without a capability are gone.
    expect(document.querySelectorAll(".cv-tactical-rows li")).toHaveLength(
      2 + 1 + 1,
    );
    expect(document.querySelectorAll(".cv-tactical-audit li")).toHaveLength(1);
  });

  it("sends each change and reads the lists again after role and grant changes", async () => {
    const t = setup();
    await t.draw();
    await screen.findByText("Ada denied moveNode — no");
    expect(t.of("listRoles")).toHaveLength(1);

    chooseValue(screen.getByRole("combobox", { name: "Role of Ada" }), "xo");
    await waitFor(() => expect(t.of("listRoles")).toHaveLength(2));
    expect(t.of("setRole")).toEqual([
      { boardId: "b1", accountId: "acc-ada", role: "xo" },
    ]);

    fireEvent.click(
      screen.getByRole("button", { name: "Remove this grant/revocation" }),
    );
    await waitFor(() => expect(t.of("listGrants")).toHaveLength(3));
    expect(t.of("removeGrant")).toEqual([
      {
        boardId: "b1",
        accountId: "acc-ada",
        capability: "tactical.zone.edit",
        scopeKind: "board",
        scopeRef: "",
      },
    ]);

    // The present account is offered beside those the board names.
    fireEvent.click(screen.getByRole("button", { name: "+ assignment" }));
    chooseValue(screen.getByRole("combobox", { name: "Account" }), "acc-bo");
    fireEvent.change(screen.getByRole("textbox", { name: "Assignment" }), {
      target: { value: "  Bravo lead " },
    });
    fireEvent.click(screen.getByRole("button", { name: "Set" }));
    await waitFor(() =>
      expect(t.of("setAssignment")).toEqual([
        { boardId: "b1", accountId: "acc-bo", assignment: "Bravo lead" },
      ]),
    );
  });

  it("shows the new stage once the server took it", async () => {
    const t = setup();
    await t.draw();
    await screen.findByText("Ada denied moveNode — no");
    fireEvent.click(screen.getByRole("button", { name: "off" }));
    await waitFor(() =>
      expect(t.of("setEnforcement")).toEqual([{ boardId: "b1", stage: "off" }]),
    );
    await waitFor(() => expect(t.of("myAuthority")).toHaveLength(2));
  });

  it("reads the lists again when the caller's authority changes", async () => {
    const t = setup();
    await t.draw();
    await screen.findByText("Ada denied moveNode — no");
    act(() =>
      t.store.events.tacticalAuthorityChanged({
        boardId: "b1",
        accountId: "acc-me",
      }),
    );
    await waitFor(() => expect(t.of("listRoles")).toHaveLength(2));
  });

  it("asks nothing of a caller who cannot manage roles", async () => {
    const t = setup("xo", []);
    await t.draw();
    screen.getByText("No explicit role rows (board default applies).");
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect([
      ...t.of("listRoles"),
      ...t.of("listGrants"),
      ...t.of("adminAudit"),
    ]).toEqual([]);
  });
});
