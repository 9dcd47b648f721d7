// Tactical boards: every request name answered, each entity's round trip as
// numbered events on another connection, revision and input checks, the
// mission controls, the authority model, audit paging and the board faults
// a test switches on.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startCommunityServer } from "../index.mjs";
import { boardEvent, boardEvents, signedIn } from "./client.mjs";

const T = (name) => `commander.tactical.${name}`;

// Two members on one new board: ana made it (owner), bob is a member.
async function twoOnABoard(t, options) {
  const server = await startCommunityServer({
    cleanup: (close) => t.after(close),
    ...options,
  });
  server.addAccount({
    username: "ana",
    password: "correct horse",
    id: "acc-ana",
  });
  server.addAccount({
    username: "bob",
    password: "correct horse",
    id: "acc-bob",
  });
  const ana = await signedIn(server, "ana");
  const bob = await signedIn(server, "bob");
  t.after(() => {
    ana.close();
    bob.close();
  });
  const board = await ana.request(T("createBoard"), { name: "Night Harvest" });
  return { server, ana, bob, boardId: board.id };
}

// Every request name the pages send.
const NAMES =
  `listBoards createBoard renameBoard deleteBoard setBoardStatus snapshot resync myAuthority
listRoles listGrants adminAudit setRole setAssignment clearAssignment setGrant removeGrant setEnforcement
createUnit moveNode updateUnitMeta setUnitRoster removeEntity createObjective updateObjective
assignObjective removeObjective createIncident updateIncident removeIncident createConnection
removeConnection applyFormation treeLayout createWing removeWing assignUnitWing createZone updateZone
removeZone saveSnapshot listSnapshots restoreSnapshot cloneSnapshot createOrder updateOrder removeOrder
createAlert updateAlert removeAlert setBriefing setPhase setBriefingLock startCountdown pauseCountdown
resumeCountdown cancelCountdown createCountdown updateCountdown clearCountdown startReadyCheck
respondReadyCheck closeReadyCheck cancelReadyCheck createStroke removeStroke clearStrokes workingStrokes
createPersonalStroke createWingStroke removeWorkingStroke promoteWorkingStroke clearPersonalStrokes
clearWingStrokes setAnnotationArchive createGraphic updateGraphic removeGraphic createRoute updateRoute
advanceRoute setRouteStatus setCurrentRouteWaypoint removeRoute callout broadcast ping undo redo auditLog
setViewport getViewport`.split(/\s+/);

test("all 91 board requests are answered, and bad params get a 400 with a message, never a crash", async (t) => {
  assert.equal(NAMES.length, 91);
  const { ana, boardId } = await twoOnABoard(t);
  const garbage = {
    id: 5,
    x: "far",
    points: [1],
    name: "",
    waypoints: "none",
    viewport: [],
  };
  // The board goes last, so every other request meets it.
  const last = (name) => (name === "deleteBoard" ? 1 : 0);
  for (const name of [...NAMES].sort((a, b) => last(a) - last(b))) {
    for (const params of [{ boardId }, { boardId, ...garbage }, "text"]) {
      const answer = await ana.call(T(name), params);
      const what = `${name} ${JSON.stringify(params)}: ${JSON.stringify(answer)}`;
      assert.ok(!answer.error || answer.error.code < 500, what);
      if (name !== "deleteBoard")
        assert.notEqual(answer.error?.code, 404, what);
      if (answer.error?.code === 400)
        assert.match(answer.error.message, /\S/, what);
    }
  }
  const cases = [
    [
      "createUnit",
      { callsign: "A", x: "1", y: 0 },
      "x: expected a number, got string",
    ],
    ["createUnit", { x: 1, y: 0 }, "callsign: required"],
    [
      "moveNode",
      { id: "unit-404", x: 1, y: 2 },
      "id: no unit unit-404 on this board",
    ],
    [
      "createConnection",
      { fromId: "unit-404", toId: "unit-405" },
      "fromId: no unit unit-404 on this board",
    ],
    [
      "createZone",
      { shape: "hexagon" },
      'shape: one of "circle", "rect", "polygon", "freeform"',
    ],
    [
      "createStroke",
      { color: "#fff", points: [1, 2, 3] },
      "points: x and y in pairs",
    ],
    ["setPhase", { phase: 3 }, /^phase: one of "planning"/],
    [
      "createIncident",
      { kind: "casualty", label: "KIA", severity: "critical", count: 1 },
      /^severity: one of "immediate"/,
    ],
    ["setViewport", { viewport: { x: 0, y: 0 } }, "viewport.zoom: required"],
  ];
  const fresh = (await ana.request(T("createBoard"), { name: "Cases" })).id;
  for (const [name, params, message] of cases) {
    const { error } = await ana.call(T(name), { boardId: fresh, ...params });
    assert.equal(error.code, 400, name);
    if (typeof message === "string") assert.equal(error.message, message);
    else assert.match(error.message, message);
  }
  assert.deepEqual(
    (await ana.call(T("snapshot"), { boardId: "board-gone" })).error,
    {
      code: 404,
      message: "tactical board not found",
    },
  );
});

// Each entity list: its creation, one change and its removal. `params`
// gets the ids of two units made beforehand.
const ROUND_TRIPS = [
  {
    list: "units",
    create: [
      "createUnit",
      () => ({ callsign: "Bravo", x: 40, y: 80 }),
      "upsertUnit",
      "unit",
      /^unit-/,
    ],
    update: [
      "updateUnitMeta",
      { role: "wing_leader", status: "standby" },
      "upsertUnit",
    ],
    remove: "removeEntity",
  },
  {
    list: "objectives",
    create: [
      "createObjective",
      () => ({ label: "Hold the ridge", status: "pending", priority: 2 }),
      "upsertObjective",
      "objective",
      /^obj-/,
    ],
    update: [
      "updateObjective",
      { label: "Hold the ridge line", status: "pending", priority: 1 },
      "upsertObjective",
    ],
    remove: "removeObjective",
  },
  {
    list: "incidents",
    create: [
      "createIncident",
      () => ({ kind: "resource", label: "Fuel", severity: "needed", count: 3 }),
      "upsertIncident",
      "incident",
      /^inc-/,
    ],
    update: [
      "updateIncident",
      {
        label: "Fuel",
        severity: "critical",
        count: 4,
        status: "reported",
        assignedUnitId: "",
        assignedWingId: "",
        zoneId: "",
        notes: "low",
      },
      "upsertIncident",
    ],
    remove: "removeIncident",
  },
  {
    list: "connections",
    create: [
      "createConnection",
      ([a, b]) => ({ fromId: a, toId: b }),
      "upsertConnection",
      "connection",
      /^link-/,
    ],
    remove: "removeConnection",
  },
  {
    list: "wings",
    create: [
      "createWing",
      () => ({ name: "Blue", color: "#3b82f6" }),
      "upsertWing",
      "wing",
      /^wing-/,
    ],
    remove: "removeWing",
  },
  {
    list: "zones",
    create: [
      "createZone",
      () => ({
        label: "LZ",
        shape: "circle",
        areaType: "lz",
        x: 5,
        y: 5,
        radius: 30,
      }),
      "upsertZone",
      "zone",
      /^zone-/,
    ],
    update: [
      "updateZone",
      {
        label: "LZ north",
        shape: "circle",
        areaType: "lz",
        x: 5,
        y: 5,
        radius: 40,
        expectedRevision: 1,
      },
      "upsertZone",
    ],
    remove: "removeZone",
  },
  {
    list: "orders",
    create: [
      "createOrder",
      () => ({ text: "Hold at WP-2" }),
      "upsertOrder",
      "order",
      /^order-/,
    ],
    update: [
      "updateOrder",
      { text: "Hold at WP-2", status: "acked" },
      "upsertOrder",
    ],
    remove: "removeOrder",
  },
  {
    list: "alerts",
    create: [
      "createAlert",
      () => ({ category: "warning", message: "Contact east" }),
      "upsertAlert",
      "alert",
      /^alert-/,
    ],
    update: ["updateAlert", { status: "cleared" }, "upsertAlert"],
    remove: "removeAlert",
  },
  {
    list: "strokes",
    create: [
      "createStroke",
      () => ({ color: "#facc15", points: [0, 0, 10, 10] }),
      "upsertStroke",
      "stroke",
      /^stk-/,
    ],
    remove: "removeStroke",
  },
  {
    list: "graphics",
    create: [
      "createGraphic",
      () => ({ kind: "boundary", points: [0, 0, 50, 0] }),
      "upsertGraphic",
      "graphic",
      /^gfx-/,
    ],
    update: [
      "updateGraphic",
      { points: [0, 0, 60, 0], label: "Phase line", color: "" },
      "upsertGraphic",
    ],
    remove: "removeGraphic",
  },
  {
    list: "routes",
    create: [
      "createRoute",
      ([a]) => ({
        unitId: a,
        kind: "movement",
        waypoints: [
          { id: "wp-1", x: 0, y: 0 },
          { id: "wp-2", x: 9, y: 9 },
        ],
      }),
      "upsertRoute",
      "route",
      /^route-/,
    ],
    update: ["setRouteStatus", { status: "moving" }, "upsertRoute"],
    remove: "removeRoute",
  },
  {
    list: "countdowns",
    create: [
      "createCountdown",
      () => ({ label: "Jump", durationMs: 600000 }),
      "countdownStarted",
      "countdownId",
      /^cd-/,
    ],
    update: ["updateCountdown", { action: "pause" }, "countdownPaused"],
    remove: "clearCountdown",
  },
];

test("each entity's create, change and removal is one event with the next seq on another connection", async (t) => {
  const { ana, bob, boardId } = await twoOnABoard(t);
  let seq = 0;
  const write = async (name, params, type) => {
    const answer = await ana.request(T(name), { boardId, ...params });
    seq += 1;
    const event = await boardEvent(bob, boardId, seq);
    assert.equal(event.op.type, type, name);
    assert.equal(event.op.actorId, "acc-ana");
    return { answer, event };
  };
  const units = [];
  for (const callsign of ["Lead", "Two"]) {
    units.push(
      (await write("createUnit", { callsign, x: 0, y: 0 }, "upsertUnit")).answer
        .op.unit.id,
    );
  }
  for (const { list, create, update, remove } of ROUND_TRIPS) {
    const [method, params, type, key, prefix] = create;
    const { answer, event } = await write(method, params(units), type);
    assert.deepEqual(answer.op, event.op, `${method} answers the op it sent`);
    const id =
      typeof answer.op[key] === "string" ? answer.op[key] : answer.op[key].id;
    assert.match(id, prefix);
    if (update) {
      const changed = await write(update[0], { id, ...update[1] }, update[2]);
      if (key !== "countdownId")
        assert.equal(changed.event.op[key].revision, 2, update[0]);
    }
    assert.ok(
      (await bob.request(T("snapshot"), { boardId }))[list].some(
        (r) => r.id === id,
      ),
    );
    const removed = await write(remove, { id }, "removeEntity");
    assert.equal(removed.event.op.id, id);
    assert.ok(
      !(await bob.request(T("snapshot"), { boardId }))[list].some(
        (r) => r.id === id,
      ),
      list,
    );
  }
  const snapshot = await bob.request(T("resync"), { boardId });
  assert.equal(snapshot.seq, seq);
  assert.deepEqual(
    boardEvents(bob, boardId).map((e) => e.seq),
    Array.from({ length: seq }, (_, i) => i + 1),
  );
});

test("removing a unit takes its links and wing places with it; a stale revision gets 409", async (t) => {
  const { ana, boardId } = await twoOnABoard(t);
  const unit = async (callsign) =>
    (await ana.request(T("createUnit"), { boardId, callsign, x: 0, y: 0 })).op
      .unit.id;
  const [a, b] = [await unit("A"), await unit("B")];
  await ana.request(T("createConnection"), {
    boardId,
    fromId: a,
    toId: b,
    kind: "buddy",
  });
  const wing = (
    await ana.request(T("createWing"), { boardId, name: "Red", color: "#f00" })
  ).op.wing;
  await ana.request(T("assignUnitWing"), {
    boardId,
    wingId: wing.id,
    unitId: a,
  });
  await ana.request(T("removeEntity"), { boardId, id: a });
  const after = await ana.request(T("snapshot"), { boardId });
  assert.deepEqual(
    after.units.map((u) => u.id),
    [b],
  );
  assert.deepEqual(after.connections, []);
  assert.deepEqual(after.wings[0].memberIds, []);

  const zone = (
    await ana.request(T("createZone"), {
      boardId,
      shape: "rect",
      width: 10,
      height: 5,
    })
  ).op.zone;
  const edit = { boardId, id: zone.id, shape: "rect", width: 20, height: 5 };
  const saved = await ana.request(T("updateZone"), {
    ...edit,
    expectedRevision: 1,
  });
  assert.deepEqual(Object.keys(saved), ["op"]);
  assert.equal(saved.op.zone.width, 20);
  assert.equal(saved.op.zone.revision, 2);
  const stale = await ana.call(T("updateZone"), {
    ...edit,
    expectedRevision: 1,
  });
  assert.deepEqual(stale.error, {
    code: 409,
    message: "stale revision: expected 1, current 2",
  });
  // Any request naming an entity may carry the revision it last saw.
  const order = (await ana.request(T("createOrder"), { boardId, text: "Hold" }))
    .op.order;
  const ack = {
    boardId,
    id: order.id,
    text: "Hold",
    status: "acked",
    expectedRevision: 1,
  };
  assert.equal((await ana.request(T("updateOrder"), ack)).op.order.revision, 2);
  assert.equal((await ana.call(T("updateOrder"), ack)).error.code, 409);
  assert.equal(
    (
      await ana.call(T("removeOrder"), {
        boardId,
        id: order.id,
        expectedRevision: 1,
      })
    ).error.code,
    409,
  );
});

test("phase, lock, countdown, ready check and archive go out as their own ops and land on the board", async (t) => {
  const { ana, bob, boardId } = await twoOnABoard(t);
  const op = async (client, name, params = {}) =>
    (await client.request(T(name), { boardId, ...params })).op;
  assert.deepEqual(await op(ana, "setPhase", { phase: "formingUp" }), {
    type: "setPhase",
    fromPhase: "planning",
    toPhase: "formingUp",
    actorId: "acc-ana",
  });
  assert.equal(
    (await op(ana, "setBriefingLock", { locked: true })).lockedBy,
    "acc-ana",
  );
  // Under the lock only those who may lift it change the board.
  assert.deepEqual((await bob.call(T("ping"), { boardId, x: 1, y: 1 })).error, {
    code: 403,
    message: "the board is locked for briefing",
  });
  const started = await op(ana, "startCountdown", {
    durationMs: 60000,
    label: "H-hour",
  });
  assert.equal(started.countdownId, "");
  assert.equal(started.countdown.generation, 1);
  assert.equal((await op(ana, "pauseCountdown")).countdown.status, "paused");
  assert.equal(
    (await ana.call(T("pauseCountdown"), { boardId })).error.code,
    409,
  );
  await op(ana, "cancelCountdown");

  const check = (await op(ana, "startReadyCheck", { prompt: "Ready?" })).check;
  assert.deepEqual(check.roster, [{ userId: "acc-ana" }]);
  await op(bob, "respondReadyCheck", { checkId: check.id, response: "afk" });
  await op(bob, "respondReadyCheck", { checkId: check.id, response: "ready" });
  const closed = (await op(ana, "closeReadyCheck")).check;
  assert.equal(closed.status, "completed");
  assert.equal(
    (
      await bob.call(T("respondReadyCheck"), {
        boardId,
        checkId: check.id,
        response: "ready",
      })
    ).error.code,
    409,
  );
  await op(ana, "setAnnotationArchive", { archived: true });

  const { board, readyResponses } = await bob.request(T("snapshot"), {
    boardId,
  });
  assert.equal(board.phase, "formingUp");
  assert.equal(board.phaseEnteredBy, "acc-ana");
  assert.equal(board.locked, true);
  assert.equal(board.countdown.status, "cancelled");
  assert.equal(board.readyCheck.status, "completed");
  assert.deepEqual(readyResponses, [
    { readyCheckId: check.id, userId: "acc-bob", response: "ready" },
  ]);
  assert.notEqual(board.annotationsArchivedThrough, "");

  // A countdown that runs out is completed by the server, as the system.
  const timer = await op(ana, "createCountdown", {
    label: "Quick",
    durationMs: 1,
  });
  const { frame } = await bob.next(
    (f) =>
      f.payload?.event?.op?.type === "countdownCompleted" &&
      f.payload.event.op.countdownId === timer.countdownId,
  );
  assert.equal(frame.payload.event.op.actorId, "");
  assert.equal(frame.payload.event.op.countdown.generation, 2);

  // A timer needs no label: none given and a blank one both start one.
  for (const params of [{}, { label: "  " }]) {
    const unlabelled = await op(ana, "createCountdown", {
      ...params,
      durationMs: 60000,
    });
    assert.equal(unlabelled.countdown.label, "");
  }
});

test("working strokes stay with their owner or wing until promoted into the shared sketch", async (t) => {
  const { ana, bob, boardId } = await twoOnABoard(t);
  const mine = await ana.request(T("createPersonalStroke"), {
    boardId,
    color: "#fff",
    points: [0, 0, 5, 5],
  });
  assert.match(mine.id, /^wstk-/);
  assert.equal(mine.layer, "personal");
  await ana.next(
    (f) =>
      f.payload?.type === "tacticalWorkingStrokesChanged" &&
      f.payload.boardId === boardId,
  );
  assert.deepEqual(await bob.request(T("workingStrokes"), { boardId }), []);
  assert.equal(
    (
      await bob.call(T("createWingStroke"), {
        boardId,
        color: "#fff",
        points: [1, 1],
      })
    ).error.code,
    400,
  );
  assert.equal(
    (await bob.call(T("promoteWorkingStroke"), { boardId, id: mine.id })).error
      .code,
    400,
  );

  const promoted = await ana.request(T("promoteWorkingStroke"), {
    boardId,
    id: mine.id,
  });
  assert.equal(promoted.op.type, "upsertStroke");
  assert.deepEqual(promoted.op.stroke.points, [0, 0, 5, 5]);
  assert.deepEqual(await ana.request(T("workingStrokes"), { boardId }), []);
  assert.equal(
    bob.frames.filter(
      (f) => f.payload?.type === "tacticalWorkingStrokesChanged",
    ).length,
    0,
  );
});

test("authority: revoke beats grant beats role, 403 only under enforce, wing scope from the board", async (t) => {
  const { ana, bob, boardId } = await twoOnABoard(t);
  const mine = await bob.request(T("myAuthority"), { boardId });
  assert.deepEqual(
    { ...mine, capabilities: mine.capabilities.length },
    {
      role: "operator",
      assignment: null,
      grants: [],
      capabilities: 6,
      enforcement: "observe",
    },
  );
  const create = () =>
    bob.call(T("createUnit"), { boardId, callsign: "B", x: 0, y: 0 });
  assert.ok((await create()).result, "observe lets it through");
  assert.equal(
    (await ana.request(T("adminAudit"), { boardId }))[0].kind,
    "observedDenial",
  );

  await ana.request(T("setEnforcement"), { boardId, stage: "enforce" });
  await bob.next(
    (f) =>
      f.payload?.type === "tacticalAuthorityChanged" &&
      f.payload.accountId === "*",
  );
  assert.deepEqual((await create()).error, {
    code: 403,
    message: "role 'operator' does not hold 'tactical.unit.create'",
  });
  const [denial] = await ana.request(T("adminAudit"), { boardId, limit: 1 });
  assert.deepEqual(
    { kind: denial.kind, actorId: denial.actorId, action: denial.action },
    {
      kind: "denial",
      actorId: "acc-bob",
      action: "commander.tactical.createUnit",
    },
  );
  assert.equal((await bob.call(T("listRoles"), { boardId })).error.code, 403);

  const grant = {
    boardId,
    accountId: "acc-bob",
    capability: "tactical.unit.create",
    scopeKind: "board",
  };
  await ana.request(T("setGrant"), grant);
  assert.ok((await create()).result, "a board-wide grant allows it");
  await ana.request(T("setGrant"), { ...grant, scopeRef: "", mode: "revoke" });
  assert.equal((await create()).error.message, "explicit revocation at board:");
  await ana.request(T("removeGrant"), grant);
  assert.equal((await create()).error.code, 403);

  // A wing leader edits units of the wing assigned to them, and no others.
  const unit = async (callsign) =>
    (await ana.request(T("createUnit"), { boardId, callsign, x: 0, y: 0 })).op
      .unit.id;
  const [inWing, outside] = [await unit("In"), await unit("Out")];
  const wing = (
    await ana.request(T("createWing"), { boardId, name: "Blue", color: "#00f" })
  ).op.wing.id;
  await ana.request(T("assignUnitWing"), {
    boardId,
    wingId: wing,
    unitId: inWing,
  });
  await ana.request(T("setRole"), {
    boardId,
    accountId: "acc-bob",
    role: "wing_leader",
  });
  await ana.request(T("setAssignment"), {
    boardId,
    accountId: "acc-bob",
    assignment: "Blue lead",
    wingId: wing,
  });
  assert.ok(
    (await bob.call(T("moveNode"), { boardId, id: inWing, x: 5, y: 5 })).result,
  );
  assert.equal(
    (await bob.call(T("moveNode"), { boardId, id: outside, x: 5, y: 5 })).error
      .message,
    "role 'wing_leader' holds it own-wing; assignment wing does not cover the object",
  );
  const lead = await bob.request(T("myAuthority"), { boardId });
  assert.deepEqual(lead.assignment, {
    assignment: "Blue lead",
    wingId: wing,
    teamRef: "",
  });
  assert.deepEqual(await ana.request(T("listRoles"), { boardId }), [
    { accountId: "acc-ana", role: "owner" },
    { accountId: "acc-bob", role: "wing_leader" },
  ]);

  await ana.request(T("setEnforcement"), { boardId, stage: "off" });
  assert.ok((await create()).result, "nothing is evaluated when off");
});

test("audit log pages: three pages with a corrupt row skipped once, and a page whose nextAfter stays", async (t) => {
  const { server, ana, boardId } = await twoOnABoard(t);
  const order = (text) => ana.request(T("createOrder"), { boardId, text });
  for (let i = 1; i <= 6; i += 1) await order(`o${i}`);
  server.corruptAuditRow(boardId);
  await order("o7");
  const page = (after, limit) =>
    ana.request(T("auditLog"), { boardId, after, limit });
  const pages = [];
  for (let after = 0, done = false; !done;) {
    const p = await page(after, 3);
    pages.push({
      seqs: p.events.map((e) => e.seq),
      skipped: p.skippedCorrupt,
      next: p.nextAfter,
      exhausted: p.exhausted,
    });
    done = p.exhausted || p.nextAfter <= after;
    after = p.nextAfter;
  }
  assert.deepEqual(pages, [
    { seqs: [1, 2, 3], skipped: 0, next: 3, exhausted: false },
    { seqs: [4, 5, 6], skipped: 0, next: 6, exhausted: false },
    { seqs: [7], skipped: 1, next: 7, exhausted: true },
  ]);
  // A page of nothing but an unreadable row cannot move on; a page is cut
  // before such a row when something readable comes first.
  assert.deepEqual(await page(6, 1), {
    events: [],
    skippedCorrupt: 1,
    nextAfter: 6,
    exhausted: false,
  });
  const cut = await page(5, 2);
  assert.deepEqual(
    [cut.events.map((e) => e.seq), cut.skippedCorrupt, cut.nextAfter],
    [[6], 0, 6],
  );
  assert.deepEqual(await ana.request(T("auditLog"), { boardId, after: 7 }), {
    events: [],
    skippedCorrupt: 0,
    nextAfter: 7,
    exhausted: true,
  });
});

test("control: a seeded board, a skipped seq, a snapshot held past 10 s, a denial, and what was received", async (t) => {
  const { server, ana, bob } = await twoOnABoard(t);
  const { boardId, seq } = server.seedBoard({
    id: "board-seeded",
    name: "Seeded",
    seq: 41,
    units: [{ id: "unit-a", callsign: "Alpha", x: 10, y: 20 }],
    roles: { "acc-ana": "commander", "acc-bob": "observer" },
    enforcement: "enforce",
  });
  assert.deepEqual([boardId, seq], ["board-seeded", 41]);
  const seeded = await bob.request(T("snapshot"), { boardId });
  assert.equal(seeded.units[0].role, "member");
  assert.equal(seeded.board.phase, "planning");
  assert.equal(
    (await bob.call(T("moveNode"), { boardId, id: "unit-a", x: 0, y: 0 })).error
      .code,
    403,
  );

  server.fault("skipSeq", { boardId, count: 2 });
  await ana.request(T("moveNode"), {
    boardId,
    id: "unit-a",
    x: 1,
    y: 1,
    idempotencyKey: "move-1",
  });
  const event = await bob.next(
    (f) =>
      f.payload?.type === "tacticalEvent" &&
      f.payload.event.boardId === boardId,
  );
  assert.equal(event.frame.payload.event.seq, 44);
  assert.deepEqual(event.frame.payload.event.op, {
    type: "moveNode",
    id: "unit-a",
    x: 1,
    y: 1,
    revision: 2,
    actorId: "acc-ana",
  });
  assert.equal((await bob.request(T("resync"), { boardId })).seq, 44);

  // Held past the pages' 10 s patience; the rest of the board keeps going.
  server.fault("delay", { method: T("snapshot"), boardId, ms: 10500 });
  const held = bob.call(T("snapshot"), { boardId });
  const heldId = `cid_${bob.counter}`;
  const other = await ana.request(T("createBoard"), { name: "Other" });
  assert.equal(
    (await bob.request(T("snapshot"), { boardId: other.id })).boardId,
    other.id,
  );
  await ana.request(T("moveNode"), { boardId, id: "unit-a", x: 2, y: 2 });
  await boardEvent(bob, boardId, 45);
  assert.ok(
    !bob.frames.some((f) => f.kind === "res" && f.id === heldId),
    "the held snapshot is not answered yet",
  );
  held.catch(() => {});

  server.fault("deny", {
    method: T("setPhase"),
    code: 503,
    message: "board store unavailable",
    boardId,
  });
  assert.deepEqual(
    (await ana.call(T("setPhase"), { boardId, phase: "debrief" })).error,
    {
      code: 503,
      message: "board store unavailable",
    },
  );
  assert.ok(
    (await ana.call(T("setPhase"), { boardId: other.id, phase: "debrief" }))
      .result,
  );

  const moves = server
    .received()
    .requests.filter((r) => r.method === T("moveNode"));
  assert.deepEqual(
    moves.map((r) => [r.accountId, r.params.x, r.idempotencyKey]),
    [
      ["acc-bob", 0, null],
      ["acc-ana", 1, "move-1"],
      ["acc-ana", 2, null],
    ],
  );
  assert.equal(server.tacticalSnapshot(boardId).units[0].x, 2);
});

test("boards come and go: deletion is told to everyone and resync answers 404; snapshots restore and clone", async (t) => {
  const { ana, bob, boardId } = await twoOnABoard(t);
  const unit = (
    await ana.request(T("createUnit"), {
      boardId,
      callsign: "Keep",
      x: 1,
      y: 1,
    })
  ).op.unit;
  const saved = await ana.request(T("saveSnapshot"), {
    boardId,
    name: "Before",
  });
  await ana.request(T("moveNode"), { boardId, id: unit.id, x: 99, y: 99 });
  await ana.request(T("createUnit"), {
    boardId,
    callsign: "Extra",
    x: 0,
    y: 0,
  });
  assert.deepEqual(
    (await ana.request(T("listSnapshots"), { boardId })).map((s) => s.name),
    ["Before"],
  );
  const restored = await ana.request(T("restoreSnapshot"), {
    boardId,
    snapshotId: saved.id,
  });
  assert.deepEqual(
    restored.ops.map((o) => o.type),
    ["removeEntity", "upsertUnit", "upsertBoard"],
  );
  const after = await bob.request(T("snapshot"), { boardId });
  assert.deepEqual(
    after.units.map((u) => [u.callsign, u.x, u.revision]),
    [["Keep", 1, 3]],
  );

  const clone = await ana.request(T("cloneSnapshot"), {
    boardId,
    snapshotId: saved.id,
    name: "Copy",
  });
  assert.deepEqual(
    (await bob.request(T("snapshot"), { boardId: clone.id })).units.map(
      (u) => u.callsign,
    ),
    ["Keep"],
  );
  await ana.request(T("renameBoard"), { boardId, name: "Renamed" });
  assert.deepEqual(
    (await bob.request(T("listBoards"), null)).map((b) => b.name),
    ["Renamed", "Copy"],
  );

  await ana.request(T("setViewport"), {
    boardId,
    viewport: { x: 1, y: 2, zoom: 1.5 },
  });
  assert.deepEqual(await ana.request(T("getViewport"), { boardId }), {
    x: 1,
    y: 2,
    zoom: 1.5,
  });
  assert.equal(await bob.request(T("getViewport"), { boardId }), null);

  await ana.request(T("deleteBoard"), { boardId });
  await bob.next(
    (f) =>
      f.payload?.type === "tacticalBoardDeleted" &&
      f.payload.boardId === boardId,
  );
  assert.equal((await bob.call(T("resync"), { boardId })).error.code, 404);
});

test("momentary callouts, broadcasts and pings reach everyone and are kept nowhere", async (t) => {
  const { ana, bob, boardId } = await twoOnABoard(t);
  const unitId = (
    await ana.request(T("createUnit"), { boardId, callsign: "A", x: 0, y: 0 })
  ).op.unit.id;
  const seq = (await ana.request(T("snapshot"), { boardId })).seq;
  await ana.request(T("callout"), { boardId, unitId, text: "Contact left" });
  await ana.request(T("broadcast"), { boardId, text: "RTB" });
  await ana.request(T("ping"), { boardId, x: 3, y: 4, kind: "enemy" });
  const got = async (type) =>
    (await bob.next((f) => f.payload?.type === type)).frame.payload;
  const { callout } = await got("tacticalCallout");
  assert.deepEqual(
    { ...callout, id: "" },
    { id: "", boardId, unitId, text: "Contact left", byId: "acc-ana" },
  );
  assert.equal((await got("tacticalBroadcast")).broadcast.text, "RTB");
  const { ping } = await got("tacticalPing");
  assert.deepEqual(
    [ping.x, ping.y, ping.kind, ping.byId],
    [3, 4, "enemy", "acc-ana"],
  );
  assert.equal((await ana.request(T("snapshot"), { boardId })).seq, seq);
});

test("an operation links to a board by its id, and a squad stands for a unit of that operation", async (t) => {
  const { ana, boardId } = await twoOnABoard(t);
  const squad = (
    await ana.request(T("createUnit"), {
      boardId,
      callsign: "Alpha",
      x: 0,
      y: 0,
    })
  ).op.unit.id;
  const roster = (id) =>
    ana.call(T("setUnitRoster"), { boardId, id, rosterUnitId: "unit-1" });
  assert.equal(
    (await roster(squad)).error.message,
    "rosterUnitId: unit-1 is not a unit of this board's operation",
  );
  assert.equal(
    (
      await ana.call("ops.operation.update", {
        id: "op-1",
        tacticalBoardId: "board-nope",
      })
    ).error.code,
    400,
  );

  const linked = await ana.request("ops.operation.update", {
    id: "op-1",
    tacticalBoardId: boardId,
  });
  assert.equal(linked.tacticalBoardId, boardId);
  assert.equal((await roster(squad)).result.op.unit.rosterUnitId, "unit-1");
  await ana.request("ops.operation.update", {
    id: "op-1",
    tacticalBoardId: "",
  });
  assert.equal((await roster(squad)).error.code, 400);
});

test("the board controls work over the HTTP control endpoint too", async (t) => {
  const server = await startCommunityServer({
    control: true,
    cleanup: (close) => t.after(close),
  });
  const call = async (name, ...args) => {
    const res = await fetch(`${server.controlUrl}/${name}`, {
      method: "POST",
      body: JSON.stringify({ args }),
    });
    return { status: res.status, ...(await res.json()) };
  };
  assert.deepEqual(
    await call("seedBoard", {
      id: "board-http",
      seq: 7,
      units: [{ id: "unit-a" }],
    }),
    {
      status: 200,
      result: { boardId: "board-http", seq: 7 },
    },
  );
  assert.equal(
    (await call("fault", "skipSeq", { boardId: "board-http", count: 1 }))
      .status,
    200,
  );
  assert.equal((await call("corruptAuditRow", "board-http")).status, 200);
  assert.deepEqual(await call("corruptAuditRow", "board-none"), {
    status: 400,
    error: "no tactical board board-none",
  });
  const { result } = await call("tacticalSnapshot", "board-http");
  assert.deepEqual(
    [result.seq, result.units[0].callsign, result.board.countdown.status],
    [7, "", "none"],
  );
  assert.deepEqual(await call("tacticalSnapshot", "board-none"), {
    status: 200,
    result: null,
  });
});
