import { describe, expect, it } from "vitest";
import type { Presence } from "../server/presence";
import { PaneRows } from "./paneMembers";

describe("member pane rows", () => {
  const roles = [
    { id: "role-member", name: "Member", color: "#111111", position: 9 },
    { id: "role-officer", name: "Officer", color: "#aa0000", position: 2 },
    { id: "role-pilot", name: "Pilot", color: "not a colour", position: 1 },
  ];
  const presences = new Map<string, Presence>([
    [
      "u1",
      {
        userId: "u1",
        state: "idle",
        customStatus: { emoji: "🚀", text: "flying" },
        activity: { name: "Star Game" },
      },
    ],
  ]);

  it("takes each member's roles by position, the presence, the status and the game", () => {
    const rows = new PaneRows().of(
      [
        {
          id: "u1",
          displayName: "Ana",
          roleIds: ["role-member", "role-officer", "role-pilot", "role-gone"],
        },
        { id: "u2", username: "bea", roleIds: ["role-member"] },
        { id: 7, displayName: "no text id" },
        { id: "u3" },
      ],
      roles,
      presences,
    );
    expect(rows).toEqual([
      {
        id: "u1",
        name: "Ana",
        presence: "idle",
        // The coloured role highest in place; the named one skips plain members.
        roleColour: "#aa0000",
        roleName: "Pilot",
        statusText: "🚀 flying",
        game: "Star Game",
        image: null,
      },
      {
        id: "u2",
        name: "bea",
        presence: "offline",
        roleColour: "#111111",
        roleName: null,
        statusText: "",
        game: null,
        image: null,
      },
      {
        id: "u3",
        name: "u3",
        presence: "offline",
        roleColour: null,
        roleName: null,
        statusText: "",
        game: null,
        image: null,
      },
    ]);
  });

  it("rebuilds only the rows whose presence changed, and gives the same list when none did", () => {
    const members = [
      { id: "u1", displayName: "Ana" },
      { id: "u2", displayName: "Bea" },
    ];
    const live = new Map(presences);
    const rows = new PaneRows();
    const first = rows.of(members, roles, live);
    expect(rows.of(members, roles, live)).toBe(first);

    // Changed in place, as presence events change it.
    live.set("u2", {
      userId: "u2",
      state: "online",
      customStatus: null,
      activity: null,
    });
    const second = rows.of(members, roles, live);
    expect(second).not.toBe(first);
    expect(second[0]).toBe(first[0]);
    expect(second.map((r) => r.presence)).toEqual(["idle", "online"]);

    // New members or roles are a fresh build.
    const renamed = [{ id: "u1", displayName: "Ana B" }, members[1]!];
    expect(rows.of(renamed, roles, live)[0]!.name).toBe("Ana B");
  });
});
