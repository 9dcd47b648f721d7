// Random JSON for every kind of server record: reading never throws, and
// what comes out is either nothing or a record whose fields are of their kind.
import { describe, expect, it } from "vitest";
import { OPS_LISTS, emptySnapshot, snapshotFrom } from "../ops/snapshot";
import { reduceOps } from "../ops/reducer";
import { reduceSchedule } from "../schedule/reducer";
import {
  SCHEDULE_LISTS,
  emptySchedule,
  scheduleFrom,
} from "../schedule/snapshot";
import { parseParticipant } from "./calls";
import { parseChannel, parseMessage, parseSummary } from "./chat";
import {
  parseCategory,
  parseMember,
  parsePresence,
  parseResolvedName,
  parseRole,
} from "./community";
import { parseOpsRecord } from "./ops";
import { parsePositionRow } from "./positions";
import { parseScheduleRecord } from "./schedule";

const ROUNDS = 1500;

/** A small seeded generator (mulberry32), so a failure can be run again. */
function random(seed: number) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const FIELDS =
  "id channelId authorId body sentAt editedAt reactions attachments replyToId emoji userIds name mime size path kind unread lastPreview lastAt userId state customStatus activity text displayName username roleIds color position muted operationId memberIds crew revision seq byWeekday type".split(
    " ",
  );

function json(next: () => number, depth = 0): unknown {
  const pick = Math.floor(next() * (depth > 2 ? 7 : 9));
  switch (pick) {
    case 0:
      return null;
    case 1:
      return next() < 0.5;
    case 2:
      return [0, -1, 1.5, 1e308, -0, 2 ** 53, Math.floor(next() * 100)][
        Math.floor(next() * 7)
      ];
    case 3:
    case 4:
      return ["", "x", "online", "👍", "ch-1", "__proto__", "a".repeat(40)][
        Math.floor(next() * 7)
      ];
    case 5:
      return FIELDS[Math.floor(next() * FIELDS.length)];
    case 6:
      return {};
    case 7:
      return Array.from({ length: Math.floor(next() * 4) }, () =>
        json(next, depth + 1),
      );
    default: {
      const out: Record<string, unknown> = {};
      const n = Math.floor(next() * 8);
      for (let i = 0; i < n; i++)
        out[FIELDS[Math.floor(next() * FIELDS.length)]!] = json(
          next,
          depth + 1,
        );
      return out;
    }
  }
}

/** A record of the given fields, each mostly of a random kind. */
function record(next: () => number, keys: string[]): unknown {
  if (next() < 0.1) return json(next);
  const out: Record<string, unknown> = {};
  for (const key of keys) if (next() < 0.85) out[key] = json(next);
  // A well-formed key half of the time, so the other fields are reached.
  if (next() < 0.5) out[keys[0]!] = "k" + Math.floor(next() * 5);
  return out;
}

const isText = (v: unknown) => typeof v === "string";
const isNum = (v: unknown) => typeof v === "number" && Number.isFinite(v);
const isTexts = (v: unknown) => Array.isArray(v) && v.every(isText);
const textOrNull = (v: unknown) => v === null || isText(v);
const absentOr = (check: (v: unknown) => boolean) => (v: unknown) =>
  v === undefined || check(v);

type Checks = Record<string, (v: unknown) => boolean>;

function expectShape(out: unknown, checks: Checks, what: string) {
  if (out === null) return;
  expect(typeof out, what).toBe("object");
  const r = out as Record<string, unknown>;
  for (const [key, check] of Object.entries(checks))
    if (!check(r[key]))
      throw new Error(`${what}: ${key} = ${JSON.stringify(r[key])}`);
}

const KINDS: [string, (v: unknown) => unknown, string[], Checks][] = [
  [
    "message",
    parseMessage,
    [
      "id",
      "channelId",
      "authorId",
      "body",
      "sentAt",
      "editedAt",
      "reactions",
      "attachments",
      "replyToId",
    ],
    {
      id: isText,
      channelId: isText,
      authorId: isText,
      body: isText,
      sentAt: isText,
      editedAt: textOrNull,
      replyToId: textOrNull,
      reactions: (v) =>
        Array.isArray(v) &&
        v.every((r) => isText(r.emoji) && r.emoji !== "" && isTexts(r.userIds)),
      attachments: (v) =>
        Array.isArray(v) &&
        v.every(
          (a) =>
            isText(a.id) &&
            isText(a.name) &&
            isText(a.mime) &&
            isText(a.path) &&
            isNum(a.size) &&
            a.size >= 0,
        ),
    },
  ],
  [
    "channel",
    parseChannel,
    ["id", "name", "kind", "position"],
    { id: isText, name: isText, kind: absentOr(isText) },
  ],
  [
    "summary",
    parseSummary,
    ["channelId", "name", "unread", "lastPreview", "lastAt"],
    {
      channelId: isText,
      name: isText,
      unread: (v) => Number.isSafeInteger(v) && (v as number) >= 0,
      lastPreview: textOrNull,
      lastAt: textOrNull,
    },
  ],
  [
    "member",
    parseMember,
    ["id", "username", "displayName", "roleIds"],
    {
      id: isText,
      username: absentOr(isText),
      displayName: absentOr(isText),
      roleIds: isTexts,
    },
  ],
  [
    "role",
    parseRole,
    ["id", "name", "color", "position"],
    {
      id: isText,
      name: absentOr(isText),
      color: absentOr(isText),
      position: absentOr(isNum),
    },
  ],
  [
    "category",
    parseCategory,
    ["id", "name", "position"],
    { id: absentOr(isText), name: absentOr(isText), position: absentOr(isNum) },
  ],
  [
    "presence",
    parsePresence,
    ["userId", "state", "customStatus", "activity"],
    {
      userId: isText,
      state: (v) => ["online", "idle", "away", "offline"].includes(v as string),
      customStatus: (v) =>
        v === null ||
        (typeof v === "object" &&
          textOrNull((v as { emoji: unknown }).emoji) &&
          isText((v as { text: unknown }).text)),
      activity: (v) =>
        v === null || (typeof v === "object" && !Array.isArray(v)),
    },
  ],
  [
    "name",
    parseResolvedName,
    ["userId", "displayName"],
    { userId: isText, displayName: isText },
  ],
  [
    "call participant",
    parseParticipant,
    ["userId", "muted", "screenSharing", "joinedAt"],
    {
      userId: isText,
      muted: (v) => typeof v === "boolean",
      joinedAt: absentOr(isText),
    },
  ],
];

KINDS.push([
  "position",
  parsePositionRow,
  ["accountId", "operationId", "callsign", "receivedAt", "observation"],
  {
    accountId: isText,
    operationId: absentOr(isText),
    callsign: absentOr(isText),
    receivedAt: absentOr(isNum),
    observation: absentOr(
      (v) => typeof v === "object" && v !== null && !Array.isArray(v),
    ),
  },
]);

describe("reading random records", () => {
  it.each(KINDS)("%s", (kind, parse, keys, checks) => {
    const next = random(kind.length * 7919);
    let kept = 0;
    for (let i = 0; i < ROUNDS; i++) {
      const out = parse(record(next, keys));
      if (out !== null) kept++;
      expectShape(out, checks, kind);
    }
    // The generator reaches records that read, not only ones that drop.
    expect(kept).toBeGreaterThan(ROUNDS / 10);
  });

  it("operations and schedule records, snapshots and changes", () => {
    const next = random(42);
    const ids = (v: unknown) => v === undefined || isText(v);
    const opsChecks: Checks = {
      name: ids,
      status: ids,
      operationId: ids,
      revision: absentOr(isNum),
    };
    for (const list of OPS_LISTS)
      for (let i = 0; i < ROUNDS / 5; i++)
        expectShape(
          parseOpsRecord(
            list,
            record(next, [
              "id",
              "accountId",
              "name",
              "status",
              "revision",
              "memberIds",
              "crew",
              "seq",
            ]),
          ),
          opsChecks,
          list,
        );
    for (const list of SCHEDULE_LISTS)
      for (let i = 0; i < ROUNDS / 5; i++)
        expectShape(
          parseScheduleRecord(
            list,
            record(next, ["id", "name", "byWeekday", "capacity", "status"]),
          ),
          { id: isText, startsAt: ids, endsAt: ids, revision: absentOr(isNum) },
          list,
        );

    let ops = emptySnapshot();
    let schedule = emptySchedule();
    for (let i = 0; i < ROUNDS; i++) {
      const loaded = snapshotFrom(json(next));
      if (loaded)
        for (const list of OPS_LISTS)
          expect(Array.isArray(loaded[list])).toBe(true);
      const sched = scheduleFrom(json(next));
      if (sched)
        for (const list of SCHEDULE_LISTS)
          expect(Array.isArray(sched[list])).toBe(true);
      const type = [
        "upsertUnit",
        "upsertOperation",
        "upsertCommsGroup",
        "removeUnit",
        "lifecycle",
        "upsertSeries",
        "reminderDue",
      ][Math.floor(next() * 7)]!;
      const op = {
        type,
        unit: json(next),
        operation: json(next),
        group: json(next),
        entry: json(next),
        series: json(next),
        record: json(next),
        id: json(next),
      };
      ops = reduceOps(ops, { seq: i, op });
      schedule = reduceSchedule(schedule, { seq: i, op });
    }
    for (const list of OPS_LISTS)
      for (const r of ops[list]) expect(typeof r).toBe("object");
    for (const u of ops.units) expect(isText(u.id)).toBe(true);
  });
});
