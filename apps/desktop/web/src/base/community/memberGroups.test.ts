import { describe, expect, it } from "vitest";
import { keyIndex, memberGroups, moveMember } from "./memberGroups";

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

  it("orders the present by presence, then id, the offline by id, and keys each group under its heading", () => {
    const g = memberGroups(members);
    expect(ids(g.online)).toBe("c f e b");
    expect(ids(g.offline)).toBe("a d");
    expect(g.keys.join(" ")).toBe("head-online c f e b head-offline a d");
    expect(memberGroups([m("a", "offline")]).keys).toEqual([
      "head-offline",
      "a",
    ]);
  });

  it("moves a member in place as grouping all again would, headings coming and going", () => {
    const cases: [string, [number, string][]][] = [
      ["offline → present", [[0, "online"]]],
      ["present → offline", [[2, "offline"]]],
      ["within the present", [[5, "away"]]],
      ["another object, same presence", [[3, "offline"]]],
      [
        "the offline empty",
        [
          [0, "idle"],
          [3, "online"],
        ],
      ],
      [
        "the present empty",
        [
          [1, "offline"],
          [2, "offline"],
          [4, "offline"],
          [5, "offline"],
        ],
      ],
    ];
    for (const [what, moves] of cases) {
      const list = members.slice();
      const g = memberGroups(list);
      for (const [at, presence] of moves) {
        const now = m(list[at]!.id, presence);
        expect(moveMember(g, list[at]!, now), what).toBe(true);
        list[at] = now;
      }
      const whole = memberGroups(list);
      expect([ids(g.online), ids(g.offline), g.keys.join(" ")], what).toEqual([
        ids(whole.online),
        ids(whole.offline),
        whole.keys.join(" "),
      ]);
      // Every key is found where it is, without an index.
      g.keys.forEach((key, i) => expect(keyIndex(g, key), what).toBe(i));
    }
  });

  it("refuses a row that is not where the groups hold it, changing nothing", () => {
    const g = memberGroups(members);
    expect(moveMember(g, m("c", "online"), m("c", "away"))).toBe(false);
    expect(moveMember(g, members[2]!, m("z", "away"))).toBe(false);
    expect(g.keys.join(" ")).toBe("head-online c f e b head-offline a d");
    expect(keyIndex(g, "zz")).toBeUndefined();
  });
});
