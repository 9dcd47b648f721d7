import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../i18n/catalogues";
import { Translator } from "../i18n/translator";
import {
  asAnnotation,
  asEntry,
  asExport,
  annotationRights,
  audiences,
  canSaveAnnotation,
  debriefMarkdown,
  groupByPhase,
  markdownText,
  safeExternalUrl,
} from "./debrief";

const entry = (seq: number, phase: string, o: Record<string, unknown> = {}) =>
  asEntry({
    seq,
    phase,
    kind: "status",
    at: "2026-03-02T19:00:00Z",
    provenance: "observed",
    ...o,
  });

describe("the timeline", () => {
  it("groups runs of the same phase: pre, live, pre make three groups", () => {
    const groups = groupByPhase([
      entry(1, "pre"),
      entry(2, "live"),
      entry(3, "live"),
      entry(4, "pre"),
    ]);
    expect(groups.map((g) => [g.phase, g.entries.length])).toEqual([
      ["pre", 1],
      ["live", 2],
      ["pre", 1],
    ]);
  });
});

describe("annotations", () => {
  const note = (o: Record<string, unknown>) =>
    asAnnotation({ id: "a", kind: "note", authorId: "ann", ...o });

  it("saves a bookmark empty, but a note only with a title or details", () => {
    expect(canSaveAnnotation("bookmark", "", "")).toBe(true);
    expect(canSaveAnnotation("note", "  ", " ")).toBe(false);
    expect(canSaveAnnotation("note", "", "detail")).toBe(true);
  });

  it("lets the assignee settle an open action someone else wrote, but not edit it", () => {
    const action = note({ kind: "action", status: "open", assigneeId: "me" });
    expect(annotationRights(action, "me", false)).toEqual({
      edit: false,
      remove: false,
      settle: true,
    });
    expect(
      annotationRights({ ...action, status: "done" }, "me", false).settle,
    ).toBe(false);
    expect(annotationRights(action, "other", false).settle).toBe(false);
    expect(annotationRights(action, "other", true)).toEqual({
      edit: true,
      remove: true,
      settle: true,
    });
  });

  it("never offers editing a bookmark, even to its author", () => {
    const r = annotationRights(note({ kind: "bookmark" }), "ann", false);
    expect(r).toMatchObject({ edit: false, remove: true });
  });

  it("offers the public audience only to leadership", () => {
    expect(audiences(false)).toEqual(["org"]);
    expect(audiences(true)).toEqual(["org", "public"]);
  });

  it.each([
    ["https://example.org/clip", "https://example.org/clip"],
    ["http://127.0.0.1:9/x", "http://127.0.0.1:9/x"],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["not a link", null],
  ])("opens %s only when it is a web address", (url, opened) => {
    expect(safeExternalUrl(url)).toBe(opened);
  });
});

describe("the Markdown export", () => {
  const translator = new Translator(CATALOGUES, {
    systemLanguages: () => ["en"],
    now: () => 0,
  });
  const names: Record<string, string> = {
    "acc-1": "Ada Lovelace",
    "acc-2": "Bea Brandt",
  };
  const text = markdownText(
    translator.t,
    translator.fmt.dateTime,
    (id) => names[id] ?? id,
    "UTC",
  );
  const fixture = {
    summary: {
      name: "Night Harvest",
      status: "completed",
      scheduledAt: "2026-03-02T19:00:00Z",
      startedAt: "2026-03-02T19:05:00Z",
      completedAt: "",
      confirmed: 3,
      tentative: 1,
      declined: 0,
      unanswered: 2,
      checkedIn: 2,
      ordersIssued: 1,
      receiptsAcknowledged: 1,
      receiptsExpected: 2,
      requestsResolved: 1,
      requests: 1,
      assetsCommitted: 2,
      units: 1,
      events: 12,
      firstSeq: 1,
      lastSeq: 12,
      computedAt: "2026-03-02T21:00:00Z",
    },
    audience: "org",
    redactions: [{ key: "dbf.export.redacted.private", args: { count: 1 } }],
    entries: [
      entry(3, "pre", {
        label: { key: "dbf.roster.joined", args: { name: "Ada" } },
        accountId: "acc-1",
      }),
      entry(5, "live", {
        at: "2026-03-02T19:10:00Z",
        kind: "order",
        label: { key: "dbf.order.issued", args: { text: "Hold at WP-2" } },
        detail: "priority high",
        provenance: "reported",
      }),
      entry(9, "pre", {
        label: { key: "dbf.checkin", args: { name: "Bea" } },
        accountId: "acc-2",
        provenance: "delayed",
      }),
    ],
    annotations: [
      {
        id: "n1",
        kind: "lesson",
        title: "Bring more fuel",
        body: "Two ships ran dry.",
        authorId: "acc-2",
      },
      { id: "n2", kind: "action", title: "Order fuel pods", status: "open" },
    ],
    includedKinds: ["status", "order"],
    contentHash: "0123456789abcdef0123",
  };

  it("writes the golden text for a fixture in a pinned locale and time zone", () => {
    expect(debriefMarkdown(asExport(fixture), text)).toBe(
      [
        "# Night Harvest — debrief (org)",
        "",
        "Status: completed · Scheduled Mar 2, 2026, 7:00 PM · Started Mar 2, 2026, 7:05 PM · Completed —",
        "Planned: 3 confirmed, 1 tentative, 0 declined, 2 unanswered · Actual: 2 checked in",
        "Orders 1 (acknowledged 1/2) · Requests 1/1 resolved · Assets 2 · Units 1",
        "Source: 12 durable events (seq 1–12), computed Mar 2, 2026, 9:00 PM",
        "Redactions: 1 private or leaders-only notes left out",
        "",
        "## Timeline",
        "",
        "### Before",
        "- Mar 2, 2026, 7:00 PM · Ada Lovelace joined (Ada Lovelace) [observed]",
        "",
        "### Live",
        "- Mar 2, 2026, 7:10 PM · Order issued: Hold at WP-2 — priority high [reported]",
        "",
        "### Before",
        "- Mar 2, 2026, 7:00 PM · Bea Brandt checked in (Bea Brandt) [delayed]",
        "",
        "## Notes, lessons, actions",
        "- **lesson** Bring more fuel: Two ships ran dry. — Bea Brandt",
        "- **action** Order fuel pods [open]",
        "",
        "_content hash 0123456789ab_",
      ].join("\n"),
    );
  });

  it("leaves out the notes section and redactions line when there are none", () => {
    const md = debriefMarkdown(
      asExport({ ...fixture, annotations: [], redactions: [] }),
      text,
    );
    expect(md).not.toContain("## Notes, lessons, actions");
    expect(md).not.toContain("Redactions:");
  });
});
