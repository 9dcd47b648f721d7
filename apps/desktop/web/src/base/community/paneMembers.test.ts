import { describe, expect, it } from "vitest";
import type { Presence } from "../server/presence";
import { paneMembers } from "./paneMembers";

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
    const rows = paneMembers(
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
});
