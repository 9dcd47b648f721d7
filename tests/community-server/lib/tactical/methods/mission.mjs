// Board requests that run the mission: briefing, phase and lock, the H-hour
// countdown and the supplementary timers (ended by the server when they run
// out), ready checks, the shared sketch and the personal and wing layers,
// the annotation archive mark, and the momentary callouts, broadcasts and
// pings.
import { badRequest, RpcError } from "../../errors.mjs";
import { make, PHASES, PING_KINDS, READY_RESPONSES } from "../records.mjs";
import { bool, id, int, number, oneOf, points, text } from "../../validate.mjs";

const conflict = (message) => new RpcError(409, message);
const duration = int({ min: 1, max: 7 * 24 * 3600 * 1000 });

// ---- countdowns: "" is the board's own, any other key a timer of the list

function countdownOf(t, key) {
  if (key === "") return t.board.record.countdown;
  const {
    id: _id,
    boardId,
    updatedAt,
    revision,
    ...rest
  } = t.need("countdowns", key);
  return { ...rest, generation: revision };
}

// Stores the countdown, sends its op and (re)arms or disarms its end.
function putCountdown(t, key, countdown, type) {
  const at = t.now();
  if (key === "") {
    t.board.record.countdown = countdown;
  } else {
    const { generation, ...rest } = countdown;
    const row = make.countdowns({
      ...rest,
      id: key,
      boardId: t.board.id,
      updatedAt: at,
      revision: generation,
    });
    const rows = t.board.lists.countdowns;
    const i = rows.findIndex((r) => r.id === key);
    if (i < 0) rows.push(row);
    else rows[i] = row;
  }
  const op = t.event(
    { type, countdownId: key, countdown: structuredClone(countdown) },
    at,
  ).op;
  if (countdown.status === "running") {
    t.schedule(
      `countdown:${key}`,
      Date.parse(countdown.endsAt) - Date.now(),
      (system) => {
        const current = countdownOf(system, key);
        putCountdown(
          system,
          key,
          {
            ...current,
            status: "completed",
            pausedRemainingMs: 0,
            generation: current.generation + 1,
          },
          "countdownCompleted",
        );
      },
    );
  } else {
    t.cancel(`countdown:${key}`);
  }
  return op;
}

function startCountdown(t, key, label, durationMs) {
  const now = Date.now();
  const previous = key === "" ? t.board.record.countdown.generation : 0;
  return putCountdown(
    t,
    key,
    {
      status: "running",
      label,
      durationMs,
      startedAt: new Date(now).toISOString(),
      endsAt: new Date(now + durationMs).toISOString(),
      pausedRemainingMs: 0,
      startedBy: t.actorId,
      generation: previous + 1,
    },
    "countdownStarted",
  );
}

const COUNTDOWN_MOVES = {
  pause: { from: ["running"], type: "countdownPaused" },
  resume: { from: ["paused"], type: "countdownResumed" },
  cancel: { from: ["running", "paused"], type: "countdownCancelled" },
};

function moveCountdown(t, key, action) {
  const current = countdownOf(t, key);
  const move = COUNTDOWN_MOVES[action];
  if (!move.from.includes(current.status))
    throw conflict(`countdown is ${current.status}`);
  const now = Date.now();
  const next = { ...current, generation: current.generation + 1 };
  if (action === "pause") {
    next.status = "paused";
    next.pausedRemainingMs = Math.max(0, Date.parse(current.endsAt) - now);
  } else if (action === "resume") {
    next.status = "running";
    next.endsAt = new Date(now + current.pausedRemainingMs).toISOString();
    next.pausedRemainingMs = 0;
  } else {
    next.status = "cancelled";
  }
  return { op: putCountdown(t, key, next, move.type) };
}

// ---- ready checks

function closeCheck(t, status) {
  const check = t.board.record.readyCheck;
  if (check.status !== "running")
    throw conflict(`ready check is ${check.status}`);
  t.cancel("ready");
  const closed = { ...check, status, closedBy: t.actorId, closedAt: t.now() };
  t.board.record.readyCheck = closed;
  return {
    op: t.event({ type: "readyCheckClosed", check: structuredClone(closed) })
      .op,
  };
}

// Those asked: everyone with a role row or an assignment, and the starter.
function rosterOf(t) {
  const ids = new Set([
    ...t.board.roles.keys(),
    ...t.board.lists.assignments.map((a) => a.accountId),
    t.actorId,
  ]);
  return [...ids]
    .filter(Boolean)
    .sort()
    .map((userId) => ({ userId }));
}

// ---- working strokes: the caller's own layer and the layer of their wing

function wingOf(t) {
  return (
    t.board.lists.assignments.find((a) => a.accountId === t.actorId)?.wingId ||
    ""
  );
}

const visibleTo = (t) => {
  const wing = wingOf(t);
  return (s) =>
    s.layer === "personal"
      ? s.ownerId === t.actorId
      : wing !== "" && s.wingId === wing;
};

const strokeView = ({ ownerId, wingId, ...stroke }) => structuredClone(stroke);

// The layers changed: tell the owner, and for a wing layer the whole wing.
function workingChanged(t, wingId) {
  const audience = new Set([t.actorId]);
  if (wingId)
    for (const a of t.board.lists.assignments)
      if (a.wingId === wingId) audience.add(a.accountId);
  t.emit(
    null,
    { type: "tacticalWorkingStrokesChanged", boardId: t.board.id },
    (accountId) => audience.has(accountId),
  );
}

function addWorking(layer) {
  return {
    params: {
      color: text({ min: 1, max: 32 }),
      points: points({ minPairs: 1 }),
    },
    run: (p, t) => {
      const wingId = layer === "wing" ? wingOf(t) : "";
      if (layer === "wing" && !wingId)
        throw badRequest("no wing assignment on this board for the wing layer");
      const stroke = {
        id: t.nextId("wstk"),
        boardId: t.board.id,
        color: p.color,
        points: p.points,
        createdAt: t.now(),
        layer,
        ownerId: t.actorId,
        wingId,
      };
      t.board.working.push(stroke);
      workingChanged(t, wingId);
      return strokeView(stroke);
    },
  };
}

function clearWorking(layer) {
  return {
    params: {},
    run: (_p, t) => {
      const mine = visibleTo(t);
      const wingId = layer === "wing" ? wingOf(t) : "";
      const removed = t.board.working.filter(
        (s) => s.layer === layer && mine(s),
      );
      t.board.working = t.board.working.filter((s) => !removed.includes(s));
      if (removed.length) workingChanged(t, wingId);
      return { removed: removed.length };
    },
  };
}

function takeWorking(t, strokeId) {
  const stroke = t.board.working.find(
    (s) => s.id === strokeId && visibleTo(t)(s),
  );
  if (!stroke)
    throw badRequest(
      `id: no working stroke ${strokeId} of yours on this board`,
    );
  t.board.working = t.board.working.filter((s) => s !== stroke);
  workingChanged(t, stroke.wingId);
  return stroke;
}

// ---- momentary items, told to everyone and kept nowhere

function momentary(kind, params, build) {
  return {
    params,
    run: (p, t) => {
      const item = {
        id: t.nextId(kind),
        boardId: t.board.id,
        ...build(p, t),
        byId: t.actorId,
      };
      t.emit(null, {
        type: `tactical${kind[0].toUpperCase()}${kind.slice(1)}`,
        [kind]: item,
      });
      return { [kind]: item };
    },
  };
}

export const missionMethods = {
  setBriefing: {
    params: { briefing: text({ max: 4000 }) },
    run: (p, t) => ({ op: t.putBoard({ briefing: p.briefing }) }),
  },
  setPhase: {
    params: { phase: oneOf(PHASES) },
    run: (p, t) => {
      const fromPhase = t.board.record.phase;
      const at = t.now();
      Object.assign(t.board.record, {
        phase: p.phase,
        phaseEnteredAt: at,
        phaseEnteredBy: t.actorId,
      });
      return {
        op: t.event({ type: "setPhase", fromPhase, toPhase: p.phase }, at).op,
      };
    },
  },
  setBriefingLock: {
    params: { locked: bool() },
    run: (p, t) => {
      const at = t.now();
      const lock = p.locked
        ? { locked: true, lockedBy: t.actorId, lockedAt: at }
        : { locked: false, lockedBy: "", lockedAt: "" };
      Object.assign(t.board.record, lock);
      return { op: t.event({ type: "briefingLockSet", ...lock }, at).op };
    },
  },
  setAnnotationArchive: {
    params: { archived: bool() },
    run: (p, t) => {
      const at = t.now();
      const mark = p.archived
        ? { archivedThrough: at, archivedBy: t.actorId, archivedAt: at }
        : { archivedThrough: "", archivedBy: "", archivedAt: "" };
      Object.assign(t.board.record, {
        annotationsArchivedThrough: mark.archivedThrough,
        annotationsArchivedBy: mark.archivedBy,
        annotationsArchivedAt: mark.archivedAt,
      });
      return { op: t.event({ type: "annotationArchiveSet", ...mark }, at).op };
    },
  },

  startCountdown: {
    params: { durationMs: duration, label: text({ max: 60, fallback: "" }) },
    run: (p, t) => ({ op: startCountdown(t, "", p.label, p.durationMs) }),
  },
  pauseCountdown: { params: {}, run: (_p, t) => moveCountdown(t, "", "pause") },
  resumeCountdown: {
    params: {},
    run: (_p, t) => moveCountdown(t, "", "resume"),
  },
  cancelCountdown: {
    params: {},
    run: (_p, t) => moveCountdown(t, "", "cancel"),
  },
  createCountdown: {
    // A timer may go without a label, as the board's own countdown may.
    params: { label: text({ max: 60, fallback: "" }), durationMs: duration },
    run: (p, t) => ({
      op: startCountdown(t, t.nextId("cd"), p.label.trim(), p.durationMs),
    }),
  },
  updateCountdown: {
    params: { id: id(), action: oneOf(Object.keys(COUNTDOWN_MOVES)) },
    run: (p, t) => moveCountdown(t, t.need("countdowns", p.id).id, p.action),
  },
  clearCountdown: {
    params: { id: id() },
    run: (p, t) => {
      t.need("countdowns", p.id);
      t.cancel(`countdown:${p.id}`);
      return { op: t.drop(p.id) };
    },
  },

  startReadyCheck: {
    params: {
      prompt: text({ max: 200, fallback: "" }),
      expiresMs: int({ min: 0, max: 24 * 3600 * 1000, fallback: 0 }),
    },
    run: (p, t) => {
      if (t.board.record.readyCheck.status === "running")
        throw conflict("a ready check is already running");
      const now = Date.now();
      const check = {
        id: t.nextId("rc"),
        status: "running",
        prompt: p.prompt,
        startedBy: t.actorId,
        startedAt: new Date(now).toISOString(),
        expiresAt: p.expiresMs ? new Date(now + p.expiresMs).toISOString() : "",
        closedBy: "",
        closedAt: "",
        roster: rosterOf(t),
      };
      t.board.record.readyCheck = check;
      t.board.lists.readyResponses = [];
      if (p.expiresMs)
        t.schedule("ready", p.expiresMs, (system) =>
          closeCheck(system, "expired"),
        );
      return {
        op: t.event({
          type: "readyCheckStarted",
          check: structuredClone(check),
        }).op,
      };
    },
  },
  respondReadyCheck: {
    params: { checkId: id(), response: oneOf(READY_RESPONSES) },
    run: (p, t) => {
      const check = t.board.record.readyCheck;
      if (check.id !== p.checkId || check.status !== "running") {
        throw conflict(`ready check ${p.checkId} is not the running one`);
      }
      const response = make.readyResponses({
        readyCheckId: check.id,
        userId: t.actorId,
        response: p.response,
      });
      t.board.lists.readyResponses = [
        ...t.board.lists.readyResponses.filter((r) => r.userId !== t.actorId),
        response,
      ];
      return { op: t.event({ type: "readyCheckResponded", response }).op };
    },
  },
  closeReadyCheck: { params: {}, run: (_p, t) => closeCheck(t, "completed") },
  cancelReadyCheck: { params: {}, run: (_p, t) => closeCheck(t, "cancelled") },

  createStroke: {
    params: {
      color: text({ min: 1, max: 32 }),
      points: points({ minPairs: 1 }),
    },
    run: (p, t) => {
      const at = t.now();
      const stroke = make.strokes({
        id: t.nextId("stk"),
        boardId: t.board.id,
        color: p.color,
        points: p.points,
        createdAt: at,
        updatedAt: at,
      });
      return { op: t.put("strokes", stroke) };
    },
  },
  removeStroke: {
    params: { id: id() },
    run: (p, t) => {
      t.need("strokes", p.id);
      return { op: t.drop(p.id) };
    },
  },
  clearStrokes: {
    params: {},
    run: (_p, t) => ({
      ops: t.board.lists.strokes.map((s) => s.id).map((sid) => t.drop(sid)),
    }),
  },

  workingStrokes: {
    params: {},
    run: (_p, t) => t.board.working.filter(visibleTo(t)).map(strokeView),
  },
  createPersonalStroke: addWorking("personal"),
  createWingStroke: addWorking("wing"),
  removeWorkingStroke: {
    params: { id: id() },
    run: (p, t) => {
      takeWorking(t, p.id);
      return { removed: 1 };
    },
  },
  // A working stroke becomes part of the shared sketch.
  promoteWorkingStroke: {
    params: { id: id() },
    run: (p, t) => {
      const working = takeWorking(t, p.id);
      const at = t.now();
      const stroke = make.strokes({
        id: t.nextId("stk"),
        boardId: t.board.id,
        color: working.color,
        points: working.points,
        createdAt: working.createdAt,
        updatedAt: at,
      });
      return { op: t.put("strokes", stroke) };
    },
  },
  clearPersonalStrokes: clearWorking("personal"),
  clearWingStrokes: clearWorking("wing"),

  callout: momentary(
    "callout",
    { unitId: id(), text: text({ min: 1, max: 140 }) },
    (p, t) => {
      t.need("units", p.unitId, "unitId");
      return { unitId: p.unitId, text: p.text };
    },
  ),
  broadcast: momentary(
    "broadcast",
    { text: text({ min: 1, max: 200 }) },
    (p) => ({
      text: p.text,
    }),
  ),
  ping: momentary(
    "ping",
    {
      x: number({ min: -1e7, max: 1e7 }),
      y: number({ min: -1e7, max: 1e7 }),
      kind: oneOf(PING_KINDS, { fallback: "" }),
    },
    (p) => ({ x: p.x, y: p.y, kind: p.kind }),
  ),
};
