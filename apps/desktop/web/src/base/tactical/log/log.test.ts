import { describe, expect, test } from "vitest";
import { normalizeSnapshot, type TacticalEvent } from "../model";
import { buildMissionLog, entriesOf } from "./missionLog";
import { entryText } from "./entryText";
import { buildActors, buildOutcome } from "./outcome";
import {
  CHECKPOINT_EVERY,
  Replayer,
  fingerprint,
  replayTo,
  whyNoReplay,
} from "./replay";
import { CATALOGUES } from "../../i18n/catalogues";
import { Translator } from "../../i18n/translator";
import {
  actorLines,
  buildReport,
  outcomeLines,
  reportFileName,
  reportJson,
  reportMarkdown,
  reportWords,
  safeName,
} from "./report";

type Op = TacticalEvent["op"];
const ev = (
  seq: number,
  op: Op,
  at = `2026-03-01T20:${String(seq).padStart(2, "0")}:00Z`,
): TacticalEvent => ({
  boardId: "b1",
  seq,
  at,
  op,
});
const events = (...ops: Op[]) => ops.map((op, i) => ev(i + 1, op));

describe("mission log", () => {
  test("segments: none without setPhase is one planning segment; a leading setPhase drops the empty first", () => {
    const plain = buildMissionLog(
      events({ type: "briefingLockSet", locked: true, actorId: "u1" }),
    );
    expect(plain.map((s) => [s.phase, s.enteredAt, s.entries.length])).toEqual([
      ["planning", "", 1],
    ]);
    const led = buildMissionLog(
      events(
        { type: "setPhase", toPhase: "briefing", actorId: "u1" },
        { type: "briefingLockSet", locked: true, actorId: "u1" },
      ),
    );
    expect(led.map((s) => [s.phase, s.enteredSeq, s.enteredBy])).toEqual([
      ["briefing", 1, "u1"],
    ]);
    expect(buildMissionLog([])).toEqual([]);
  });

  test("events arrive in any order and only the first upsert of an objective creates it", () => {
    const log = buildMissionLog([
      ev(2, {
        type: "upsertObjective",
        objective: { id: "obj-1", label: "Hold", status: "active" },
      }),
      ev(1, {
        type: "upsertObjective",
        objective: { id: "obj-1", label: "Take", status: "pending" },
      }),
      ev(3, { type: "upsertUnit", unit: { id: "u-1" } }),
    ]);
    expect(log[0].entries).toEqual([
      {
        id: "1",
        seq: 1,
        at: "2026-03-01T20:01:00Z",
        phase: "planning",
        kind: "objectiveCreated",
        actorId: null,
        objectiveId: "obj-1",
        label: "Take",
        status: "pending",
      },
    ]);
  });

  test("a ready check closed after three answers from two users counts two responded, the last answer winning", () => {
    const log = buildMissionLog(
      events(
        {
          type: "readyCheckStarted",
          check: {
            prompt: "Go?",
            roster: [{ userId: "a" }, { userId: "b" }, { userId: "c" }],
          },
          actorId: "a",
        },
        {
          type: "readyCheckResponded",
          response: { userId: "a", response: "ready" },
        },
        {
          type: "readyCheckResponded",
          response: { userId: "b", response: "ready" },
        },
        {
          type: "readyCheckResponded",
          response: { userId: "b", response: "notReady" },
        },
        {
          type: "readyCheckClosed",
          check: { status: "completed", closedBy: "", roster: [{}, {}, {}] },
          actorId: "a",
        },
      ),
    );
    expect(log[0].entries.map((e) => e.kind)).toEqual([
      "readyCheckStarted",
      "readyCheckClosed",
    ]);
    expect(log[0].entries[1]).toMatchObject({
      actorId: "a",
      status: "completed",
      total: 3,
      responded: 2,
      ready: 1,
    });
  });

  test("objective statuses order complete, failed, blocked, active, pending, unknown, then others", () => {
    const statuses = [
      "skipped",
      "pending",
      "",
      "complete",
      "blocked",
      "failed",
      "active",
      "aborted",
    ];
    const log = buildMissionLog(
      events(
        ...statuses.map((status, i) => ({
          type: "upsertObjective",
          objective: { id: `obj-${i}`, label: `O${i}`, status },
        })),
      ),
    );
    expect(buildOutcome(log).objectives.byStatus.map((b) => b.status)).toEqual([
      "complete",
      "failed",
      "blocked",
      "active",
      "pending",
      "unknown",
      "aborted",
      "skipped",
    ]);
  });

  test("actors come in order of first appearance with the system last; annotations count in no group", () => {
    const log = buildMissionLog(
      events(
        {
          type: "countdownStarted",
          countdownId: "",
          countdown: { label: "H" },
          actorId: "",
        },
        { type: "setPhase", toPhase: "briefing", actorId: "u2" },
        { type: "annotationArchiveSet", archivedThrough: "x", actorId: "u3" },
        {
          type: "objectiveStatusChanged",
          objectiveId: "obj-1",
          fromStatus: "a",
          toStatus: "b",
          actorId: "u2",
        },
        {
          type: "upsertObjective",
          objective: { id: "obj-2", label: "L", status: "pending" },
        },
      ),
    );
    expect(buildActors(log)).toEqual({
      actors: [
        {
          actorId: "u2",
          byGroup: [{ group: "objective", count: 1 }],
          phaseChanges: 1,
          total: 2,
        },
        { actorId: "u3", byGroup: [], phaseChanges: 0, total: 0 },
        {
          actorId: "",
          byGroup: [{ group: "countdown", count: 1 }],
          phaseChanges: 0,
          total: 1,
        },
      ],
      unattributedEntries: 1,
    });
  });
});

describe("report names", () => {
  test.each([
    ["Op: Night/Raid", "Op- Night-Raid"],
    ["  --Ops:::  \t two--  ", "Ops- - two"],
    ["Übung_3.1 ★", "Übung_3.1"],
    ["///", "mission"],
    ["x".repeat(90), "x".repeat(80)],
  ])("%j is saved as %j", (name, safe) => expect(safeName(name)).toBe(safe));

  test("the file name carries the generation time with ':' and '.' replaced", () => {
    expect(
      reportFileName("Op: Night/Raid", "2026-03-01T21:05:09.123Z", "md"),
    ).toBe("AAR-Op- Night-Raid-2026-03-01T21-05-09-123Z.md");
  });
});

const fixture = events(
  {
    type: "upsertObjective",
    objective: { id: "obj-a", label: "Seize bridge", status: "pending" },
    actorId: "u1",
  },
  {
    type: "upsertIncident",
    incident: {
      id: "inc-1",
      label: "2 injured",
      kind: "casualty",
      severity: "urgent",
      count: 2,
    },
    actorId: "u2",
  },
  {
    type: "setPhase",
    fromPhase: "planning",
    toPhase: "enRoute",
    actorId: "u1",
  },
  {
    type: "objectiveAssignmentChanged",
    objectiveId: "obj-a",
    fromUnitId: "",
    fromWingId: "",
    toUnitId: "unit-7",
    toWingId: "",
    actorId: "u1",
  },
  {
    type: "countdownStarted",
    countdownId: "",
    countdown: { label: "H-hour", durationMs: 600000, pausedRemainingMs: 0 },
    actorId: "u1",
  },
  {
    type: "incidentStatusChanged",
    incidentId: "inc-1",
    fromStatus: "open",
    toStatus: "resolved",
    actorId: "u2",
  },
  {
    type: "objectiveStatusChanged",
    objectiveId: "obj-a",
    fromStatus: "pending",
    toStatus: "complete",
    actorId: "u2",
  },
  {
    type: "countdownCompleted",
    countdownId: "",
    countdown: { label: "", durationMs: 600000, pausedRemainingMs: 0 },
    actorId: "",
  },
  { type: "briefingLockSet", locked: true },
);

const fixtureReport = () =>
  buildReport(buildMissionLog(fixture), {
    boardId: "b1",
    boardName: "Op: Night/Raid",
    generatedAt: "2026-03-01T21:00:00.000Z",
    eventWindow: { fromSeq: 1, toSeq: 9, count: 9 },
  });
const names: Record<string, string> = { u1: "Rook", u2: "Medic" };
const nameOf = (id: string) => names[id] ?? id;
const time = (iso: string) => iso.slice(11, 16);
const translate = (locale: string) => {
  const tr = new Translator(CATALOGUES, {
    systemLanguages: () => [locale],
    now: () => 0,
  });
  tr.setLocale(locale);
  return tr.t;
};
const speaking = (locale: string) => reportWords(translate(locale));
const english = speaking("en");
const german = speaking("de");

describe("after-action report", () => {
  test("Markdown", () => {
    expect(reportMarkdown(fixtureReport(), nameOf, time, english)).toBe(
      GOLDEN_MD,
    );
  });
  test("JSON", () => {
    expect(reportJson(fixtureReport())).toBe(GOLDEN_JSON);
  });
});

describe("the outcome and actor lines in the page's language", () => {
  const report = fixtureReport();
  const lines = (words: ReturnType<typeof speaking>) => [
    ...outcomeLines(report.outcome, nameOf, time, words),
    ...actorLines(report.actors, nameOf, words),
  ];

  test("German lines keep only names, numbers and times from the English ones", () => {
    const german = lines(speaking("de"))
      .flatMap((l) => [l.label, l.value, ...l.sub])
      .join("\n");
    expect(german).toContain("Ziele");
    for (const word of [
      "across",
      "record",
      "unresolved",
      "actions",
      "Phase changes",
      "without a recorded actor",
      "Final phase",
      "engaged",
      "complete",
    ])
      expect(german).not.toContain(word);
  });
});

describe("the Markdown report in German", () => {
  // Every entry text and every section, each way it can read.
  const assignment = (type: string, key: string, id: string) =>
    [
      ["", "unit-7"],
      ["unit-7", "wing-2"],
      ["wing-2", ""],
    ].map(([from, to]) => ({
      type,
      [key]: id,
      fromUnitId: from!.startsWith("unit") ? from : "",
      fromWingId: from!.startsWith("wing") ? from : "",
      toUnitId: to!.startsWith("unit") ? to : "",
      toWingId: to!.startsWith("wing") ? to : "",
      actorId: "u1",
    }));
  const countdown = (type: string) => ({
    type,
    countdownId: "",
    countdown: { label: "Relief", durationMs: 60000, pausedRemainingMs: 0 },
    actorId: "u1",
  });
  const incident = (
    id: string,
    label: string,
    kind: string,
    severity: string,
  ) => ({
    type: "upsertIncident",
    incident: { id, label, kind, severity, count: 3 },
    actorId: "u2",
  });
  const everyKind = events(
    {
      type: "upsertObjective",
      objective: { id: "obj-a", label: "Seize bridge", status: "pending" },
      actorId: "u1",
    },
    incident("inc-1", "Stretcher team", "casualty", "urgent"),
    incident("inc-2", "Fuel", "resource", "needed"),
    { type: "setPhase", toPhase: "briefing", actorId: "u1" },
    { type: "setPhase", toPhase: "enRoute", actorId: "u1" },
    ...assignment("objectiveAssignmentChanged", "objectiveId", "obj-a"),
    ...assignment("incidentAssignmentChanged", "incidentId", "inc-1"),
    {
      type: "objectiveStatusChanged",
      objectiveId: "obj-a",
      fromStatus: "pending",
      toStatus: "complete",
      actorId: "u2",
    },
    {
      type: "incidentStatusChanged",
      incidentId: "inc-1",
      fromStatus: "in_progress",
      toStatus: "resolved",
      actorId: "u2",
    },
    ...[
      "countdownStarted",
      "countdownPaused",
      "countdownResumed",
      "countdownCancelled",
      "countdownCompleted",
    ].map(countdown),
    {
      type: "readyCheckStarted",
      check: { prompt: "Mount up", roster: ["u1", "u2"] },
      actorId: "u1",
    },
    {
      type: "readyCheckClosed",
      check: { status: "completed", roster: ["u1", "u2"], closedBy: "u1" },
    },
    { type: "briefingLockSet", locked: true, actorId: "u1" },
    { type: "briefingLockSet", locked: false, actorId: "u1" },
    { type: "annotationArchiveSet", archivedThrough: "x", actorId: "u1" },
    { type: "annotationArchiveSet", archivedThrough: "", actorId: "" },
    { type: "removeEntity", id: "obj-z", actorId: "u1" },
    { type: "removeEntity", id: "inc-9", actorId: "u1" },
  );
  const markdown = (words: ReturnType<typeof speaking>) =>
    reportMarkdown(
      buildReport(buildMissionLog(everyKind), {
        boardId: "b1",
        boardName: "Op Bridge",
        generatedAt: "2026-03-01T21:00:00.000Z",
        eventWindow: {
          fromSeq: 1,
          toSeq: everyKind.length,
          count: everyKind.length,
        },
      }),
      nameOf,
      time,
      words,
    );
  const en = markdown(english);
  const de = markdown(german);

  // Each English text is in the English report, so its absence from the
  // German one means it was translated, not left out.
  test.each([
    "After-Action Report",
    "**Board:**",
    "**Generated:**",
    "**Final phase:**",
    "**Events covered:**",
    "(seq ",
    "## Outcome",
    "## Actors",
    "-- entered",
    " by Rook",
    "No mission-log entries in this phase.",
    "Objective created:",
    "Objective removed:",
    "reassigned",
    "assigned to",
    "unassigned",
    "Casualty reported:",
    "Resource reported:",
    "Accountability record removed:",
    "Countdown started",
    "Countdown paused",
    "Countdown resumed",
    "Countdown cancelled",
    "Countdown completed",
    "Ready check started",
    "roster",
    "responded",
    "Briefing lock engaged",
    "Briefing lock released",
    "Annotations archived (live-render fade)",
    "Annotations restored",
    "(system)",
    "## Casualties & resources",
    "**Casualties:**",
    "**Resources:**",
    " across ",
    "-- resolved",
    "(reported",
    "unresolved at export",
    "urgent",
    "needed",
    "pending",
    "in_progress",
    " -> ",
    " -- ",
  ])("%j is translated", (english) => {
    expect(en).toContain(english);
    expect(de).not.toContain(english);
  });

  test("the Log tab's entry texts name statuses, severities and quotes in German too", () => {
    const texts = (locale: string) =>
      entriesOf(buildMissionLog(everyKind))
        .map((e) => entryText(e, translate(locale)))
        .join("\n");
    const [en, de] = [texts("en"), texts("de")];
    for (const english of [
      "pending",
      "complete",
      "in_progress",
      "resolved",
      "urgent",
      "needed",
      "“Relief”",
    ]) {
      expect(en).toContain(english);
      expect(de).not.toContain(english);
    }
    expect(de).toContain("„Relief“");
  });

  test("keeps the Markdown shape, names, labels, ids and times", () => {
    const shape = (md: string) =>
      md.split("\n").map((line) => /^(#+ |- \*\*|- | {2}- |_|)/.exec(line)![0]);
    expect(shape(de)).toEqual(shape(en));
    for (const kept of [
      "Op Bridge",
      "`b1`",
      "**Seize bridge**",
      "unit-7",
      "wing-2",
      "„Relief“",
      "„Mount up“",
      "(Rook)",
      "(Medic)",
      "obj-z",
      "inc-9",
      "×3",
      "20:26",
    ])
      expect(de).toContain(kept);
  });
});

describe("replay", () => {
  const live = normalizeSnapshot({
    boardId: "b1",
    seq: 3,
    board: {
      id: "b1",
      name: "Op",
      phase: "enRoute",
      locked: true,
      revision: 3,
    },
    objectives: [
      { id: "obj-a", label: "Seize", status: "pending", revision: 1 },
    ],
  })!;
  const history = events(
    {
      type: "upsertObjective",
      objective: {
        id: "obj-a",
        label: "Seize",
        status: "pending",
        revision: 1,
      },
    },
    { type: "setPhase", toPhase: "briefing", actorId: "u1" },
    { type: "setPhase", toPhase: "enRoute", actorId: "u1" },
  );

  test("an early event shows the phase of that moment, not today's", () => {
    expect(replayTo(live, history, 1).board.phase).toBe("planning");
    expect(replayTo(live, history, 2).board.phase).toBe("briefing");
    expect(replayTo(live, history, 1).board.locked).toBe(false);
  });

  test("a move applies only the events since the nearest kept copy, and arrives where a replay from the start does", () => {
    // A long history: objectives added, then their statuses moved on.
    const ops: Op[] = [];
    for (let i = 0; i < 1000; i++)
      ops.push({
        type: "upsertObjective",
        objective: {
          id: `obj-${i % 40}`,
          label: `Objective ${i % 40}`,
          status: i % 3 === 0 ? "done" : "pending",
          revision: 1 + Math.floor(i / 40),
        },
      });
    const long = events(...ops);
    const board = new Replayer(live, long).to(1000);
    const replayer = new Replayer(board, long);
    replayer.to(1000);
    expect(replayer.applied).toBe(1000);

    const cold = (seq: number) =>
      fingerprint(new Replayer(board, long).to(seq));
    // [to, at most this many events applied for the move]
    const moves: [number, number][] = [
      [999, CHECKPOINT_EVERY],
      [1000, 1],
      [10, 10],
      [11, 1],
      [612, CHECKPOINT_EVERY],
      [611, CHECKPOINT_EVERY],
      [0, 0],
      [1000, CHECKPOINT_EVERY],
    ];
    for (const [to, most] of moves) {
      const before = replayer.applied;
      const copy = replayer.to(to);
      expect(replayer.applied - before, `move to ${to}`).toBeLessThanOrEqual(
        most,
      );
      expect(copy.seq).toBe(to);
      expect(fingerprint(copy), `move to ${to}`).toBe(cold(to));
    }
  });

  test("is offered only for a whole history that reproduces the live board, else says why", () => {
    expect(whyNoReplay(live, history)).toBeNull();
    expect(whyNoReplay(live, history.slice(1))).toBe("trimmed");
    expect(whyNoReplay({ ...live, objectives: [] }, history)).toBe("differs");
    expect(whyNoReplay(live, [])).toBe("empty");
  });

  test("matches a board whose ready answers changed, in whatever order the server lists them", () => {
    const answer = (userId: string, response: string) => ({
      type: "readyCheckResponded",
      response: { readyCheckId: "rc", userId, response },
    });
    const asked = events(
      { type: "readyCheckStarted", check: { id: "rc", status: "running" } },
      answer("u-a", "ready"),
      answer("u-b", "ready"),
      answer("u-c", "afk"),
      answer("u-a", "not_ready"),
    );
    const responses = [
      { readyCheckId: "rc", userId: "u-b", response: "ready" },
      { readyCheckId: "rc", userId: "u-c", response: "afk" },
      { readyCheckId: "rc", userId: "u-a", response: "not_ready" },
    ];
    const board = (readyResponses: unknown[]) =>
      normalizeSnapshot({
        boardId: "b1",
        seq: 5,
        board: { id: "b1", readyCheck: { id: "rc", status: "running" } },
        readyResponses,
      })!;
    expect(whyNoReplay(board(responses), asked)).toBeNull();
    expect(whyNoReplay(board([...responses].reverse()), asked)).toBeNull();
    expect(whyNoReplay(board(responses.slice(1)), asked)).toBe("differs");
  });
});

const GOLDEN_MD = `# After-Action Report -- Op: Night/Raid

- **Board:** \`b1\`
- **Generated:** 21:00
- **Final phase:** En Route
- **Events covered:** 9 (seq 1-9)

## Outcome

- **Final phase:** En Route
- **Objectives:** 1 -- 1 complete
  - Seize bridge -- complete
- **H-hour:** completed
- **Briefing lock:** engaged
- **Casualties:** 2 across 1 record -- 0 unresolved
- **Window:** 20:01 -> 20:09

## Actors

- **Rook:** 4 actions -- Objectives 2, Countdowns 1, Phase changes 1
- **Medic:** 3 actions -- Objectives 1, Accountability 2
- **system:** 1 action -- Countdowns 1
- **Unattributed:** 1 entry without a recorded actor

## Planning
- 20:01 -- Objective created: **Seize bridge**
- 20:02 -- Casualty reported: **2 injured** (urgent ×2)

## En Route -- entered 20:03 by Rook
- 20:04 -- Objective **Seize bridge** assigned to unit-7 (Rook)
- 20:05 -- Countdown started "H-hour" (Rook)
- 20:06 -- **2 injured** open -> **resolved** (Medic)
- 20:07 -- Objective **Seize bridge** pending -> **complete** (Medic)
- 20:08 -- Countdown completed (system)
- 20:09 -- Briefing lock engaged (system)

## Casualties & resources

- **Casualties:** 2 across 1 record (urgent 2)
  - 2 injured (urgent ×2) -- resolved 20:06 (reported 20:02)
`;
const GOLDEN_JSON = `{
  "kind": "corvalen.aar",
  "version": 1,
  "meta": {
    "boardId": "b1",
    "boardName": "Op: Night/Raid",
    "generatedAt": "2026-03-01T21:00:00.000Z",
    "eventWindow": {
      "fromSeq": 1,
      "toSeq": 9,
      "count": 9
    },
    "finalPhase": "enRoute"
  },
  "outcome": {
    "finalPhase": "enRoute",
    "objectives": {
      "total": 1,
      "removed": 0,
      "byStatus": [
        {
          "status": "complete",
          "count": 1
        }
      ],
      "items": [
        {
          "objectiveId": "obj-a",
          "label": "Seize bridge",
          "finalStatus": "complete",
          "removed": false
        }
      ]
    },
    "readyCheck": null,
    "hHour": {
      "countdownId": "",
      "label": "H-hour",
      "lastAction": "completed"
    },
    "supplementaryTimers": [],
    "briefingLock": {
      "locked": true
    },
    "casualties": {
      "records": 1,
      "total": 2,
      "unresolved": 0
    },
    "resources": null,
    "window": {
      "firstAt": "2026-03-01T20:01:00Z",
      "lastAt": "2026-03-01T20:09:00Z"
    }
  },
  "actors": {
    "actors": [
      {
        "actorId": "u1",
        "byGroup": [
          {
            "group": "objective",
            "count": 2
          },
          {
            "group": "countdown",
            "count": 1
          }
        ],
        "phaseChanges": 1,
        "total": 4
      },
      {
        "actorId": "u2",
        "byGroup": [
          {
            "group": "objective",
            "count": 1
          },
          {
            "group": "accountability",
            "count": 2
          }
        ],
        "phaseChanges": 0,
        "total": 3
      },
      {
        "actorId": "",
        "byGroup": [
          {
            "group": "countdown",
            "count": 1
          }
        ],
        "phaseChanges": 0,
        "total": 1
      }
    ],
    "unattributedEntries": 1
  },
  "segments": [
    {
      "phase": "planning",
      "enteredSeq": 0,
      "enteredAt": "",
      "enteredBy": "",
      "entries": [
        {
          "id": "1",
          "seq": 1,
          "at": "2026-03-01T20:01:00Z",
          "phase": "planning",
          "kind": "objectiveCreated",
          "actorId": "u1",
          "objectiveId": "obj-a",
          "label": "Seize bridge",
          "status": "pending"
        },
        {
          "id": "2",
          "seq": 2,
          "at": "2026-03-01T20:02:00Z",
          "phase": "planning",
          "kind": "incidentReported",
          "actorId": "u2",
          "incidentId": "inc-1",
          "label": "2 injured",
          "incidentKind": "casualty",
          "severity": "urgent",
          "count": 2
        }
      ]
    },
    {
      "phase": "enRoute",
      "enteredSeq": 3,
      "enteredAt": "2026-03-01T20:03:00Z",
      "enteredBy": "u1",
      "entries": [
        {
          "id": "4",
          "seq": 4,
          "at": "2026-03-01T20:04:00Z",
          "phase": "enRoute",
          "kind": "objectiveAssignment",
          "actorId": "u1",
          "objectiveId": "obj-a",
          "fromUnitId": "",
          "fromWingId": "",
          "toUnitId": "unit-7",
          "toWingId": ""
        },
        {
          "id": "5",
          "seq": 5,
          "at": "2026-03-01T20:05:00Z",
          "phase": "enRoute",
          "kind": "countdown",
          "actorId": "u1",
          "action": "started",
          "countdownId": "",
          "label": "H-hour",
          "durationMs": 600000,
          "remainingMs": 0
        },
        {
          "id": "6",
          "seq": 6,
          "at": "2026-03-01T20:06:00Z",
          "phase": "enRoute",
          "kind": "incidentStatus",
          "actorId": "u2",
          "incidentId": "inc-1",
          "fromStatus": "open",
          "toStatus": "resolved"
        },
        {
          "id": "7",
          "seq": 7,
          "at": "2026-03-01T20:07:00Z",
          "phase": "enRoute",
          "kind": "objectiveStatus",
          "actorId": "u2",
          "objectiveId": "obj-a",
          "fromStatus": "pending",
          "toStatus": "complete"
        },
        {
          "id": "8",
          "seq": 8,
          "at": "2026-03-01T20:08:00Z",
          "phase": "enRoute",
          "kind": "countdown",
          "actorId": "",
          "action": "completed",
          "countdownId": "",
          "label": "",
          "durationMs": 600000,
          "remainingMs": 0
        },
        {
          "id": "9",
          "seq": 9,
          "at": "2026-03-01T20:09:00Z",
          "phase": "enRoute",
          "kind": "briefingLock",
          "actorId": null,
          "locked": true
        }
      ]
    }
  ]
}`;
