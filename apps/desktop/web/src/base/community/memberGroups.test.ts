import { describe, expect, it } from "vitest";
import { memberGroups } from "./memberGroups";

const m = (id: string, presence: string) => ({ id, presence });
const ids = (list: { id: string }[]) => list.map((x) => x.id).join(" ");

describe("member groups", () => {
  const members = [
    m("a", "offline"),
    m("b", "away"),
    m("c", "online"),
    m("d", "offline"),
    m("e", "idle"),
    m("f", "online"),
  ];
  const first = memberGroups(members, null);

  it("orders the present by presence, then id, and the offline by id", () => {
    expect(ids(first.online)).toBe("c f e b");
    expect(ids(first.offline)).toBe("a d");
  });

  it("moves a changed member into its place, as grouping all again would", () => {
    const cases: [number, string][] = [
      [0, "online"], // offline → present
      [2, "offline"], // present → offline
      [5, "away"], // within the present
      [3, "offline"], // another object, same presence
    ];
    for (const [at, presence] of cases) {
      const next = members.slice();
      next[at] = m(members[at]!.id, presence);
      const moved = memberGroups(next, first);
      const whole = memberGroups(next, null);
      expect(ids(moved.online)).toBe(ids(whole.online));
      expect(ids(moved.offline)).toBe(ids(whole.offline));
    }
    // The groups of `first` are left as they were.
    expect(ids(first.online)).toBe("c f e b");
  });

  it("keeps the identity of a group no change touched", () => {
    const next = members.slice();
    next[5] = m("f", "idle");
    const moved = memberGroups(next, first);
    expect(moved.offline).toBe(first.offline);
    expect(moved.online).not.toBe(first.online);
    expect(memberGroups(next, moved)).toBe(moved);
  });

  it("groups all again when members are added, removed or replaced", () => {
    const added = memberGroups([...members, m("g", "online")], first);
    expect(ids(added.online)).toBe("c f g e b");
    const replaced = members.slice();
    replaced[1] = m("z", "online");
    expect(ids(memberGroups(replaced, first).online)).toBe("c f z e");
  });
});
