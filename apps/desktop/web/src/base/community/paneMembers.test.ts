import { describe, expect, it } from "vitest";
import type { Presence } from "../server/presence";
import { ChangeLog } from "../kit/changeLog";
import type { MemberGroups } from "./memberGroups";
import { type PaneMember, PaneRows } from "./paneMembers";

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
    ).members;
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
        // Named by neither: the pane draws a neutral word, never the id.
        name: "",
        presence: "offline",
        roleColour: null,
        roleName: null,
        statusText: "",
        game: null,
        image: null,
      },
    ]);
  });

  // Each step's changes, then the groups must equal a build from scratch.
  const steps: [string, [string, string][]][] = [
    ["one comes online", [["c", "online"]]],
    ["one goes offline", [["a", "offline"]]],
    ["a move within the present", [["b", "away"]]],
    [
      "the last present goes offline",
      [
        ["b", "offline"],
        ["c", "offline"],
      ],
    ],
    ["the first present again", [["d", "idle"]]],
    ["a presence for no member", [["zz", "online"]]],
    [
      "one changes twice",
      [
        ["a", "online"],
        ["a", "away"],
      ],
    ],
    ["the same presence again", [["d", "idle"]]],
    [
      "everyone online",
      [
        ["a", "online"],
        ["b", "online"],
        ["c", "online"],
      ],
    ],
  ];
  const shape = (g: MemberGroups<PaneMember>) => ({
    online: g.online.map((r) => `${r.id}:${r.presence}`).join(" "),
    offline: g.offline.map((r) => r.id).join(" "),
    keys: g.keys.join(" "),
  });

  // A log that reaches back, and one so short that every step walks all.
  it.each([4096, 1])(
    "moves the rows the changes name as building all again would (log of %i)",
    (limit) => {
      const members = ["d", "c", "b", "a"].map((id) => ({
        id,
        displayName: id.toUpperCase(),
      }));
      const live = new Map<string, Presence>();
      const log = new ChangeLog<string>(limit);
      const set = (id: string, state: string) => {
        live.set(id, {
          userId: id,
          state: state as Presence["state"],
          customStatus: null,
          activity: null,
        });
        log.note(id);
      };
      set("a", "online");
      set("b", "idle");
      const rows = new PaneRows();
      let groups = rows.of(members, roles, live, log);
      for (const [what, changes] of steps) {
        const before = [...groups.members];
        for (const [id, state] of changes) set(id, state);
        groups = rows.of(members, roles, live, log);
        const whole = new PaneRows().of(members, roles, new Map(live));
        expect(shape(groups), what).toEqual(shape(whole));
        // Rows no change named are the same objects.
        groups.members.forEach((row, i) => {
          if (!changes.some(([id]) => id === row.id))
            expect(row, what).toBe(before[i]);
        });
      }
      // Nothing changed: the same groups, so the pane has nothing to do.
      expect(rows.of(members, roles, live, log)).toBe(groups);
      // A new list of presences (a snapshot) or of members is built again.
      const renamed = [{ id: "a", displayName: "Ana" }, ...members.slice(1)];
      const fresh = rows.of(renamed, roles, new Map(), log);
      expect(fresh.members.find((r) => r.id === "a")!.name).toBe("Ana");
      expect(fresh.online).toEqual([]);
    },
  );
});
