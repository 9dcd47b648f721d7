import { describe, expect, it } from "vitest";
import {
  codePointsFrom,
  cutIndex,
  highlightParts,
  parseBody,
  plainText,
} from "./body";
import {
  bodyCounter,
  canSend,
  excerpt,
  searchSummary,
  wrapSelection,
} from "./composer";
import {
  EMOJI,
  EMOJI_GROUPS,
  isEmojiOnly,
  pushRecent,
  replaceShortcodes,
  searchEmoji,
} from "./emoji";
import { mentions } from "../notify/feeds";
import { insertMention, mentionAt, mentionCandidates } from "./mentions";
import { MessageRows, messageRows } from "./rows";
import { dayLabel, messageMillis, timeText } from "./time";

const at = (y: number, mo: number, d: number, h = 12, mi = 0, s = 0, ms = 0) =>
  new Date(y, mo - 1, d, h, mi, s, ms).getTime();
const msg = (id: string, authorId: string, ms: number) => ({
  id,
  authorId,
  sentAt: new Date(ms).toISOString(),
});

describe("message times", () => {
  it.each([
    ["1700000000000", 1700000000000],
    ["0123", 0],
    ["2025-03-01T10:00:00Z", Date.parse("2025-03-01T10:00:00Z")],
    ["not a time", 0],
    ["", 0],
  ])("reads %j as %d", (text, want) => {
    expect(messageMillis(text)).toBe(want);
  });

  it.each([
    [44_000, "just now"],
    [45_000, "1m"],
    [59 * 60_000, "59m"],
    [60 * 60_000, "1h"],
    [23 * 3600_000, "23h"],
    [24 * 3600_000, "1d"],
    [6 * 86400_000, "6d"],
  ])("shows an age of %d ms as %s in the relative style", (age, want) => {
    const now = at(2025, 3, 10);
    expect(timeText(now - age, "relative", now, "en")).toBe(want);
  });

  it("shows a week-old message by its date, and nothing for an unreadable time", () => {
    const now = at(2025, 3, 10);
    expect(timeText(at(2025, 3, 1), "relative", now, "en")).toBe("Mar 1, 2025");
    expect(timeText(at(2025, 3, 1, 9, 5), "time", now, "en")).toBe("9:05 AM");
    expect(timeText(at(2025, 3, 1, 9, 5), "dateTime", now, "en")).toBe(
      "Mar 1, 2025, 9:05 AM",
    );
    expect(timeText(0, "time", now, "en")).toBe("");
  });

  it("labels days as Today, Yesterday or the date", () => {
    const now = at(2025, 3, 10, 0, 30);
    expect(dayLabel(at(2025, 3, 10, 0, 1), now, "en")).toBe("Today");
    expect(dayLabel(at(2025, 3, 9, 23, 59), now, "en")).toBe("Yesterday");
    expect(dayLabel(at(2025, 3, 8), now, "en")).toBe("Saturday, March 8, 2025");
  });
});

describe("message rows", () => {
  const base = at(2025, 3, 10, 10);
  const rows = (list: ReturnType<typeof msg>[], o = {}) =>
    messageRows(list, {
      grouping: true,
      searching: false,
      lastSeenId: null,
      selfId: "me",
      ...o,
    }).map((r) =>
      r.kind === "message" ? (r.grouped ? `+${r.key}` : r.key) : r.kind,
    );

  it("groups by author within five minutes of the same day", () => {
    expect(
      rows([
        msg("a", "me", base),
        msg("b", "me", base + 300_000),
        msg("c", "me", base + 600_001),
        msg("d", "you", base + 600_002),
      ]),
    ).toEqual(["day", "a", "+b", "c", "d"]);
  });

  it("starts a new day with a divider and no grouping across midnight", () => {
    const late = at(2025, 3, 10, 23, 58);
    expect(
      rows([msg("a", "me", late), msg("b", "me", late + 180_000)]),
    ).toEqual(["day", "a", "day", "b"]);
  });

  it("neither divides nor groups while searching, and grouping can be off", () => {
    const list = [msg("a", "me", base), msg("b", "me", base + 1000)];
    expect(rows(list, { searching: true })).toEqual(["a", "b"]);
    expect(rows(list, { grouping: false })).toEqual(["day", "a", "b"]);
  });

  it("puts New before the first message by someone else after the last seen one", () => {
    const list = [
      msg("a", "you", base),
      msg("b", "me", base + 1000),
      msg("c", "you", base + 2000),
      msg("d", "you", base + 3000),
    ];
    expect(rows(list, { lastSeenId: "a" })).toEqual([
      "day",
      "a",
      "b",
      "new",
      "c",
      "+d",
    ]);
    expect(rows(list, { lastSeenId: "gone" })).not.toContain("new");
    expect(rows(list, { lastSeenId: "d" })).not.toContain("new");
    expect(rows(list, { lastSeenId: "a", searching: true })).not.toContain(
      "new",
    );
  });
});

describe("rows of a changing list", () => {
  const base = at(2025, 3, 10, 23, 50);
  const list = ["a", "b", "c", "d", "e", "f"].map((id, i) =>
    msg(id, i % 3 === 0 ? "me" : "you", base + i * 120_000),
  );
  const o = {
    grouping: true,
    searching: false,
    lastSeenId: null as string | null,
    selfId: "me",
  };
  const later = (id: string, author: string, n: number) =>
    msg(id, author, base + n * 120_000);

  // Each case: the list and options before, then after; the rows kept from
  // the first answer must be those a fresh layout of the second gives.
  it.each([
    ["messages appended", list.slice(0, 3), o, list, o],
    [
      "a message in the middle replaced",
      list,
      o,
      list.map((m) => (m.id === "c" ? { ...m } : m)),
      o,
    ],
    [
      "one put in between",
      list,
      o,
      [...list.slice(0, 2), later("b2", "me", 1.5), ...list.slice(2)],
      o,
    ],
    ["one deleted", list, o, list.filter((m) => m.id !== "b"), o],
    ["the last seen message given", list, o, list, { ...o, lastSeenId: "a" }],
    [
      "New moving into arrivals",
      list.slice(0, 2),
      { ...o, lastSeenId: "b" },
      [...list.slice(0, 2), later("x", "me", 2), later("y", "you", 3)],
      { ...o, lastSeenId: "b" },
    ],
    [
      "arrivals after New",
      list,
      { ...o, lastSeenId: "a" },
      [...list, later("z", "you", 7)],
      { ...o, lastSeenId: "a" },
    ],
    [
      "the last seen message arriving",
      list.slice(0, 2),
      { ...o, lastSeenId: "d" },
      list,
      { ...o, lastSeenId: "d" },
    ],
    [
      "the message under New deleted",
      list,
      { ...o, lastSeenId: "a" },
      list.filter((m) => m.id !== "b"),
      { ...o, lastSeenId: "a" },
    ],
    ["search started", list, o, list, { ...o, searching: true }],
  ])("%s", (_, first, before, next, after) => {
    const rows = new MessageRows<ReturnType<typeof msg>>();
    const kept = rows.of(first, before).rows;
    const laid = rows.of(next, after);
    const fresh = messageRows(next, after);
    expect(laid.rows).toEqual(fresh);
    expect(laid.keys).toEqual(fresh.map((r) => r.key));
    expect(laid.dividers).toEqual(
      fresh.flatMap((r, i) => (r.kind === "message" ? [] : [i])),
    );
    // The same list and options again: the same answer.
    expect(rows.of(next, after)).toBe(laid);
    // Rows before the first change are the records drawn before.
    if (before === after && next[0] === first[0])
      expect(laid.rows[0]).toBe(kept[0]);
  });
});

describe("body rendering", () => {
  const md = { markdown: true, selfName: "Ann Lee" };

  it("keeps closing punctuation out of links", () => {
    expect(
      parseBody("see https://example.org/a. Or (https://x.io)!", md),
    ).toEqual([
      { kind: "text", text: "see " },
      { kind: "link", href: "https://example.org/a" },
      { kind: "text", text: ". Or (" },
      { kind: "link", href: "https://x.io" },
      { kind: "text", text: ")!" },
    ]);
  });

  it("reads fenced blocks, literal inline code, emphasis and mentions", () => {
    expect(
      parseBody(
        "```ts\nconst a = 1;\n``` `**x**` **bold *it*** *em* @annlee hi@mail.org",
        md,
      ),
    ).toEqual([
      { kind: "block", lang: "ts", code: "const a = 1;\n" },
      { kind: "text", text: " " },
      { kind: "code", text: "**x**" },
      { kind: "text", text: " " },
      {
        kind: "bold",
        children: [
          { kind: "text", text: "bold " },
          { kind: "italic", children: [{ kind: "text", text: "it" }] },
        ],
      },
      { kind: "text", text: " " },
      { kind: "italic", children: [{ kind: "text", text: "em" }] },
      { kind: "text", text: " " },
      { kind: "mention", name: "annlee", self: true },
      { kind: "text", text: " hi@mail.org" },
    ]);
    expect(parseBody("```plain```", md)).toEqual([
      { kind: "block", lang: "", code: "plain" },
    ]);
  });

  it("shows markers as typed with markdown off but still finds links and mentions", () => {
    expect(
      parseBody("**x** `y` @bob https://a.io", {
        markdown: false,
        selfName: null,
      }),
    ).toEqual([
      { kind: "text", text: "**x** `y` " },
      { kind: "mention", name: "bob", self: false },
      { kind: "text", text: " " },
      { kind: "link", href: "https://a.io" },
    ]);
  });

  // Bodies built to make a reader look at the same characters again and
  // again: unclosed markers, nested emphasis, addresses ending in endless
  // punctuation, fences without an end, and more spans than a call takes.
  const n = 200_000;
  it.each([
    ["stars", "*".repeat(n)],
    ["bold openings", "**a".repeat(n / 3)],
    ["italic openings", "*a ".repeat(n / 3)],
    ["backticks", "`".repeat(n)],
    ["an address of dots", "http://a" + ".".repeat(n)],
    ["addresses without hosts", "http:// ".repeat(n / 8)],
    ["fences", "```x\n".repeat(n / 5)],
    ["mentions", "@a ".repeat(n / 3)],
    ["nested emphasis", "**a *b ".repeat(n / 7) + "* **".repeat(n / 4)],
  ])("reads %s in work proportional to the length", (_, body) => {
    const work = { steps: 0 };
    const spans = parseBody(body, { markdown: true, selfName: null, work });
    expect(spans.length).toBeGreaterThan(0);
    expect(work.steps).toBeGreaterThan(0);
    expect(work.steps).toBeLessThanOrEqual(12 * body.length);
  });

  it("cuts a body after a number of code points, never inside a pair", () => {
    expect(cutIndex("abc", 5)).toBe(3);
    expect(cutIndex("abcdef", 4)).toBe(4);
    expect(cutIndex("😀😀😀", 2)).toBe(4);
    expect(cutIndex("a".repeat(10_000_000), 4000)).toBe(4000);
    expect(codePointsFrom("ab😀c😀", 1)).toBe(4);
    expect(codePointsFrom("😀😀", 1)).toBe(2);
  });

  it("marks every occurrence of a search, ignoring case", () => {
    expect(highlightParts("Ore run: ORE and ore", "ore")).toEqual([
      { text: "Ore", hit: true },
      { text: " run: ", hit: false },
      { text: "ORE", hit: true },
      { text: " and ", hit: false },
      { text: "ore", hit: true },
    ]);
  });

  it.each([
    ["👍", true],
    ["👍🏽 ❤️", true],
    ["👨‍👩‍👧", true],
    ["🚀".repeat(8), true],
    ["🚀".repeat(9), false],
    ["hi 👍", false],
    ["1️⃣", false],
    ["#️⃣", false],
    ["", false],
  ])("draws %j larger: %s", (body, want) => {
    expect(isEmojiOnly(body)).toBe(want);
  });
});

describe("emoji", () => {
  it("has 160 entries in eight groups of the listed sizes, each with one to three keywords", () => {
    expect(EMOJI).toHaveLength(160);
    expect(new Set(EMOJI.map((e) => e.emoji)).size).toBe(160);
    expect(
      EMOJI_GROUPS.map((g) => EMOJI.filter((e) => e.group === g.id).length),
    ).toEqual([30, 18, 12, 20, 20, 20, 20, 20]);
    for (const e of EMOJI) {
      expect(e.keywords.length).toBeGreaterThanOrEqual(1);
      expect(e.keywords.length).toBeLessThanOrEqual(3);
    }
  });

  it("lists names and keywords starting with the search before those containing it", () => {
    const found = searchEmoji("Heart").map((e) => e.name);
    expect(found.slice(0, 2)).toEqual(["heart eyes", "heart hands"]);
    expect(found).toContain("red heart");
    expect(found.indexOf("red heart")).toBeGreaterThan(
      found.indexOf("heart hands"),
    );
    expect(searchEmoji("e").length).toBe(48);
    expect(searchEmoji("qqq")).toEqual([]);
  });

  it("keeps recent reactions newest first without repeats, at most 24", () => {
    let recent: string[] = [];
    for (const e of EMOJI.slice(0, 30)) recent = pushRecent(recent, e.emoji);
    recent = pushRecent(recent, EMOJI[29]!.emoji);
    expect(recent).toHaveLength(24);
    expect(recent[0]).toBe(EMOJI[29]!.emoji);
    expect(new Set(recent).size).toBe(24);
  });

  it("replaces known shortcodes without regard to case and leaves unknown ones", () => {
    expect(replaceShortcodes("ok :+1: and :nope: :SMILE::x:")).toBe(
      "ok 👍 and :nope: 😄❌",
    );
    expect(replaceShortcodes("at 12:30:tada:")).toBe("at 12:30🎉");
  });
});

describe("composer rules", () => {
  it.each([
    ["nothing", "", 0, false],
    ["blanks with a file", "   ", 1, true],
    ["a word", "hi", 0, true],
    ["4000 emoji", "😀".repeat(4000), 0, true],
    ["4001 emoji", "😀".repeat(4001), 0, false],
    ["4000 letters between blanks", `  ${"a".repeat(4000)}  `, 0, true],
  ])("sends %s with %i files: %s", (_, body, files, want) => {
    expect(canSend(body, files)).toBe(want);
  });

  it("counts from 3500 and warns within 200", () => {
    expect(bodyCounter("a".repeat(3499))).toBeNull();
    expect(bodyCounter("a".repeat(3500))).toEqual({
      text: "3500/4000",
      tone: "normal",
    });
    expect(bodyCounter("a".repeat(3800))?.tone).toBe("warning");
    expect(bodyCounter("a".repeat(4001))?.tone).toBe("danger");
  });

  it("wraps the selection, or a selected placeholder word", () => {
    expect(wrapSelection("make it loud", 8, 12, "bold")).toEqual({
      text: "make it **loud**",
      start: 10,
      end: 14,
    });
    expect(wrapSelection("go ", 3, 3, "link")).toEqual({
      text: "go [text](url)",
      start: 4,
      end: 8,
    });
    expect(wrapSelection("", 0, 0, "code").text).toBe("`code`");
  });

  it("writes excerpts and search summaries", () => {
    expect(excerpt(" a\n\n b ", 120)).toBe("a b");
    expect(excerpt("x".repeat(121), 120)).toBe(`${"x".repeat(119)}…`);
    expect(searchSummary(0, "")).toBe(
      "No results — clear the box to return to the channel.",
    );
    expect(searchSummary(1, " ore ")).toBe(
      "1 result for “ore” — clear the box to return to the channel.",
    );
    expect(searchSummary(3, "x")).toMatch(/^3 results for/);
  });
});

describe("mentions", () => {
  it.each([
    ["@an", 3, { start: 0, typed: "an" }],
    ["hi @", 4, { start: 3, typed: "" }],
    ["hi @jo_e-1 more", 10, { start: 3, typed: "jo_e-1" }],
    ["mail@x", 6, null],
    ["@a b", 4, null],
  ])("in %j at %d finds %j", (text, caret, want) => {
    expect(mentionAt(text, caret)).toEqual(want);
  });

  it("offers names starting with the typed part first, then containing it, at most eight", () => {
    const names = ["Bran", "Anna", "Joanna", "annex", "Zed", "Anna"];
    expect(mentionCandidates(names, "ann")).toEqual([
      "Anna",
      "annex",
      "Joanna",
    ]);
    const many = Array.from({ length: 12 }, (_, i) => `n${i}`);
    expect(mentionCandidates(many, "")).toEqual(many.slice(0, 8));
  });

  it("puts @name and a space in place of the typed part", () => {
    const query = mentionAt("hey @jo there", 7)!;
    expect(insertMention("hey @jo there", 7, query, "Joanna")).toEqual({
      text: "hey @Joanna  there",
      caret: 12,
    });
  });

  // The picker's mention must be the one the list marks and the notification
  // finds, or picking a member pings nobody.
  it.each([
    ["Carl Okafor", "@CarlOkafor "],
    ["Ann-Marie O'Neil", "@Ann-MarieONeil "],
    ["Zoë\t Ng", "@ZoëNg "],
  ])(
    "a picked %j is inserted as %j and found as a mention of them",
    (name, want) => {
      const query = mentionAt("hi @ca", 6)!;
      const { text } = insertMention("hi @ca", 6, query, name);
      expect(text).toBe(`hi ${want}`);
      expect(mentions(text, name)).toBe(true);
      expect(
        parseBody(text, { markdown: true, selfName: name }),
      ).toContainEqual({
        kind: "mention",
        name: want.slice(1, -1),
        self: true,
      });
    },
  );
});

describe("a body as a preview's words", () => {
  it.each([
    ["**Hold** the *ridge*", "Hold the ridge"],
    ["run `ops.sync` now", "run ops.sync now"],
    ["```js\nlet x = 1;\n```", "let x = 1;\n"],
    ["@Carl see https://x.test/a_b*c", "@Carl see https://x.test/a_b*c"],
    ["plain words", "plain words"],
  ])("%j reads %j", (body, words) => {
    expect(plainText(body)).toBe(words);
  });
});
