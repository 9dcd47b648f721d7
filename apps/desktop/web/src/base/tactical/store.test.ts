import { afterEach, describe, expect, it, vi } from "vitest";
import { manualClock } from "../../test/env";
import type { TacticalAuthority } from "./authority";
import { noticeTitle } from "./notices";
import { CATALOGUES } from "../i18n/catalogues";
import { Translator } from "../i18n/translator";
import { LIMITS } from "./parse";
import {
  RESYNC_CALM_MS,
  RESYNC_FIRST_MS,
  RESYNC_MAX_MS,
  TacticalStore,
} from "./store";

const { t: english } = new Translator(CATALOGUES, {
  systemLanguages: () => ["en"],
  now: () => 0,
});
const inGerman = new Translator(CATALOGUES, {
  systemLanguages: () => ["de"],
  now: () => 0,
});
inGerman.setLocale("de");
const german = inGerman.t;

type Obj = Record<string, unknown>;

type Answer = (params: Obj) => unknown;
const P = "commander.tactical.";

function setup(answers: Record<string, Answer> = {}) {
  const clock = manualClock(1000);
  const sent: { method: string; params: Obj }[] = [];
  let online = true;
  const handlers: Record<string, Answer> = {
    [P + "snapshot"]: () => ({
      boardId: "b1",
      seq: 4,
      board: { id: "b1", name: "B", revision: 1 },
      units: [{ id: "unit-1", callsign: "A", x: 0, y: 0, revision: 1 }],
      zones: [
        {
          id: "zone-1",
          label: "Z",
          shape: "circle",
          areaType: "ao",
          x: 1,
          y: 2,
          width: 0,
          height: 0,
          radius: 5,
          sides: 0,
          points: [],
          revision: 3,
        },
      ],
    }),
    [P + "workingStrokes"]: () => [],
    ...answers,
  };
  const store = new TacticalStore({
    request: async (method, params) => {
      sent.push({ method, params: params as Obj });
      const answer = handlers[method];
      return answer ? answer(params as Obj) : null;
    },
    isOnline: () => online,
    selfId: () => "acc-me",
    timers: clock,
    now: clock.now,
  });
  const of = (method: string) =>
    sent.filter((s) => s.method === P + method).map((s) => s.params);
  return {
    store,
    sent,
    of,
    clock,
    handlers,
    offline: () => void (online = false),
    online: () => void (online = true),
    notices: () => store.getState().tacticalNotices,
  };
}

const fail =
  (code: number, message = "nope") =>
  () => {
    throw { code, message };
  };

const flush = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => vi.restoreAllMocks());

describe("the board copy in step with the event stream", () => {
  it("at seq 4, events 5, 6 and 8 apply 5 and 6 and reload the board once", async () => {
    const t = setup();
    await t.store.loadTacticalBoard("b1");
    let release!: () => void;
    t.handlers[P + "resync"] = () =>
      new Promise((resolve) => {
        release = () =>
          resolve({
            boardId: "b1",
            seq: 9,
            board: { id: "b1", name: "B", revision: 2 },
          });
      });
    const event = (seq: number) =>
      t.store.events.tacticalEvent({
        event: {
          boardId: "b1",
          seq,
          at: "t",
          op: {
            type: "upsertOrder",
            order: { id: `order-${seq}`, revision: seq },
          },
        },
      });
    // 9 and 10 arrive while the reload is under way: 9 is in its answer, 10 is newer.
    [5, 6, 8, 9, 10, 4].forEach(event);
    expect(t.store.tacticalBoard("b1")!.orders.map((o) => o.id)).toEqual([
      "order-5",
      "order-6",
    ]);
    expect(t.of("resync")).toEqual([{ boardId: "b1" }]);
    release();
    await flush();
    expect(t.store.tacticalBoard("b1")!.seq).toBe(10);
    expect(t.store.tacticalBoard("b1")!.orders.map((o) => o.id)).toEqual([
      "order-10",
    ]);
    expect(t.of("resync")).toHaveLength(1);
    expect(t.of("workingStrokes")).toHaveLength(2);
  });

  it("ignores events for a board it has not loaded", () => {
    const t = setup();
    t.store.events.tacticalEvent({
      event: { boardId: "b9", seq: 7, op: { type: "x" } },
    });
    expect(t.sent).toEqual([]);
  });

  it("drops the copy when the board is deleted or a reload answers 404", async () => {
    const t = setup({ [P + "resync"]: fail(404) });
    await t.store.loadTacticalBoard("b1");
    await t.store.resyncTactical("b1");
    expect(t.store.tacticalBoard("b1")).toBeNull();
    expect(t.store.getState().tacticalBoardsRev).toBe(1);
    t.store.events.tacticalBoardDeleted({ boardId: "b1" });
    expect(t.store.getState().tacticalBoardsRev).toBe(2);
  });

  it("keeps the copy when a reload fails otherwise, and reloads every board when a session opens", async () => {
    const t = setup({ [P + "resync"]: fail(500) });
    await t.store.loadTacticalBoard("b1");
    t.store.open();
    await flush();
    expect(t.of("resync")).toEqual([{ boardId: "b1" }]);
    expect(t.store.tacticalBoard("b1")).not.toBeNull();
  });

  it("raises the authority counter for the caller and for everyone, not for another account", () => {
    const t = setup();
    const changed = (accountId: string) =>
      t.store.events.tacticalAuthorityChanged({ boardId: "b1", accountId });
    changed("acc-other");
    expect(t.store.getState().tacticalAuthorityRev.get("b1")).toBeUndefined();
    changed("*");
    changed("acc-me");
    expect(t.store.getState().tacticalAuthorityRev.get("b1")).toBe(2);
  });

  it("keeps pings, broadcasts and callouts for their time, one callout per unit", () => {
    const t = setup();
    t.store.events.tacticalPing({
      ping: { id: "p1", boardId: "b1", x: 1, y: 2 },
    });
    t.store.events.tacticalBroadcast({
      broadcast: { id: "c1", boardId: "b1", text: "go" },
    });
    t.store.events.tacticalCallout({
      callout: { id: "k1", boardId: "b1", unitId: "unit-1", text: "a" },
    });
    t.clock.advance(5000);
    t.store.events.tacticalCallout({
      callout: { id: "k2", boardId: "b1", unitId: "unit-1", text: "b" },
    });
    t.store.events.tacticalPing({});
    const ids = (
      kind: "tacticalPings" | "tacticalBroadcasts" | "tacticalCallouts",
    ) => (t.store.getState()[kind].get("b1") ?? []).map((x) => x.id);
    expect(ids("tacticalCallouts")).toEqual(["k2"]);
    t.clock.advance(2000);
    expect([ids("tacticalPings"), ids("tacticalBroadcasts")]).toEqual([
      ["p1"],
      [],
    ]);
    t.clock.advance(1000);
    expect(ids("tacticalPings")).toEqual([]);
    expect(ids("tacticalCallouts")).toEqual(["k2"]);
    t.clock.advance(7000);
    expect(ids("tacticalCallouts")).toEqual([]);
  });
});

describe("the changes made before the server answers", () => {
  it("moves a unit at once and reloads the board when the move fails", async () => {
    const t = setup({
      [P + "moveNode"]: fail(409),
      [P + "resync"]: () => null,
    });
    await t.store.loadTacticalBoard("b1");
    const moving = t.store.moveUnit("b1", "unit-1", 40, 50);
    expect(t.store.tacticalBoard("b1")!.units[0]).toMatchObject({
      x: 40,
      y: 50,
      revision: 1,
    });
    await moving;
    expect(t.of("moveNode")).toEqual([
      { boardId: "b1", id: "unit-1", x: 40, y: 50 },
    ]);
    expect(t.of("resync")).toHaveLength(1);
    expect(t.notices()).toEqual([]);
  });

  it("edits a zone at once, sends every field with the stored revision and takes the server's zone", async () => {
    const t = setup({
      [P + "updateZone"]: (p) => ({
        op: { type: "upsertZone", zone: { ...p, revision: 4 } },
      }),
    });
    await t.store.loadTacticalBoard("b1");
    const editing = t.store.updateZone("b1", { id: "zone-1", radius: 9 });
    expect(t.store.tacticalBoard("b1")!.zones[0]).toMatchObject({
      radius: 9,
      revision: 3,
    });
    expect(await editing).toBe(true);
    expect(t.of("updateZone")).toEqual([
      {
        boardId: "b1",
        id: "zone-1",
        label: "Z",
        shape: "circle",
        areaType: "ao",
        x: 1,
        y: 2,
        width: 0,
        height: 0,
        radius: 9,
        sides: 0,
        points: [],
        expectedRevision: 3,
      },
    ]);
    expect(t.store.tacticalBoard("b1")!.zones[0].revision).toBe(4);
  });

  it("answers false, reloads and tells the user when a zone edit is refused", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const t = setup({
      [P + "updateZone"]: fail(409, "stale revision"),
      [P + "resync"]: () => null,
    });
    await t.store.loadTacticalBoard("b1");
    expect(await t.store.updateZone("b1", { id: "zone-1", radius: 9 }, 2)).toBe(
      false,
    );
    expect(t.of("updateZone")[0].expectedRevision).toBe(2);
    expect(t.of("resync")).toHaveLength(1);
    expect(t.notices().map((n) => [n.kind, n.message])).toEqual([
      ["error", "stale revision"],
    ]);
  });
});

describe("refusals, failures and the notices", () => {
  it.each([
    [
      "removeAlert",
      403,
      "role 'operator' does not hold 'tactical.alert.raise'",
      ["denial", "role 'operator' does not hold 'tactical.alert.raise'", true],
    ],
    ["removeAlert", 403, "", ["denial", "denied", true]],
    ["removeAlert", 500, "boom", null],
    [
      "setPhase",
      500,
      "",
      ["error", "Something went wrong. Please try again.", false],
    ],
    [
      "setPhase",
      400,
      "phase: not a phase",
      ["error", "phase: not a phase", false],
    ],
    ["createOrder", 500, "boom", null],
  ] as const)("%s failing with %i", async (method, code, message, expected) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const t = setup({ [P + method]: fail(code, message) });
    await t.store.send(method, { boardId: "b1", id: "alert-1", phase: "x" });
    const notices = t.notices().map((n) => [n.kind, n.message, n.persistent]);
    expect(notices).toEqual(expected ? [expected] : []);
    if (expected)
      expect(
        [english, german].map((tr) => noticeTitle(t.notices()[0], tr)),
      ).toEqual(
        method === "removeAlert"
          ? ["Not permitted: Remove alert", "Nicht erlaubt: Warnung entfernen"]
          : ["Set phase failed", "Phase setzen fehlgeschlagen"],
      );
    expect(t.store.getState().lastTacticalDenial?.method ?? null).toBe(
      code === 403 ? P + method : null,
    );
  });

  it("keeps the newest 20 notices, counting ids from 1", () => {
    const t = setup();
    for (let i = 0; i < 21; i++)
      t.store.pushTacticalNotice(P + "setPhase", `n${i}`, "error");
    const notices = t.notices();
    expect(notices).toHaveLength(20);
    expect([notices[0].id, notices[0].message, notices[19].id]).toEqual([
      2,
      "n1",
      21,
    ]);
    t.store.dismissTacticalNotice(99);
    t.store.dismissTacticalNotice(2);
    expect(t.notices()[0].id).toBe(3);
  });

  it("lets notices go after six seconds unless they are about removing something", () => {
    const t = setup();
    t.store.pushTacticalNotice(P + "setPhase", "a", "error");
    t.store.pushTacticalNotice(P + "clearCountdown", "b", "error");
    t.store.dismissExpiredNotices(1000 + 5999);
    expect(t.notices()).toHaveLength(2);
    t.store.dismissExpiredNotices(1000 + 6000);
    expect(t.notices().map((n) => n.message)).toEqual(["b"]);
  });

  it("sends nothing offline, tells once per method in a row, and gives reads their empty value", async () => {
    const t = setup();
    await t.store.loadTacticalBoard("b1");
    t.sent.length = 0;
    t.offline();
    expect(
      await t.store.send("createOrder", { boardId: "b1", text: "go" }),
    ).toBeUndefined();
    await t.store.send("createOrder", { boardId: "b1", text: "again" });
    expect(await t.store.createUnit("b1", "A", 0, 0)).toBeNull();
    expect(await t.store.deleteTacticalBoard("b1")).toBe(false);
    await t.store.moveUnit("b1", "unit-1", 9, 9);
    expect(t.store.tacticalBoard("b1")!.units[0].x).toBe(0);
    expect(t.notices().map((n) => [n.method, n.message])).toEqual([
      [P + "createOrder", "offline — change not sent"],
      [P + "createUnit", "offline — change not sent"],
      [P + "deleteBoard", "offline — change not sent"],
      [P + "moveNode", "offline — change not sent"],
    ]);
    expect(await t.store.listTacticalBoards()).toEqual([]);
    expect(await t.store.send("myAuthority", { boardId: "b1" })).toBeNull();
    expect(await t.store.fetchTacticalAuditLog("b1", 7)).toEqual({
      events: [],
      skippedCorrupt: 0,
      nextAfter: 7,
      exhausted: true,
    });
    expect(await t.store.loadTacticalBoard("b1")).toBeNull();
    await t.store.send("setViewport", {
      boardId: "b1",
      viewport: { x: 0, y: 0, zoom: 1 },
    });
    expect(t.sent).toEqual([]);
    expect(t.notices()).toHaveLength(4);
  });

  it("sends the roster link without the offline check and passes its failure on", async () => {
    const t = setup({
      [P + "setUnitRoster"]: fail(400, "rosterUnitId: not on this board"),
    });
    t.offline();
    await expect(
      t.store.send("setUnitRoster", {
        boardId: "b1",
        id: "unit-1",
        rosterUnitId: "u-9",
      }),
    ).rejects.toMatchObject({ code: 400 });
    expect(t.of("setUnitRoster")).toEqual([
      { boardId: "b1", id: "unit-1", rosterUnitId: "u-9" },
    ]);
    expect(t.notices()).toEqual([]);
  });

  it("returns what the writes promise: the new id, the result, true on deletion with the copy gone", async () => {
    const t = setup({
      [P + "createUnit"]: () => ({
        op: { type: "upsertUnit", unit: { id: "unit-7" } },
      }),
      [P + "createWing"]: fail(500),
      [P + "saveSnapshot"]: () => ({ id: "snap-1", name: "S" }),
      [P + "deleteBoard"]: () => ({ ok: true }),
      [P + "listBoards"]: () => [{ id: "b1", name: "B" }, "junk"],
    });
    await t.store.loadTacticalBoard("b1");
    expect(await t.store.createUnit("b1", "Alpha", 1, 2)).toBe("unit-7");
    expect(
      await t.store.send("createWing", {
        boardId: "b1",
        name: "W",
        color: "#fff",
      }),
    ).toBeNull();
    expect(
      await t.store.send("saveSnapshot", { boardId: "b1", name: "S" }),
    ).toEqual({ id: "snap-1", name: "S" });
    expect(await t.store.listTacticalBoards()).toEqual([
      { id: "b1", name: "B" },
    ]);
    expect(await t.store.deleteTacticalBoard("b1")).toBe(true);
    expect(t.store.tacticalBoard("b1")).toBeNull();
  });

  it("fetches the working strokes again after the caller's own working-stroke writes", async () => {
    const t = setup();
    await t.store.createWorkingStroke("b1", "wing", "#fff", [0, 0, 1, 1]);
    await t.store.clearWorkingStrokes("b1", "personal");
    expect(t.sent.map((s) => s.method.slice(P.length))).toEqual([
      "createWingStroke",
      "workingStrokes",
      "clearPersonalStrokes",
      "workingStrokes",
    ]);
  });
});

describe("the prediction sent with each request", () => {
  const authority = (role: string): TacticalAuthority => ({
    role,
    assignment: null,
    grants: [],
    capabilities: [],
    enforcement: "observe",
  });

  it("goes with requests only once the authority is known, and only for those with a capability", async () => {
    const t = setup({ [P + "myAuthority"]: () => authority("operator") });
    await t.store.loadTacticalBoard("b1");
    t.store.setTacticalAuthorityPredictionProvider(t.store.predictionFor("b1"));
    await t.store.send("createOrder", { boardId: "b1", text: "a" });
    await t.store.loadAuthority("b1");
    await t.store.send("createOrder", { boardId: "b1", text: "b" });
    await t.store.send("callout", {
      boardId: "b1",
      unitId: "unit-1",
      text: "c",
    });
    await t.store.send("createPersonalStroke", {
      boardId: "b1",
      color: "#fff",
      points: [],
    });
    await t.store.send("listBoards");
    expect(t.of("createOrder").map((p) => p.predicted)).toEqual([
      undefined,
      "deny",
    ]);
    expect(t.of("callout")[0].predicted).toBe("allow");
    expect("predicted" in t.of("createPersonalStroke")[0]).toBe(false);
    expect(t.of("listBoards")).toEqual([null]);
  });

  it("never lets an 'allow' prediction stand against the server's refusal", async () => {
    const t = setup({
      [P + "myAuthority"]: () => authority("commander"),
      [P + "setPhase"]: fail(403, "enforced"),
    });
    await t.store.loadAuthority("b1");
    t.store.setTacticalAuthorityPredictionProvider(t.store.predictionFor("b1"));
    await t.store.send("setPhase", { boardId: "b1", phase: "debrief" });
    expect(t.of("setPhase")[0].predicted).toBe("allow");
    expect(t.notices().map((n) => n.kind)).toEqual(["denial"]);
  });
});

describe("the Roles panel's lists", () => {
  const authority = (
    role: string,
    capabilities: string[],
  ): TacticalAuthority => ({
    role,
    assignment: null,
    grants: [],
    capabilities,
    enforcement: "observe",
  });

  it.each([
    ["nothing before the authority is known", null, []],
    ["nothing for a caller without board roles", authority("xo", []), []],
    [
      "roles and grants, no audit, while the server does not offer board roles",
      authority("owner", []),
      ["listRoles", "listGrants"],
    ],
    [
      "the audit too when it does",
      authority("owner", ["tactical.board.roles"]),
      ["listRoles", "listGrants", "adminAudit"],
    ],
  ] as const)("fetches %s", async (_, held, methods) => {
    const t = setup({
      [P + "myAuthority"]: () => held,
      [P + "listRoles"]: () => [{ accountId: "acc-me", role: "owner" }],
      [P + "adminAudit"]: () => [{ id: "a1", kind: "denial" }],
    });
    await t.store.loadAuthority("b1");
    t.sent.length = 0;
    const data = await t.store.fetchRolesPanel("b1");
    expect(t.sent.map((s) => s.method.slice(P.length))).toEqual(methods);
    expect(data.roles).toHaveLength(methods.length ? 1 : 0);
    expect(data.audit).toHaveLength(methods.length === 3 ? 1 : 0);
    if (methods.includes("adminAudit" as never))
      expect(t.of("adminAudit")).toEqual([{ boardId: "b1" }]);
  });
});

describe("the audit log", () => {
  const page = (
    events: number[],
    nextAfter: number,
    exhausted: boolean,
    skippedCorrupt = 0,
  ) => ({
    events: events.map((seq) => ({ boardId: "b1", seq })),
    skippedCorrupt,
    nextAfter,
    exhausted,
  });

  it("reads one page with the defaults, and its empty value on failure", async () => {
    const t = setup({ [P + "auditLog"]: fail(500) });
    expect(await t.store.fetchTacticalAuditLog("b1")).toEqual({
      events: [],
      skippedCorrupt: 0,
      nextAfter: 0,
      exhausted: true,
    });
    expect(t.of("auditLog")).toEqual([{ boardId: "b1", after: 0, limit: 200 }]);
  });

  it.each([
    [
      "until a page is exhausted",
      [page([1, 2], 2, false), page([3], 3, true)],
      [1, 2, 3],
      0,
    ],
    [
      "until nextAfter stops advancing",
      [page([1], 1, false), page([], 1, false, 1), page([9], 9, true)],
      [1],
      1,
    ],
  ])("pages through the whole log %s", async (_, pages, seqs, skipped) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const queue = [...pages];
    const t = setup({ [P + "auditLog"]: () => queue.shift() });
    const events = await t.store.fetchTacticalAuditLogFull("b1");
    expect(events.map((e) => e.seq)).toEqual(seqs);
    expect(t.of("auditLog").map((p) => [p.after, p.limit])).toEqual(
      seqs.length === 3
        ? [
            [0, 1000],
            [2, 1000],
          ]
        : [
            [0, 1000],
            [1, 1000],
          ],
    );
    if (skipped)
      expect(error).toHaveBeenCalledWith(
        "tactical board b1: 1 corrupt event row(s) skipped server-side — window is complete for all readable rows (R5)",
      );
    else expect(error).not.toHaveBeenCalled();
  });
});

describe("the command module's two requests", () => {
  it.each([
    [
      "addSquadron",
      "Alpha Wing!",
      4,
      { id: "sqn-alpha-wing", name: "Alpha Wing!", pilots: 4 },
    ],
    [
      "addOperation",
      "!!! ***",
      "planning",
      { id: "op-item", name: "!!! ***", phase: "planning" },
    ],
    [
      "addOperation",
      "  Red--Dawn 2 ",
      "planning",
      { id: "op-red-dawn-2", name: "  Red--Dawn 2 ", phase: "planning" },
    ],
  ] as const)("%s %j", async (method, name, extra, params) => {
    const t = setup({ ["commander." + method]: () => ({ ok: true }) });
    const call =
      method === "addSquadron"
        ? t.store.addSquadron(name, extra as number)
        : t.store.addOperation(name, extra as string);
    expect(await call).toEqual({ ok: true });
    expect(t.sent).toEqual([{ method: "commander." + method, params }]);
  });

  it("sends nothing offline and answers null on failure", async () => {
    const t = setup({ "commander.addSquadron": fail(403) });
    expect(await t.store.addSquadron("A", 1)).toBeNull();
    t.offline();
    expect(await t.store.addOperation("B", "planning")).toBeNull();
    expect(t.sent).toHaveLength(1);
    expect(t.notices()).toEqual([]);
  });
});

describe("reloads after missed events", () => {
  const gapped = (t: ReturnType<typeof setup>, seq: number) =>
    t.store.events.tacticalEvent({
      event: { boardId: "b1", seq, at: "t", op: { type: "noop" } },
    });

  it("reloads at once for a gap, then waits longer while gaps keep coming", async () => {
    let served = 4;
    // The server keeps skipping one number: every event after a reload is a gap.
    const t = setup({
      [P + "resync"]: () => ({
        boardId: "b1",
        seq: served,
        board: { id: "b1", name: "B", revision: 1 },
      }),
    });
    await t.store.loadTacticalBoard("b1");
    const at: number[] = [];
    const start = t.clock.now();
    t.handlers[P + "resync"] = (() => {
      const answer = t.handlers[P + "resync"];
      return (params: Obj) => {
        at.push(t.clock.now() - start);
        return answer(params);
      };
    })();
    for (let i = 0; i < 300; i++) {
      served += 2;
      gapped(t, served);
      await flush();
      t.clock.advance(100);
    }
    // 300 gaps over 30 s: one at once, then 0.5, 1, 2, 4, 8 and 15 s apart.
    expect(at[0]).toBe(0);
    expect(at.length).toBeLessThanOrEqual(8);
    const waits = at.slice(1).map((x, i) => x - at[i]);
    expect(waits.slice(0, 3)).toEqual([
      RESYNC_FIRST_MS,
      RESYNC_FIRST_MS * 2,
      RESYNC_FIRST_MS * 4,
    ]);
    expect(Math.max(...waits)).toBeLessThanOrEqual(RESYNC_MAX_MS);
    // Quiet for a while: the next gap reloads at once again.
    t.clock.advance(RESYNC_CALM_MS);
    const before = at.length;
    gapped(t, served + 2);
    await flush();
    expect(at).toHaveLength(before + 1);
  });

  it("holds events while a reload waits, and a new session reloads without waiting", async () => {
    const t = setup({
      [P + "resync"]: () => ({
        boardId: "b1",
        seq: 6,
        board: { id: "b1", name: "B", revision: 1 },
      }),
    });
    await t.store.loadTacticalBoard("b1");
    gapped(t, 6);
    await flush();
    gapped(t, 9); // waits RESYNC_FIRST_MS
    gapped(t, 10);
    await flush();
    expect(t.of("resync")).toHaveLength(1);
    t.store.open();
    await flush();
    expect(t.of("resync")).toHaveLength(2);
    t.clock.advance(RESYNC_MAX_MS);
    await flush();
    // The held 9 and 10 were still ahead of the reload: one more, not two.
    expect(t.of("resync")).toHaveLength(3);
  });
});

describe("the caller's authority follows changes", () => {
  const authority = (role: string) =>
    ({
      role,
      assignment: null,
      grants: [],
      capabilities: [],
      enforcement: "enforce",
    }) as unknown as TacticalAuthority;

  const cases: [string, (t: ReturnType<typeof setup>) => void][] = [
    [
      "a change for the caller",
      (t) =>
        t.store.events.tacticalAuthorityChanged({
          boardId: "b1",
          accountId: "acc-me",
        }),
    ],
    [
      "a change for everyone",
      (t) =>
        t.store.events.tacticalAuthorityChanged({
          boardId: "b1",
          accountId: "*",
        }),
    ],
    [
      "a mission assignment on the board",
      (t) =>
        t.store.events.tacticalEvent({
          event: {
            boardId: "b1",
            seq: 5,
            at: "t",
            op: {
              type: "upsertAssignment",
              assignment: { id: "asg-1", accountId: "acc-me", revision: 2 },
            },
          },
        }),
    ],
    ["a new session", (t) => t.store.open()],
  ];

  it.each(cases)("is read again after %s", async (_, trigger) => {
    let role = "viewer";
    const t = setup({ [P + "myAuthority"]: () => authority(role) });
    await t.store.loadTacticalBoard("b1");
    await t.store.loadAuthority("b1");
    role = "commander";
    trigger(t);
    await flush();
    expect(t.store.authorityOf("b1")?.role).toBe("commander");
  });

  it("is not read for another account's change, and is dropped while offline", async () => {
    const t = setup({ [P + "myAuthority"]: () => authority("viewer") });
    await t.store.loadTacticalBoard("b1");
    await t.store.loadAuthority("b1");
    t.store.events.tacticalAuthorityChanged({
      boardId: "b1",
      accountId: "acc-other",
    });
    await flush();
    expect(t.of("myAuthority")).toHaveLength(1);
    // A read answered after the link dropped is not kept either.
    let answer!: (a: unknown) => void;
    t.handlers[P + "myAuthority"] = () => new Promise((r) => (answer = r));
    const late = t.store.loadAuthority("b1");
    t.offline();
    t.store.offline();
    answer(authority("commander"));
    await late;
    expect(t.store.authorityOf("b1")).toBeNull();
  });
});

it("keeps a burst of 5 000 callouts bounded, removed in one pass", () => {
  const t = setup();
  let timers = 0;
  const setTimeout = t.clock.setTimeout;
  t.clock.setTimeout = (fn, ms) => (timers++, setTimeout(fn, ms));
  let changes = 0;
  t.store.subscribe(() => changes++);
  for (let i = 0; i < 5000; i++)
    t.store.events.tacticalCallout({
      callout: { id: `k${i}`, boardId: "b1", unitId: `unit-${i}`, text: "go" },
    });
  const kept = () => t.store.getState().tacticalCallouts.get("b1") ?? [];
  expect(kept()).toHaveLength(LIMITS.shortLived);
  expect(kept().at(-1)?.id).toBe("k4999");
  expect(timers).toBe(1);
  changes = 0;
  t.clock.advance(10_000);
  expect(kept()).toEqual([]);
  expect(changes).toBe(1);
  expect(t.store.diagnostics().dropped).toBe(0);
  t.store.events.tacticalCallout({ callout: { id: "k", text: {} } });
  expect(t.store.diagnostics().droppedByKind).toEqual({ tacticalCallouts: 1 });
});
