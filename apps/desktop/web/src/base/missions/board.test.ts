import { describe, expect, it } from "vitest";
import {
  type Mission,
  type MissionRoles,
  addHistoryPage,
  asMission,
  clampTeamSlots,
  emptyHistory,
  formParams,
  emptyForm,
  missionRights,
  readHistoryPage,
  sortMissions,
  tabMissions,
  matchesFilter,
  emptyFilter,
} from "./board";
import { placeholderHub, pilotsValue, timeOf, timeline } from "./control";

const mission = (o: Partial<Mission> & { id: string }): Mission =>
  asMission({
    title: o.id,
    status: "available",
    leaderId: "lead",
    createdBy: "lead",
    createdAt: "2026-03-01T10:00:00Z",
    members: [{ accountId: "lead", role: "", joinedAt: "" }],
    ...o,
  });

const member = (accountId: string) => ({ accountId, role: "", joinedAt: "" });
const roles = (selfId: string, caps: string[] = []): MissionRoles => ({
  selfId,
  hasCapability: (c) => caps.includes(c),
});
const byText = (a: string, b: string) => a.localeCompare(b);

describe("what a member may do with a mission", () => {
  it("offers no Join on a full team and lets anyone join an open one", () => {
    const full = mission({
      id: "m",
      teamSlots: 4,
      members: ["lead", "a", "b", "c"].map(member),
    });
    expect(missionRights(full, roles("me")).join).toBe(false);
    expect(missionRights({ ...full, teamSlots: 5 }, roles("me")).join).toBe(
      true,
    );
    expect(missionRights({ ...full, teamSlots: 0 }, roles("me")).join).toBe(
      true,
    );
    expect(
      missionRights({ ...full, status: "completed", teamSlots: 0 }, roles("me"))
        .join,
    ).toBe(false);
  });

  it("keeps the leader in while others remain, and lets a lone leader leave", () => {
    const team = mission({ id: "m", members: [member("lead"), member("a")] });
    expect(missionRights(team, roles("lead")).leave).toBe(false);
    expect(missionRights(team, roles("a")).leave).toBe(true);
    const alone = mission({ id: "m", members: [member("lead")] });
    expect(missionRights(alone, roles("lead")).leave).toBe(true);
  });

  it.each([
    ["leader", "lead", [], true],
    ["creator", "maker", [], true],
    ["mission manager", "x", ["manageMissions"], true],
    ["operations manager", "x", ["manageOperations"], true],
    ["plain member", "x", [], false],
  ] as const)("treats the %s as manager: %s", (_, self, caps, manager) => {
    const m = mission({ id: "m", createdBy: "maker", status: "active" });
    const r = missionRights(m, roles(self, [...caps]));
    expect(r.manager).toBe(manager);
    expect(r.settle).toBe(manager);
    expect(r.activate).toBe(false);
  });

  it("lets members and managers set progress only on active missions", () => {
    const active = mission({
      id: "m",
      status: "active",
      members: [member("lead"), member("a")],
    });
    expect(missionRights(active, roles("a")).setProgress).toBe(true);
    expect(missionRights(active, roles("b")).setProgress).toBe(false);
    expect(
      missionRights({ ...active, status: "available" }, roles("a")).setProgress,
    ).toBe(false);
  });
});

describe("tabs, filter and sort", () => {
  it("sorts missions without a deadline by creation under ends soonest", () => {
    const list = [
      mission({ id: "late", createdAt: "2026-03-02T00:00:00Z" }),
      mission({ id: "soon", expiresAt: "2026-04-01T00:00:00Z" }),
      mission({
        id: "early",
        createdAt: "2026-03-01T00:00:00Z",
        expiresAt: "not a date",
      }),
    ];
    expect(sortMissions(list, "endsSoonest", byText).map((m) => m.id)).toEqual([
      "soon",
      "early",
      "late",
    ]);
  });

  it("orders by progress then title, and newest first", () => {
    const list = [
      mission({ id: "b", progress: 50, createdAt: "2026-03-01T00:00:00Z" }),
      mission({ id: "a", progress: 50, createdAt: "2026-03-03T00:00:00Z" }),
      mission({ id: "c", progress: 90, createdAt: "2026-03-02T00:00:00Z" }),
    ];
    expect(sortMissions(list, "progress", byText).map((m) => m.id)).toEqual([
      "c",
      "a",
      "b",
    ]);
    expect(sortMissions(list, "newest", byText).map((m) => m.id)).toEqual([
      "a",
      "c",
      "b",
    ]);
  });

  it("takes live tabs from the snapshot and closed ones from the history", () => {
    const live = [
      mission({ id: "av" }),
      mission({ id: "ac", status: "active" }),
    ];
    const history = [
      mission({ id: "done", status: "completed" }),
      mission({ id: "x", status: "failed" }),
    ];
    expect(tabMissions("active", live, history).map((m) => m.id)).toEqual([
      "ac",
    ]);
    expect(tabMissions("completed", live, history).map((m) => m.id)).toEqual([
      "done",
    ]);
    expect(tabMissions("history", live, history)).toHaveLength(2);
  });

  it("matches the query anywhere in the text fields, and filters exactly", () => {
    const m = mission({
      id: "m",
      title: "Clear",
      location: "Daymar Outpost",
      system: "Stanton",
    });
    expect(matchesFilter(m, { ...emptyFilter(), query: "  OUTPOST " })).toBe(
      true,
    );
    expect(matchesFilter(m, { ...emptyFilter(), system: "Stan" })).toBe(false);
  });
});

describe("history paging", () => {
  it("lists a mission repeated on a later page once, and the first page replaces", () => {
    const page = (ids: string[], exhausted = false) =>
      readHistoryPage({
        missions: ids.map((id) => ({ id, status: "completed" })),
        nextBefore: ids.at(-1),
        exhausted,
      });
    let h = addHistoryPage(emptyHistory(), page(["a", "b"]), true);
    h = addHistoryPage(h, page(["b", "c"], true), false);
    expect(h.missions.map((m) => m.id)).toEqual(["a", "b", "c"]);
    expect(h.exhausted).toBe(true);
    expect(h.cursor).toBe("c");
    h = addHistoryPage(h, page(["z"]), true);
    expect(h.missions.map((m) => m.id)).toEqual(["z"]);
  });
});

describe("the form", () => {
  it.each([
    ["750", 500],
    ["-3", 0],
    ["12.7", 12],
    ["", 0],
    ["lots", 0],
  ])("sends team slots %s as %d", (entry, sent) => {
    expect(clampTeamSlots(entry)).toBe(sent);
  });

  it("trims the texts and sends the deadline as UTC", () => {
    const params = formParams({
      ...emptyForm(),
      title: "  Bounty ",
      teamSlots: "750",
      deadline: "2026-03-02T19:30",
    });
    expect(params.title).toBe("Bounty");
    expect(params.teamSlots).toBe(500);
    expect(params.expiresAt).toBe(new Date(2026, 2, 2, 19, 30).toISOString());
    expect(formParams(emptyForm()).expiresAt).toBe("");
  });
});

describe("Mission Control", () => {
  it("shows four placeholder modules until the server's hub arrives", () => {
    const hub = placeholderHub();
    expect(hub.overall).toBe("unknown");
    expect(hub.modules.map((m) => m.module)).toEqual([
      "commander",
      "studio",
      "corvalen",
      "vault",
    ]);
    expect(hub.modules.every((m) => m.health === "unknown")).toBe(true);
    expect(hub.modules[0]!.entities[0]!.label).toBe("Squadron Alpha");
  });

  it("lists the newest 30 events first with their time of day", () => {
    const events = Array.from({ length: 40 }, (_, i) => ({
      seq: i + 1,
      at: "2026-07-09T22:21:18.124Z",
      module: "commander",
      op: { type: "setHealth" },
    }));
    const shown = timeline(events);
    expect(shown).toHaveLength(30);
    expect(shown[0]!.seq).toBe(40);
    expect(shown[0]!.kind).toBe("setHealth");
    expect(timeOf(shown[0]!.at)).toBe("22:21:18");
    expect(timeOf("")).toBe("—");
  });

  it("reads pilots as digits only", () => {
    expect(pilotsValue("")).toBe(0);
    expect(pilotsValue("1a2")).toBe(12);
  });
});
