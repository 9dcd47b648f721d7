import { describe, expect, it, vi } from "vitest";
import { insertMessage } from "./order";

const m = (id: string, sentAt: string) => ({ id, sentAt });
const ids = (list: { id: string }[]) => list.map((x) => x.id).join(" ");

describe("a channel's messages in order", () => {
  const held = [
    m("a", "1000"),
    m("c", "1970-01-01T00:00:02.000Z"),
    m("e", "3000"),
  ];
  it.each([
    ["a later message goes last", m("f", "4000"), false, "a c e f"],
    ["an earlier one goes first", m("0", "999"), false, "0 a c e"],
    ["one between goes between", m("x", "2500"), false, "a c x e"],
    ["the same instant orders by id", m("b", "2000"), false, "a b c e"],
    ["…after a lower id", m("d", "1970-01-01T00:00:02Z"), false, "a c d e"],
    ["a held id is replaced in place", m("c", "2000"), true, "a c e"],
    ["a held id with a new time moves", m("a", "3500"), true, "c e a"],
    ["an unreadable time counts as 0", m("z", "soon"), false, "z a c e"],
  ])("%s", (_, message, known, expected) => {
    const list = [...held];
    insertMessage(list, message, known);
    expect(ids(list)).toBe(expected);
    expect(list).toContain(message);
  });

  it("reads each message's time once, however many arrive", () => {
    const parse = vi.spyOn(Date, "parse");
    try {
      const n = 500;
      const list: { id: string; sentAt: string }[] = [];
      // Arrivals out of order, as after a reconnect or a page of history.
      for (let i = 0; i < n; i++) {
        const at = (i * 7919) % n;
        insertMessage(
          list,
          m(`m${String(at).padStart(3, "0")}`, new Date(at * 1000).toJSON()),
          false,
        );
      }
      expect(list.map((x) => x.id)).toEqual(
        Array.from({ length: n }, (_, i) => `m${String(i).padStart(3, "0")}`),
      );
      expect(parse.mock.calls.length).toBeLessThanOrEqual(n);
    } finally {
      parse.mockRestore();
    }
  });
});
