import { describe, expect, it } from "vitest";
import {
  shownUnread,
  sidebarOrder,
  stepChannel,
  windowTitle,
} from "./channels";
import { goBack, goForward, pushTarget, startHistory } from "./history";

const ch = (channelId: string, unread = 0, lastAt: string | null = null) => ({
  channelId,
  name: channelId,
  unread,
  lastPreview: null,
  lastAt,
});

describe("channel list rules", () => {
  it("titles the window with the unread total of the shown list", () => {
    const list = [ch("a", 3), ch("b", 2), ch("c", 0)];
    expect(windowTitle(shownUnread(list, null, true))).toBe("(5) Corvalen");
    expect(windowTitle(shownUnread(list, "a", true))).toBe("(2) Corvalen");
    expect(windowTitle(shownUnread(list, null, false))).toBe("Corvalen");
    expect(windowTitle([ch("x", -4)])).toBe("Corvalen");
  });

  it("orders unread first, then newest activity, then name", () => {
    const list = [
      ch("b", 0, "2025-01-02T00:00:00Z"),
      ch("a", 0, null),
      ch("z", 1, null),
      ch("c", 0, "2025-01-03T00:00:00Z"),
    ];
    expect(sidebarOrder(list).map((c) => c.channelId)).toEqual([
      "z",
      "c",
      "b",
      "a",
    ]);
  });

  it.each([
    [null, 1, "a"],
    [null, -1, "c"],
    ["a", 1, "b"],
    ["c", 1, "a"],
    ["a", -1, "c"],
    ["gone", 1, "a"],
  ] as const)("from %s stepping %i reaches %s", (from, step, want) => {
    expect(
      stepChannel([ch("a"), ch("b"), ch("c")], from, step)?.channelId,
    ).toBe(want);
  });
});

describe("navigation history", () => {
  it("adds one entry when the same channel opens twice in a row", () => {
    let h = pushTarget(startHistory(), { section: "channel", channelId: "c1" });
    h = pushTarget(h, { section: "channel", channelId: "c1" });
    expect(h.back).toEqual([{ section: "dock" }]);
  });

  it("moves back and forward and drops the forward list on a new place", () => {
    let h = pushTarget(pushTarget(startHistory(), { section: "settings" }), {
      section: "profile",
    });
    h = goBack(h);
    expect(h.current).toEqual({ section: "settings" });
    expect(goForward(h).current).toEqual({ section: "profile" });
    h = pushTarget(h, { section: "workspace" });
    expect(h.forward).toEqual([]);
    expect(goForward(h)).toBe(h);
  });

  it("keeps at most 50 places behind", () => {
    let h = startHistory();
    for (let i = 0; i < 60; i++)
      h = pushTarget(h, { section: "channel", channelId: `c${i}` });
    expect(h.back).toHaveLength(50);
  });
});
