import { describe, expect, it } from "vitest";
import { RadarFeed, radarOperation } from "./radarFeed";

const T0 = 1_000_000;
const row = (
  accountId: string,
  x: number,
  y: number,
  o: {
    z?: number;
    op?: string;
    frame?: string;
    at?: number;
    state?: string;
    source?: string;
  } = {},
) => ({
  accountId,
  operationId: o.op ?? "op-1",
  receivedAt: o.at ?? T0,
  state: o.state ?? "live",
  observation: {
    frameId: o.frame ?? "planetary:stanton.crusader.daymar",
    x,
    y,
    z: o.z ?? 0,
    headingDeg: 90,
    source: o.source ?? "adapter",
    sequence: 1,
  },
});

const picture = (feed: RadarFeed, now = T0, rangeM = 20000) =>
  feed.picture({
    operationName: "Halcyon",
    selfId: "me",
    rangeM,
    headingUp: false,
    nameOf: (id) => id.toUpperCase(),
    now,
  })!;

/** A feed bound to op-1 with the viewer at the origin; the server clock 2 s ahead. */
function feedWith(...rows: ReturnType<typeof row>[]) {
  const feed = new RadarFeed();
  feed.bind("op-1");
  expect(feed.needsList).toBe(true);
  feed.load(
    {
      operationId: "op-1",
      rows: [row("me", 0, 0), ...rows],
      status: { enabled: true, paused: false },
      serverNowMs: T0 + 2000,
    },
    T0,
  );
  expect(feed.needsList).toBe(false);
  return feed;
}

describe("overlay radar feed", () => {
  it("turns a published position into a list row relative to the viewer", () => {
    const feed = feedWith();
    expect(picture(feed).contacts).toEqual([]);
    feed.apply({
      operationId: "op-1",
      kind: "upsert",
      row: row("ada", 300, 400, { z: 12, at: T0 + 1000 }),
    });
    const p = picture(feed, T0 + 3000);
    expect(p).toMatchObject({
      operationName: "Halcyon",
      sharing: "active",
      self: { state: "live", source: "adapter", headingDeg: 90 },
      otherFrames: 0,
    });
    expect(p.contacts).toEqual([
      {
        id: "ada",
        name: "ADA",
        distanceM: Math.hypot(300, 400, 12),
        bearingDeg: expect.closeTo(36.87, 2),
        verticalM: 12,
        state: "live",
        source: "adapter",
        // server clock: T0 + 3000 + 2000 - (T0 + 1000)
        ageMs: 4000,
      },
    ]);
  });

  it("ignores another operation's positions, before and after binding", () => {
    const feed = feedWith(row("ada", 10, 0));
    expect(
      feed.apply({
        operationId: "op-2",
        kind: "upsert",
        row: row("bob", 5, 5, { op: "op-2" }),
      }),
    ).toBe(false);
    feed.load({ operationId: "op-2", rows: [row("eve", 1, 1)] }, T0);
    expect(picture(feed).contacts!.map((c) => c.id)).toEqual(["ada"]);
    // Moving to another operation forgets the rows and asks for a new list.
    feed.bind("op-2");
    expect(feed.needsList).toBe(true);
    expect(picture(feed)).toMatchObject({
      contacts: [],
      self: null,
      sharing: "off",
    });
    expect(picture(new RadarFeed())).toBeNull();
  });

  it.each([
    ["fresh", {}, T0 + 10_000, "live"],
    ["older than 15 s on the server clock", {}, T0 + 13_001, "stale"],
    ["unreadable receive time", { at: Number.NaN }, T0, "stale"],
    ["paused by its member", { state: "paused" }, T0, "paused"],
    ["disconnected", { state: "disconnected" }, T0, "disconnected"],
  ])("a row %s shows as %s", (_name, o, now, state) => {
    const feed = feedWith(
      row("ada", 10, 0, o as { at?: number; state?: string }),
    );
    expect(picture(feed, now).contacts![0]!.state).toBe(state);
  });

  it("drops a removed row, counts other frames, leaves out rows beyond the range", () => {
    const feed = feedWith(
      row("ada", 10, 0),
      row("bob", 0, 0, { frame: "space:stanton" }),
      row("cid", 30_000, 0),
    );
    expect(picture(feed)).toMatchObject({ otherFrames: 1 });
    expect(picture(feed).contacts!.map((c) => c.id)).toEqual(["ada"]);
    expect(picture(feed, T0, 50_000).contacts!.map((c) => c.id)).toEqual([
      "ada",
      "cid",
    ]);
    expect(
      feed.apply({ operationId: "op-1", kind: "remove", accountId: "ada" }),
    ).toBe(true);
    expect(picture(feed).contacts).toEqual([]);
    // An update the feed does not understand asks for a fresh list.
    feed.apply({ operationId: "op-1", kind: "resync" });
    expect(feed.needsList).toBe(true);
  });

  it("without an own position every contact is in another frame", () => {
    const feed = new RadarFeed();
    feed.bind("op-1");
    feed.load({ operationId: "op-1", rows: [row("ada", 1, 1)] }, T0);
    expect(picture(feed)).toMatchObject({
      self: null,
      contacts: [],
      otherFrames: 1,
    });
  });
});

describe("the operation the radar follows", () => {
  const data = {
    operations: [
      { id: "old", startedAt: "2026-12-01T10:00:00Z", completedAt: "" },
      { id: "new", startedAt: "2026-12-13T10:00:00Z", completedAt: "" },
      {
        id: "done",
        startedAt: "2026-12-14T10:00:00Z",
        completedAt: "2026-12-14T12:00:00Z",
      },
      { id: "planned", startedAt: "", completedAt: "" },
      { id: "theirs", startedAt: "2026-12-15T10:00:00Z", completedAt: "" },
    ],
    participations: ["old", "new", "done", "planned"]
      .map((operationId) => ({ operationId, accountId: "me" }))
      .concat({ operationId: "theirs", accountId: "bob" }),
  };
  it.each([
    ["the reporter's share wins", "planned", "planned"],
    ["else the viewer's latest running operation", null, "new"],
  ])("%s", (_n, bound, want) => {
    expect(radarOperation(data, "me", bound)).toBe(want);
  });
  it("none when the viewer takes part in nothing running", () => {
    expect(radarOperation(data, "bob", null)).toBe("theirs");
    expect(radarOperation(data, "nobody", null)).toBeNull();
  });
});
