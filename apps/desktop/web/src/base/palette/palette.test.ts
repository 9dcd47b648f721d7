import { describe, expect, it } from "vitest";
import {
  type PaletteAction,
  type PaletteContext,
  collectActions,
  registerProvider,
  scoreAction,
  wordOf,
} from "./registry";
import { paletteGroups, pushRecent, readRecent } from "./rows";
import {
  type SearchCandidate,
  type SearchKind,
  messageHits,
  scoreTexts,
  searchAll,
} from "./search";

const act = (
  id: string,
  label: string,
  extra: Partial<PaletteAction> = {},
): PaletteAction => ({
  id,
  group: "g",
  label,
  run: () => {},
  ...extra,
});
const ctx: PaletteContext = {
  section: "dock",
  online: true,
  capabilities: [],
  t: (k) => k,
};

describe("action score", () => {
  it.each([
    ["tac", act("nav:tactical", "Go to Tactical"), 10],
    ["tac", act("x:y", "the alpha cargo"), 1],
    ["ical", act("nav:tactical", "Go to Tactical"), 5],
    ["go tac", act("nav:tactical", "Go to Tactical"), 20],
    ["tac zzz", act("nav:tactical", "Go to Tactical"), 0],
    ["", act("x:y", "anything"), 1],
  ])("%s scores %s %i", (query, action, score) => {
    expect(scoreAction(action, query.split(" ").filter(Boolean))).toBe(score);
  });
});

describe("collecting actions", () => {
  it("skips a throwing provider, foreign ids, duplicates, missing capabilities and unavailable actions", () => {
    const list = [
      {
        key: "a",
        provide: () => {
          throw new Error("down");
        },
      },
      {
        key: "b",
        provide: () => [
          act("b:one", "One"),
          act("other:two", "Two"),
          act("b:one", "Again"),
          act("b:admin", "Admin", { capability: "manageOperations" }),
          act("b:off", "Off", { isAvailable: () => false }),
        ],
      },
    ];
    expect(collectActions(ctx, list).map((a) => a.id)).toEqual(["b:one"]);
    expect(
      collectActions({ ...ctx, capabilities: ["administrator"] }, list).map(
        (a) => a.id,
      ),
    ).toEqual(["b:one", "b:admin"]);
  });

  it("refuses a badly named provider and unregisters", () => {
    expect(() =>
      registerProvider({ key: "Bad Key", provide: () => [] }),
    ).toThrow("invalid action provider key: Bad Key");
    const off = registerProvider({
      key: "zz-test",
      provide: () => [act("zz-test:x", "X")],
    });
    expect(collectActions(ctx).some((a) => a.id === "zz-test:x")).toBe(true);
    off();
    expect(collectActions(ctx).some((a) => a.id === "zz-test:x")).toBe(false);
  });
});

describe("local search", () => {
  const channel = (name: string, topic = ""): SearchCandidate => ({
    id: `channel:${name}`,
    kind: "channel",
    title: `# ${name}`,
    subtitle: topic,
    freshness: "",
    action: { kind: "openChannel", channelId: name },
    texts: [name, topic],
  });

  it.each([
    ["alpha", ["alpha"], 100],
    ["alpha", ["alpha-net"], 60],
    ["net", ["alpha-net"], 40],
    ["pha", ["alpha"], 25],
    ["apa", ["alpha"], 8],
    ["zzz", ["alpha"], 0],
  ])("%s in %j scores %i", (word, texts, score) => {
    expect(scoreTexts([word], texts)).toBe(score);
  });

  it("keeps six per kind, orders by score then kind, and gives settings their fixed score", () => {
    const sources = new Map<SearchKind, () => SearchCandidate[]>([
      [
        "channel",
        () => Array.from({ length: 9 }, (_, i) => channel(`ops-${i}`)),
      ],
      [
        "setting",
        () => [
          {
            ...channel("ops"),
            id: "setting:x:0",
            kind: "setting" as const,
            fixedScore: 30,
          },
        ],
      ],
      [
        "person",
        () => {
          throw new Error("broken source");
        },
      ],
    ]);
    const hits = searchAll("ops", (k) => k, sources);
    expect(hits.filter((h) => h.kind === "channel")).toHaveLength(6);
    expect(hits.at(-1)).toMatchObject({ kind: "setting", score: 30 });
  });

  it("cuts message bodies and masks them in streamer mode", () => {
    const found = [
      {
        id: "m1",
        channelId: "c1",
        authorId: "u1",
        body: "x".repeat(95),
        sentAt: "2026-01-01T00:00:00Z",
      },
    ];
    const [hit] = messageHits(
      found,
      () => "ops",
      () => "Vesper",
      false,
      "New message",
    );
    expect(hit).toMatchObject({
      id: "message:m1",
      title: `${"x".repeat(90)}…`,
      subtitle: "# ops · Vesper",
      score: 20,
    });
    expect(
      messageHits(
        found,
        () => "ops",
        () => "V",
        true,
        "New message",
      )[0].title,
    ).toBe("New message");
  });
});

describe("palette rows", () => {
  const actions = Array.from({ length: 20 }, (_, i) =>
    act(`nav:s${i}`, `Section ${i}`),
  );
  it("lists available recents first, then twelve more actions", () => {
    const groups = paletteGroups(
      "",
      actions,
      ["nav:s5", "gone:x", "nav:s2"],
      [],
    );
    expect(groups.map((g) => g.heading)).toEqual([
      "palette.recent",
      "palette.actions",
    ]);
    expect(
      groups[0].rows.map((r) => r.type === "action" && r.action.id),
    ).toEqual(["nav:s5", "nav:s2"]);
    expect(groups[1].rows).toHaveLength(12);
  });

  it("keeps recents newest first, unique and at most ten; unreadable storage is none", () => {
    let recent: string[] = [];
    for (let i = 0; i < 12; i++) recent = pushRecent(recent, `a:${i}`);
    recent = pushRecent(recent, "a:5");
    expect(recent[0]).toBe("a:5");
    expect(recent).toHaveLength(10);
    expect(new Set(recent).size).toBe(10);
    expect(readRecent("{")).toEqual([]);
  });
});

describe("state words", () => {
  it("says a state in the catalogue's words and shows an unknown one as sent", () => {
    const words: Record<string, string> = {
      "presence.away": "away",
      "ops.requests.status.in_progress": "In progress",
    };
    const t = (key: string) => words[key] ?? key;
    expect(
      [
        ["presence", "away"],
        ["ops.requests.status", "in_progress"],
        ["presence", "streaming"],
      ].map(([prefix, value]) => wordOf(t, prefix!, value!)),
    ).toEqual(["away", "In progress", "streaming"]);
  });
});
