import { describe, expect, it } from "vitest";
import { lineDiff } from "./diff";
import { parseDoc } from "./markdown";
import {
  NO_FILTER,
  type KbDoc,
  filterDocs,
  newDraft,
  owesAck,
  saveRequest,
  statusMoves,
  toDoc,
  webAddress,
} from "./model";

const doc = (o: Partial<KbDoc>): KbDoc => toDoc({ id: "d1", ...o });

describe("acknowledgements owed", () => {
  const briefing = doc({
    requiresAck: true,
    status: "published",
    publishedRevision: 3,
  });
  it.each([
    ["acknowledged an older revision", briefing, 2, true],
    ["acknowledged the published revision", briefing, 3, false],
    ["never acknowledged", briefing, null, true],
    ["a draft", { ...briefing, status: "draft" }, null, false],
    ["never published", { ...briefing, publishedRevision: 0 }, null, false],
    [
      "no acknowledgement asked",
      { ...briefing, requiresAck: false },
      null,
      false,
    ],
  ])("%s", (_, d, rev, owed) => {
    const acks =
      rev === null ? [] : [{ docId: "d1", accountId: "me", revision: rev }];
    // Someone else's acknowledgement never counts for the user.
    const others = [{ docId: "d1", accountId: "bea", revision: 9 }];
    expect(owesAck(d, [...others, ...acks], "me")).toBe(owed);
  });
});

describe("status moves", () => {
  it.each([
    ["draft", true, false, ["review", "archived"]],
    ["draft", false, true, ["review", "published", "archived"]],
    ["review", true, false, ["draft", "archived"]],
    ["published", true, false, []],
    ["published", false, true, ["archived"]],
    ["archived", true, false, []],
    ["archived", false, true, ["draft"]],
    ["draft", false, false, []],
  ])("%s for author=%s manager=%s", (status, author, manager, moves) => {
    expect(statusMoves(status, author, manager)).toEqual(moves);
  });
});

describe("the form", () => {
  it("trims, splits tags and drops links without an id", () => {
    const d = {
      ...newDraft(),
      title: "  SOP  ",
      summary: " s ",
      body: "  keep  ",
      tags: "sop, , flight",
      links: [
        { kind: "operation", id: "op-1", label: "" },
        { kind: "url", id: "  ", label: "x" },
      ],
    };
    expect(saveRequest(d)).toEqual({
      method: "knowledge.set",
      params: {
        id: "",
        title: "SOP",
        kind: "reference",
        summary: "s",
        body: "  keep  ",
        tags: ["sop", "flight"],
        links: [{ kind: "operation", id: "op-1", label: "" }],
        requiresAck: false,
        visibility: "org",
      },
    });
  });

  it("supersedes through its own request with the old id", () => {
    const r = saveRequest({ ...newDraft(), title: "v2", supersedes: "d1" });
    expect(r.method).toBe("knowledge.supersede");
    expect(r.params.oldId).toBe("d1");
    expect("id" in r.params).toBe(false);
  });

  it("lets only web addresses out", () => {
    expect(webAddress("https://example.org/a")).toBe("https://example.org/a");
    expect(webAddress("javascript:alert(1)")).toBeNull();
    expect(webAddress("file:///etc/passwd")).toBeNull();
    expect(webAddress("not a url")).toBeNull();
  });
});

describe("the list", () => {
  const docs = [
    doc({ id: "a", title: "Night landing", tags: ["ops"], status: "draft" }),
    doc({ id: "b", title: "Day ops", status: "published", updatedAt: "1" }),
    doc({ id: "c", title: "Night ops", status: "published", updatedAt: "2" }),
    doc({ id: "d", title: "Old", status: "archived" }),
    doc({ id: "e", title: "Check", status: "review" }),
  ];
  it("matches every word in title, summary or tags", () => {
    const found = filterDocs(docs, { ...NO_FILTER, search: "night OPS" });
    expect(found.map((d) => d.id)).toEqual(["c", "a"]);
  });
  it("orders published, review, draft, the rest; newest first within", () => {
    expect(filterDocs(docs, NO_FILTER).map((d) => d.id)).toEqual([
      "c",
      "b",
      "e",
      "a",
      "d",
    ]);
  });
  it("follows a link filter", () => {
    const linked = doc({
      id: "l",
      links: [{ kind: "operation", id: "op-1", label: "" }],
    });
    const f = { ...NO_FILTER, link: { kind: "operation", id: "op-1" } };
    expect(filterDocs([...docs, linked], f).map((d) => d.id)).toEqual(["l"]);
  });
});

describe("Markdown-lite", () => {
  it("reads headings, lists, fences and paragraphs line by line", () => {
    const body = [
      "# Title",
      "first line",
      "second line",
      "",
      "- one",
      "  * two",
      "3. three",
      "```",
      "# not a heading",
      "```",
      "##### five hashes is text",
      "####no blank is text",
    ].join("\r\n");
    expect(parseDoc(body)).toEqual([
      { kind: "heading", level: 1, text: "Title" },
      { kind: "paragraph", text: "first line second line" },
      { kind: "list", items: ["one", "two", "three"] },
      { kind: "code", text: "# not a heading" },
      {
        kind: "paragraph",
        text: "##### five hashes is text ####no blank is text",
      },
    ]);
  });
  it("runs an unclosed fence to the end", () => {
    expect(parseDoc("```\na\nb")).toEqual([{ kind: "code", text: "a\nb" }]);
  });
});

describe("the revision diff", () => {
  it("keeps common lines and marks the rest", () => {
    expect(lineDiff("a\nb\nc", "a\r\nx\r\nc\r\nd")).toEqual([
      { op: " ", text: "a" },
      { op: "-", text: "b" },
      { op: "+", text: "x" },
      { op: " ", text: "c" },
      { op: "+", text: "d" },
    ]);
  });
  it("shows everything removed and added above 2000 lines", () => {
    const long = Array.from({ length: 2001 }, (_, i) => `l${i}`).join("\n");
    const out = lineDiff("l0\nl1", long);
    expect(out.slice(0, 2)).toEqual([
      { op: "-", text: "l0" },
      { op: "-", text: "l1" },
    ]);
    expect(out.slice(2).every((l) => l.op === "+")).toBe(true);
    expect(out).toHaveLength(2003);
  });
});
