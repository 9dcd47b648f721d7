import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { TacticalAuthority } from "../../base/tactical/authority";
import { renderWithServices } from "../../test/render";
import { chooseValue } from "../../test/select";
import { AuthorityChip } from "./AuthorityChip";
import { type RolesPanelProps, RolesPanel } from "./RolesPanel";

const NAMES: Record<string, string> = { "acc-me": "Me", "acc-ada": "Ada" };

function panel(patch: Partial<RolesPanelProps> = {}) {
  const props: RolesPanelProps = {
    enforcement: "observe",
    roles: [],
    assignments: [],
    grants: [],
    audit: [],
    wings: [{ id: "wing-1", name: "Alpha" }],
    accounts: ["acc-ada", "acc-me", "acc-0123456789abcdefXYZ"],
    selfId: "acc-me",
    nameOf: (id) => NAMES[id],
    onSetEnforcement: vi.fn(),
    onSetRole: vi.fn(),
    onSetAssignment: vi.fn(),
    onClearAssignment: vi.fn(),
    onSetGrant: vi.fn(),
    onRemoveGrant: vi.fn(),
    ...patch,
  };
  renderWithServices(<RolesPanel {...props} />);
  return props;
}

describe("the Roles panel", () => {
  it("goes to enforce only on a second press, and leaves it with one", () => {
    const p = panel();
    fireEvent.click(screen.getByRole("button", { name: "enforce" }));
    expect(p.onSetEnforcement).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Confirm enforce?" }));
    expect(p.onSetEnforcement).toHaveBeenCalledWith("enforce");

    fireEvent.click(screen.getByRole("button", { name: "enforce" }));
    fireEvent.click(screen.getByRole("button", { name: "off" }));
    expect(p.onSetEnforcement).toHaveBeenLastCalledWith("off");
    expect(screen.getByRole("button", { name: "enforce" })).toBeTruthy();
  });

  it("warns while enforcing and says when the lists are empty", () => {
    panel({ enforcement: "enforce" });
    expect(screen.getByRole("note").textContent).toContain(
      "CORVALEN_TACTICAL_ENFORCEMENT_OVERRIDE=observe",
    );
    screen.getByText("No explicit role rows (board default applies).");
    screen.getByText("No authority changes or denials recorded.");
  });

  it("marks the caller's own role and keeps it fixed", () => {
    const p = panel({
      roles: [
        { accountId: "acc-me", role: "owner" },
        { accountId: "acc-ada", role: "operator" },
      ],
    });
    screen.getByText("Me (you)");
    const own = screen.getByRole("combobox", { name: "Role of Me" });
    expect(own.getAttribute("title")).toBe("You cannot change your own role");
    expect(
      own.hasAttribute("disabled") ||
        own.getAttribute("aria-disabled") === "true",
    ).toBe(true);
    chooseValue(screen.getByRole("combobox", { name: "Role of Ada" }), "xo");
    expect(p.onSetRole).toHaveBeenCalledWith("acc-ada", "xo");
  });

  it("lists assignments and grants with the name fallback, and removes them", () => {
    const grant = {
      accountId: "acc-0123456789abcdefXYZ",
      capability: "tactical.unit.edit",
      scopeKind: "wing",
      scopeRef: "wing-0123456789abcdef",
      mode: "revoke" as const,
    };
    const p = panel({
      assignments: [
        { accountId: "acc-ada", assignment: "Lead", wingId: "wing-1" },
      ],
      grants: [grant],
    });
    screen.getByText("Ada — “Lead” · Alpha");
    screen.getByText(
      "revoke tactical.unit.edit wing:wing-012345678… → acc-0123456789ab…",
    );
    fireEvent.click(
      screen.getByRole("button", {
        name: "Clear assignment (removes scoped capabilities)",
      }),
    );
    expect(p.onClearAssignment).toHaveBeenCalledWith("acc-ada");
    fireEvent.click(
      screen.getByRole("button", { name: "Remove this grant/revocation" }),
    );
    expect(p.onRemoveGrant).toHaveBeenCalledWith(grant);
  });

  it("sets an assignment with a trimmed label and no wing unless one is chosen", () => {
    const p = panel();
    fireEvent.click(screen.getByRole("button", { name: "+ assignment" }));
    const set = screen.getByRole("button", {
      name: "Set",
    }) as HTMLButtonElement;
    expect(set.disabled).toBe(true);
    chooseValue(screen.getByRole("combobox", { name: "Account" }), "acc-ada");
    fireEvent.change(screen.getByPlaceholderText("Alpha Wing Lead…"), {
      target: { value: "  Lead  " },
    });
    fireEvent.click(set);
    expect(p.onSetAssignment).toHaveBeenCalledWith({
      accountId: "acc-ada",
      assignment: "Lead",
    });
  });

  it("applies a grant from the defaults", () => {
    const p = panel();
    fireEvent.click(screen.getByRole("button", { name: "+ grant / revoke" }));
    chooseValue(screen.getByRole("combobox", { name: "Account" }), "acc-ada");
    fireEvent.click(screen.getByRole("button", { name: "Apply" }));
    expect(p.onSetGrant).toHaveBeenCalledWith({
      accountId: "acc-ada",
      capability: "tactical.board.view",
      scopeKind: "board",
      scopeRef: "",
      mode: "grant",
    });
  });

  it("draws the admin audit with denials apart and an empty actor as the system", () => {
    panel({
      audit: [
        {
          id: "a1",
          kind: "denial",
          actorId: "acc-ada",
          targetId: "unit-1",
          action: "commander.tactical.createUnit",
          detail: "role 'operator' does not hold 'tactical.unit.create'",
          createdAt: "2026-12-14T10:00:00Z",
        },
        {
          id: "a2",
          kind: "authority",
          actorId: "",
          targetId: "acc-ada",
          action: "setRole",
          detail: "xo",
          createdAt: "2026-12-14T10:00:01Z",
        },
      ],
    });
    const [denial, change] = screen.getAllByRole("listitem");
    expect(denial.className).toBe("cv-tactical-denial");
    expect(denial.textContent).toMatch(
      /Ada denied createUnit — role 'operator' does not hold 'tactical.unit.create'$/,
    );
    expect(change.textContent).toMatch(/system setRole → Ada — xo$/);
  });
});

describe("the authority chip", () => {
  const authority: TacticalAuthority = {
    role: "wing_leader",
    assignment: { assignment: "Alpha Lead", wingId: "wing-1", teamRef: null },
    grants: [
      {
        accountId: "acc-me",
        capability: "tactical.zone.edit",
        scopeKind: "wing",
        scopeRef: "wing-1",
        mode: "grant",
      },
    ],
    capabilities: ["tactical.ping.send", "tactical.board.view"],
    enforcement: "observe",
  };

  it("shows role and assignment, opens what they allow and closes on Escape", () => {
    renderWithServices(<AuthorityChip authority={authority} />);
    const chip = screen.getByRole("button", {
      name: "⛨ wing_leader · Alpha Lead",
    });
    expect(chip.title).toBe(
      "My authority on this board (role · assignment; click for capabilities)",
    );
    fireEvent.click(chip);
    const dialog = screen.getByRole("dialog", { name: "My authority" });
    expect(
      within(dialog)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual([
      "tactical.board.view",
      "tactical.ping.send",
      "grant · tactical.zone.edit (wing:wing-1)",
    ]);
    within(dialog).getByText("Capabilities (2)");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
