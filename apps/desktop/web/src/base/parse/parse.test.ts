import { describe, expect, it } from "vitest";
import { snapshotFrom } from "../ops/snapshot";
import { reduceOps } from "../ops/reducer";
import { scheduleFrom } from "../schedule/snapshot";
import { shape } from "../records";
import { parseParticipant } from "./calls";
import { parseChannel, parseMessage, parseSummary } from "./chat";
import { parseMember, parsePresence, parseRole } from "./community";

const message = {
  id: "m1",
  channelId: "c1",
  authorId: "u1",
  body: "hi",
  sentAt: "2026-03-01T18:00:00Z",
  editedAt: null,
  reactions: [{ emoji: "👍", userIds: ["u2"] }],
  attachments: [
    { id: "a1", name: "map.png", mime: "image/png", size: 10, path: "p" },
  ],
  replyToId: null,
};

describe("message records", () => {
  it("keeps a well-formed message as it came", () => {
    expect(parseMessage(message)).toEqual(message);
  });

  // Each bad field reads as its empty value; the rest of the message stays.
  it.each([
    ["body", 12345, { body: "" }],
    ["body", { text: "x" }, { body: "" }],
    ["authorId", ["u1"], { authorId: "" }],
    ["sentAt", 7, { sentAt: "" }],
    ["editedAt", {}, { editedAt: null }],
    ["replyToId", 3, { replyToId: null }],
    ["reactions", "abc", { reactions: [] }],
    ["reactions", [{ emoji: { x: 1 }, userIds: [] }, 5], { reactions: [] }],
    [
      "reactions",
      [{ emoji: "🔥", userIds: "u1" }],
      { reactions: [{ emoji: "🔥", userIds: [] }] },
    ],
    ["attachments", "abc", { attachments: [] }],
    [
      "attachments",
      [{ id: "a", name: 5, size: "big" }, { name: "no id" }],
      { attachments: [{ id: "a", name: "", mime: "", size: 0, path: "" }] },
    ],
  ])("a %s of %j", (field, bad, expected) => {
    expect(parseMessage({ ...message, [field]: bad })).toEqual({
      ...message,
      ...expected,
    });
  });

  it.each([
    null,
    "m1",
    [message],
    { ...message, id: 1 },
    { ...message, channelId: { id: "c1" } },
  ])("drops %j", (bad) => {
    expect(parseMessage(bad)).toBeNull();
  });
});

describe("channel and summary records", () => {
  it("keeps a channel's own fields and empties a name that is not text", () => {
    expect(
      parseChannel({ id: "c", name: { x: 1 }, kind: 4, topic: [], extra: 1 }),
    ).toEqual({ id: "c", name: "", topic: "", extra: 1 });
    expect(parseChannel({ name: "general" })).toBeNull();
  });

  it("reads a summary's counts and previews by their kind", () => {
    expect(
      parseSummary({ channelId: "c", name: 1, unread: "9", lastPreview: {} }),
    ).toEqual({
      channelId: "c",
      name: "",
      unread: 0,
      lastPreview: null,
      lastAt: null,
    });
    expect(parseSummary({ channelId: "c", unread: -3 })?.unread).toBe(0);
  });
});

describe("community records", () => {
  it("reads members and roles, leaving out fields of the wrong kind", () => {
    expect(
      parseMember({ id: "u", displayName: {}, username: "ann", roleIds: 5 }),
    ).toEqual({ id: "u", username: "ann", roleIds: [] });
    expect(
      parseRole({ id: "r", name: 3, color: "#fff", position: "1" }),
    ).toEqual({ id: "r", color: "#fff", capabilities: [] });
    expect(parseMember({ id: 5 })).toBeNull();
  });

  it("reads a presence's state, status and activity", () => {
    expect(
      parsePresence({
        userId: "u",
        state: { s: 1 },
        customStatus: { emoji: 4, text: "away" },
        activity: "playing",
      }),
    ).toEqual({
      userId: "u",
      state: "offline",
      customStatus: { emoji: null, text: "away" },
      activity: null,
    });
    expect(
      parsePresence({ userId: "u", state: "idle", customStatus: { text: 1 } }),
    ).toMatchObject({ state: "idle", customStatus: null });
  });

  it("reads call participants' flags as off unless true", () => {
    expect(
      parseParticipant({ userId: "u", muted: "yes", joinedAt: 5 }),
    ).toEqual({
      userId: "u",
      muted: false,
      screenSharing: false,
      streaming: false,
    });
  });
});

describe("a record shape", () => {
  const read = shape({ id: "text", n: "int", tags: "texts", note: "text?" });

  it("keeps fields it does not name and needs its key as text", () => {
    expect(
      read({ id: "a", n: 1.5, tags: ["x", 2], note: 3, other: [1] }),
    ).toEqual({ id: "a", n: 0, tags: ["x"], other: [1] });
    expect(read({ n: 1 })).toBeNull();
    expect(read(["a"])).toBeNull();
  });
});

describe("operations and schedule snapshots", () => {
  it("keep each list's readable records and count the others", () => {
    const dropped: [string, number][] = [];
    const snapshot = snapshotFrom(
      {
        seq: 4,
        operations: [
          { id: "op", name: { x: 1 }, revision: "2" },
          { name: "x" },
        ],
        commsGroups: [{ id: "g", memberIds: 5, openToAll: "yes" }],
        units: "abc",
      },
      (list, count) => dropped.push([list, count]),
    )!;
    expect(snapshot.operations).toEqual([{ id: "op" }]);
    expect(snapshot.commsGroups).toEqual([
      { id: "g", memberIds: [], openToAll: false },
    ]);
    expect(snapshot.units).toEqual([]);
    expect(dropped).toEqual([["operations", 1]]);
  });

  it("apply no change whose record does not read", () => {
    const s = snapshotFrom({ seq: 1, units: [{ id: "u", name: "Alpha" }] })!;
    const bad = reduceOps(s, {
      seq: 2,
      op: { type: "upsertUnit", unit: { name: "no id" } },
    });
    expect(bad.units).toBe(s.units);
    const mended = reduceOps(s, {
      seq: 3,
      op: { type: "upsertUnit", unit: { id: "u", name: 9, position: "1" } },
    });
    expect(mended.units).toEqual([{ id: "u" }]);
  });

  it("read schedule lists the same way", () => {
    const s = scheduleFrom({
      seq: 1,
      series: [{ id: "s", name: 1, byWeekday: [1, "2", 3], capacity: "9" }, 4],
      blackouts: "abc",
    })!;
    expect(s.series).toEqual([
      { id: "s", byWeekday: [1, 3], reminderMinutes: [] },
    ]);
    expect(s.blackouts).toEqual([]);
  });
});
