// The board screen in German, with its header, canvas cards and every side
// panel tab: no text or accessible name a German user meets is one of the
// English catalogue texts that has a German one.
import { act, fireEvent, screen } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import { CATALOGUES } from "../../../base/i18n/catalogues";
import { renderBoard, standInForCanvasDom } from "../../../test/tacticalBoard";

const P = "commander.tactical.";
const NOW = "1970-01-01T00:00:01.000Z";
const LATER = "1970-01-01T00:10:00.000Z";

beforeAll(standInForCanvasDom);

const unit = (id: string, x: number, status: string, role: string) => ({
  id,
  callsign: id.toUpperCase(),
  x,
  y: 100,
  status,
  role,
  revision: 1,
});

// A board with something in every list, a countdown, a timer and a ready
// check the caller is asked in, so each control and card has its texts.
const snapshot = () => ({
  boardId: "b1",
  seq: 1,
  revision: 1,
  board: {
    id: "b1",
    name: "Ops",
    revision: 1,
    phase: "briefing",
    phaseEnteredAt: NOW,
    countdown: {
      status: "running",
      label: "",
      durationMs: 600000,
      startedAt: NOW,
      endsAt: LATER,
      pausedRemainingMs: 0,
      startedBy: "acc-me",
    },
    readyCheck: {
      id: "rc1",
      status: "running",
      prompt: "",
      startedBy: "acc-me",
      startedAt: NOW,
      expiresAt: "",
      closedBy: "",
      closedAt: "",
      roster: [{ userId: "acc-me" }],
    },
  },
  units: [
    unit("u1", 0, "ready", "commander"),
    unit("u2", 200, "down", "wing_leader"),
  ],
  connections: [
    { id: "l1", fromId: "u1", toId: "u2", kind: "command", revision: 1 },
  ],
  wings: [
    { id: "w1", name: "W1", color: "#f87171", memberIds: ["u1"], revision: 1 },
  ],
  routes: [
    {
      id: "r1",
      unitId: "u1",
      kind: "assault",
      status: "moving",
      revision: 1,
      waypoints: [
        { id: "p1", x: 0, y: 0, status: "complete" },
        { id: "p2", x: 90, y: 0, status: "current" },
        { id: "p3", x: 300, y: 0, status: "pending" },
      ],
    },
  ],
  objectives: [
    { id: "o1", label: "O1", status: "active", priority: 2, revision: 1 },
  ],
  incidents: [
    {
      id: "i1",
      kind: "resource",
      label: "I1",
      severity: "critical",
      count: 2,
      status: "in_progress",
      revision: 1,
    },
  ],
  orders: [{ id: "d1", text: "D1", status: "acked", revision: 1 }],
  alerts: [
    {
      id: "a1",
      category: "warning",
      message: "A1",
      status: "active",
      revision: 1,
    },
  ],
  countdowns: [
    {
      id: "c1",
      status: "paused",
      label: "",
      pausedRemainingMs: 60000,
      revision: 1,
    },
  ],
});

// A recorded history, so that the Log tab shows its outcome and actor lines.
const history = [
  {
    type: "upsertObjective",
    objective: { id: "o1", label: "O1", status: "complete" },
    actorId: "acc-me",
  },
  {
    type: "upsertIncident",
    incident: {
      id: "i1",
      label: "I1",
      kind: "casualty",
      severity: "urgent",
      count: 2,
    },
    actorId: "acc-me",
  },
  {
    type: "setPhase",
    fromPhase: "planning",
    toPhase: "briefing",
    actorId: "acc-me",
  },
  { type: "briefingLockSet", locked: true },
].map((op, i) => ({ boardId: "b1", seq: i + 1, at: NOW, op }));

/**
 * Whether a text is an English catalogue text with a German one that
 * differs and that no German text also reads.
 */
function englishOnly(): (text: string) => boolean {
  const en = CATALOGUES.en!;
  const de = CATALOGUES.de!;
  const german = new Set(Object.values(de));
  const plain = new Set<string>();
  const templates: RegExp[] = [];
  for (const [key, text] of Object.entries(en)) {
    if (de[key] === text || german.has(text) || text.includes("plural"))
      continue;
    const fixed = text.split(/\{\w+\}/);
    if (fixed.length === 1) {
      if (/[A-Za-z]{2,}/.test(text)) plain.add(text);
      continue;
    }
    // A text of values joined by a sign or a short word ("{list} or {last}")
    // would match texts of any language.
    if (!/[A-Za-z]{4,}/.test(fixed.join(""))) continue;
    const pattern = fixed
      .map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"))
      .join(".+");
    templates.push(new RegExp(`^${pattern}$`));
  }
  return (text) => plain.has(text) || templates.some((e) => e.test(text));
}

/** Every text node and every title, name and placeholder on the page. */
function shown(): string[] {
  const texts: string[] = [];
  const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode())
    texts.push(n.textContent ?? "");
  for (const el of document.body.querySelectorAll("*"))
    for (const name of ["title", "aria-label", "placeholder", "alt"])
      texts.push(el.getAttribute(name) ?? "");
  return texts.map((t) => t.trim()).filter((t) => t !== "");
}

describe("the board screen in German", () => {
  it("shows no English catalogue text in its header, canvas or side panel tabs", async () => {
    const { translator } = renderBoard((method) => {
      if (method === P + "listBoards") return [{ id: "b1", name: "Ops" }];
      if (method === P + "snapshot") return snapshot();
      if (method === P + "workingStrokes") return [];
      if (method === P + "listSnapshots") return [];
      if (method === P + "auditLog")
        return { events: history, exhausted: true };
      return null;
    });
    act(() => translator.setLocale("de"));
    await screen.findByText("U1");
    const english = englishOnly();
    const checked = new Set<string>();
    const found: string[] = [];
    const look = () => {
      for (const text of shown()) {
        if (checked.has(text)) continue;
        checked.add(text);
        if (english(text)) found.push(text);
      }
    };
    look();
    // The header's menus, then each tab in turn.
    for (const id of [
      "tac-board-actions",
      "tac-zone-menu",
      "tac-graphic-menu",
    ]) {
      fireEvent.click(screen.getByTestId(id));
      look();
    }
    const tabs = [...document.querySelectorAll<HTMLElement>('[role="tab"]')];
    expect(tabs.length).toBeGreaterThan(6);
    for (const tab of tabs) {
      fireEvent.click(tab);
      await act(async () => {});
      look();
    }
    expect(found).toEqual([]);
  });
});
