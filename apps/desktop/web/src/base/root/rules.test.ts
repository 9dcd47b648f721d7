import { describe, expect, it } from "vitest";
import { memoryStore } from "../env";
import {
  badgeCount,
  filterChannels,
  shownUnread,
  sidebarOrder,
  stepChannel,
  windowTitle,
} from "./channels";
import {
  type NavTarget,
  goBack,
  goForward,
  pushTarget,
  startHistory,
} from "./history";
import {
  migrateUnscoped,
  readPins,
  readRecentOpen,
  readRecents,
  recordRecent,
  togglePin,
} from "./places";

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

describe("sidebar channel list", () => {
  it("filters by a part of the name, ignoring case", () => {
    const list = ["Ops-Net", "black-ops", "general", "OPS"].map((n) => ({
      ...ch(n),
      name: n,
    }));
    expect(filterChannels(list, " ops ").map((c) => c.name)).toEqual([
      "Ops-Net",
      "black-ops",
      "OPS",
    ]);
    expect(filterChannels(list, "")).toBe(list);
  });

  it.each([
    [0, "0"],
    [99, "99"],
    [100, "99+"],
  ])("shows %i on a badge as %s", (n, want) => {
    expect(badgeCount(n)).toBe(want);
  });
});

describe("pins and recents", () => {
  const channel = (id: string): NavTarget => ({
    section: "channel",
    channelId: id,
  });

  it("keeps the newest twelve pins and unpins a pinned place", () => {
    const storage = memoryStore();
    let pins: NavTarget[] = [];
    for (let i = 0; i < 13; i++)
      pins = togglePin(storage, pins, channel(`c${i}`), "srv|u1");
    expect(pins).toHaveLength(12);
    expect(pins[0]).toEqual(channel("c1"));
    pins = togglePin(storage, pins, channel("c5"), "srv|u1");
    expect(readPins(storage, "srv|u1")).toEqual(pins);
    expect(pins).toHaveLength(11);
  });

  it("records places newest first without the dock or repeats", () => {
    const storage = memoryStore();
    let recents: NavTarget[] = [];
    for (const t of [
      { section: "dock" },
      channel("a"),
      { section: "settings" },
      channel("a"),
    ] as NavTarget[])
      recents = recordRecent(storage, recents, t, "srv|u1");
    expect(recents).toEqual([channel("a"), { section: "settings" }]);
    expect(readRecents(storage, "srv|u1")).toEqual(recents);
  });

  it("stores nothing without an account and reads only valid places", () => {
    const storage = memoryStore({
      "corvalen.nav.pins.v1:srv|u1": JSON.stringify([
        { section: "channel" },
        { section: "settings" },
        "dock",
        { section: "channel", channelId: "c" },
        { section: "nowhere" },
      ]),
      "corvalen.nav.recents.v1:srv|u1": "{broken",
    });
    expect(readPins(storage, "srv|u1")).toEqual([
      { section: "settings" },
      channel("c"),
    ]);
    expect(readRecents(storage, "srv|u1")).toEqual([]);
    const before = new Map(storage.data);
    expect(togglePin(storage, [], channel("x"), null)).toEqual([channel("x")]);
    expect(storage.data).toEqual(before);
    expect(readPins(storage, null)).toEqual([]);
  });
});

describe("the places block's open state", () => {
  it.each([
    [null, false, false, true],
    [null, true, false, false],
    [null, false, true, false],
    ["1", true, true, true],
    ["0", false, false, false],
  ])(
    "stored %s, compact %s, call shown %s → open %s",
    (stored, compact, call, open) => {
      const storage = memoryStore();
      if (stored !== null) storage.set("corvalen.nav.recentOpen.v1", stored);
      expect(readRecentOpen(storage, compact, call)).toBe(open);
    },
  );
});

describe("places kept before they were per account", () => {
  it("move into the account's keys once, dropping channels that are gone", () => {
    const storage = memoryStore({
      "corvalen.nav.pins.v1": JSON.stringify([
        { section: "settings" },
        { section: "channel", channelId: "gone" },
        { section: "channel", channelId: "c1" },
      ]),
      "corvalen.nav.recents.v1": JSON.stringify([{ section: "profile" }]),
      "corvalen.nav.recents.v1:srv|u1": JSON.stringify([{ section: "dock" }]),
    });
    migrateUnscoped(storage, "srv|u1", (t) =>
      t.section === "channel" ? t.channelId === "c1" : true,
    );
    expect(readPins(storage, "srv|u1")).toEqual([
      { section: "settings" },
      { section: "channel", channelId: "c1" },
    ]);
    // An account's own list is never overwritten.
    expect(readRecents(storage, "srv|u1")).toEqual([{ section: "dock" }]);
    expect(storage.get("corvalen.nav.pins.v1")).toBeNull();
    expect(storage.get("corvalen.nav.recents.v1")).toBeNull();
  });
});
