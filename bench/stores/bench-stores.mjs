// Measures what one server event costs the pages end to end: routed by the
// session, applied by its store, told to a subscriber in its own frame, and
// the one row it names looked up again as a view would. Presence changes run
// at 50, 5 000 and 50 000 members; operations events (a participation
// changed) at 10 × 50, 200 × 2 000 and 2 000 × 5 000 operations ×
// participations. Beside each runs a floor of plain data doing the same work
// the least way: one map entry set and a count kept, or one immutable list
// copy with the record at a position already known. Prints the median cost
// per event of both, their ratio and the figure beside its goal (at most
// 1 ms per event); fails when one is missed.
import { loadBundled } from "../../apps/desktop/web/scripts/bundled.mjs";

const { ServerConnection } = await loadBundled("base/connection/connection.ts");

const SIZES = [
  { members: 50, operations: 10, participations: 50 },
  { members: 5_000, operations: 200, participations: 2_000 },
  { members: 50_000, operations: 2_000, participations: 5_000 },
];
const EVENTS = 1_000;
const RUNS = 9;
const WARM = 3;
const GOAL_MS = 1;
const STATES = ["online", "idle", "away", "offline"];

/** A connection that never connects: events are handed to its session as the socket would. */
function connection() {
  const frames = [];
  const conn = new ServerConnection({
    address: "http://127.0.0.1:1",
    poster: async () => ({ status: 500, json: null }),
    socketFactory: () => {
      throw new Error("no socket in a benchmark");
    },
    sessionStore: { load: () => null, save: () => {} },
    device: { name: "Corvalen Desktop", platform: "desktop" },
    timers: { setTimeout: () => 0, clearTimeout: () => {} },
    now: () => 0,
    random: () => 0.5,
    defer: (fn) => frames.push(fn),
    frame: (fn) => frames.push(fn),
  });
  const route = (payload) => conn.core.route({ kind: "event", payload });
  const drawFrame = () => {
    while (frames.length > 0) frames.shift()();
  };
  return { conn, route, drawFrame };
}

const memberId = (i) => `acc-${String(i).padStart(6, "0")}`;

function presenceSetup(n) {
  const c = connection();
  const members = [];
  const presences = [];
  for (let i = 0; i < n; i++) {
    members.push({
      id: memberId(i),
      username: `m${i}`,
      roleIds: ["role-member", `role-${i % 7}`],
    });
    presences.push({
      userId: memberId(i),
      state: STATES[i % 4],
      customStatus: null,
      activity: null,
    });
  }
  c.conn.community.take({ serverMembers: members });
  c.route({ type: "presenceSnapshot", presences });
  c.drawFrame();
  return c;
}

const presenceEvents = (n) =>
  Array.from({ length: EVENTS }, (_, k) => ({
    userId: memberId((k * 7919) % n),
    state: STATES[(k + 1) % 4],
    customStatus: null,
    activity: null,
  }));

function presenceOurs(n) {
  const c = presenceSetup(n);
  let seen = 0;
  let last = "";
  // As the member pane follows presence: through the presence store alone.
  c.conn.presence.subscribe(() => {
    seen += c.conn.presence.state.online;
    seen += c.conn.memberRoleIds(last).length;
  });
  const events = presenceEvents(n);
  return () => {
    const t0 = performance.now();
    for (const presence of events) {
      last = presence.userId;
      c.route({ type: "presence", presence });
      c.drawFrame();
    }
    return { ms: (performance.now() - t0) / events.length, seen };
  };
}

function presenceFloor(n) {
  const presences = new Map();
  const members = new Map();
  let online = 0;
  for (let i = 0; i < n; i++) {
    const p = { userId: memberId(i), state: STATES[i % 4] };
    presences.set(p.userId, p);
    members.set(p.userId, {
      id: p.userId,
      roleIds: ["role-member", `role-${i % 7}`],
    });
    if (p.state !== "offline") online++;
  }
  const events = presenceEvents(n);
  return () => {
    let seen = 0;
    const t0 = performance.now();
    for (const p of events) {
      const before = presences.get(p.userId);
      presences.set(p.userId, p);
      online +=
        (p.state !== "offline") -
        (before !== undefined && before.state !== "offline");
      seen += online + members.get(p.userId).roleIds.length;
    }
    return { ms: (performance.now() - t0) / events.length, seen };
  };
}

const opId = (i) => `op-${i}`;

function opsSnapshot(size) {
  const s = { seq: 1, operations: [], units: [], participations: [] };
  for (let i = 0; i < size.operations; i++) {
    s.operations.push({
      id: opId(i),
      name: `Operation ${i}`,
      status: "live",
      revision: 1,
    });
    s.units.push({
      id: `u-${i}`,
      operationId: opId(i),
      name: "Alpha",
      revision: 1,
    });
  }
  for (let p = 0; p < size.participations; p++)
    s.participations.push({
      operationId: opId(p % size.operations),
      accountId: memberId(p),
      unitId: `u-${p % size.operations}`,
      rsvp: "yes",
      revision: 1,
    });
  return s;
}

// Each event changes one participation that is already there.
const opsEvents = (size, seq0) =>
  Array.from({ length: EVENTS }, (_, k) => {
    const p = (k * 7919) % size.participations;
    return {
      index: p,
      event: {
        seq: seq0 + k + 1,
        op: {
          type: "upsertParticipation",
          participation: {
            operationId: opId(p % size.operations),
            accountId: memberId(p),
            unitId: `u-${p % size.operations}`,
            rsvp: k % 2 ? "maybe" : "yes",
            revision: 2 + k,
          },
        },
      },
    };
  });

function opsOurs(size) {
  const c = connection();
  c.conn.ops.data = { ...c.conn.ops.data, ...opsSnapshot(size) };
  c.conn.ops.loaded = true;
  let seen = 0;
  let shown = "";
  c.conn.ops.subscribe(() => {
    seen += c.conn.ops.participationsOf(shown).length;
  });
  return () => {
    const events = opsEvents(size, c.conn.ops.data.seq);
    const t0 = performance.now();
    for (const { event } of events) {
      shown = event.op.participation.operationId;
      c.route({ type: "opsEvent", event });
      c.drawFrame();
    }
    return { ms: (performance.now() - t0) / events.length, seen };
  };
}

function opsFloor(size) {
  let s = opsSnapshot(size);
  const groups = new Map();
  for (const p of s.participations) {
    const g = groups.get(p.operationId);
    if (g) g.push(p);
    else groups.set(p.operationId, [p]);
  }
  return () => {
    const events = opsEvents(size, s.seq);
    let seen = 0;
    const t0 = performance.now();
    for (const { index, event } of events) {
      const record = event.op.participation;
      s = {
        ...s,
        seq: event.seq,
        participations: s.participations.with(index, record),
      };
      const group = groups.get(record.operationId);
      const at = group.findIndex((p) => p.accountId === record.accountId);
      const next = group.with(at, record);
      groups.set(record.operationId, next);
      seen += next.length;
    }
    return { ms: (performance.now() - t0) / events.length, seen };
  };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function measure(label, ours, floor) {
  const a = [];
  const b = [];
  // The first runs warm the compiler and are not counted.
  for (let r = -WARM; r < RUNS; r++) {
    const f = floor();
    const o = ours();
    // A subscriber never told would make the figure meaningless.
    if (o.seen === 0) throw new Error(`${label}: the view was never told`);
    if (r >= 0) {
      b.push(f.ms);
      a.push(o.ms);
    }
  }
  const ms = median(a);
  const base = median(b);
  const verdict = ms <= GOAL_MS ? "met" : "MISSED";
  console.log(
    `  ${label.padEnd(44)} ${ms.toFixed(4)} ms per event (floor ${base.toFixed(4)} ms, ×${(ms / base).toFixed(1)}); goal ≤ ${GOAL_MS} ms: ${verdict}`,
  );
  return verdict === "met";
}

let ok = true;
console.log(
  `stores: ${EVENTS} events per run, each told in its own frame, median of ${RUNS} runs`,
);
for (const size of SIZES) {
  ok =
    measure(
      `presence, ${size.members} members`,
      presenceOurs(size.members),
      presenceFloor(size.members),
    ) && ok;
}
for (const size of SIZES) {
  ok =
    measure(
      `ops, ${size.operations} operations × ${size.participations} participations`,
      opsOurs(size),
      opsFloor(size),
    ) && ok;
}
process.exit(ok ? 0 : 1);
