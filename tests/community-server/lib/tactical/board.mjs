// The boards of the community, in memory: each board's record and lists, its
// numbered event log (which is also its audit log), roles, grants and
// enforcement, saved snapshots, viewports, working strokes and the timers
// that end countdowns and ready checks. A write changes the board and
// appends one event per op, which goes to every session as "tacticalEvent".
import { badRequest } from "../errors.mjs";
import { nextId } from "../state/store.mjs";
import { ENTITY_LISTS, make, SNAPSHOT_LISTS } from "./records.mjs";

export const tacticalOf = (store) => (store.tactical ??= { boards: new Map() });

const emptyLists = () => Object.fromEntries(SNAPSHOT_LISTS.map((l) => [l, []]));

export function createBoard(store, { id, name, createdBy, at }) {
  const board = {
    id: id ?? nextId(store, "board"),
    record: null,
    lists: emptyLists(),
    seq: 0,
    skip: 0, // seqs the next event leaves out (a test's fault)
    log: [], // {seq, event}, or {seq: null, text} for a row that cannot be read
    createdBy,
    createdAt: at,
    roles: new Map(), // accountId → role
    grants: [], // CapabilityGrant
    enforcement: "observe",
    adminAudit: [], // newest last
    snapshots: [], // {id, name, createdAt, createdBy, record, lists}
    viewports: new Map(), // accountId → {x, y, zoom}
    working: [], // WorkingStroke with ownerId and wingId
    timers: new Map(), // countdown id ("" for the board's own) or "ready" → timer
  };
  board.record = make.board({ id: board.id, name });
  if (createdBy) board.roles.set(createdBy, "owner");
  tacticalOf(store).boards.set(board.id, board);
  return board;
}

export function deleteBoard(store, board) {
  for (const timer of board.timers.values()) clearTimeout(timer);
  board.timers.clear();
  tacticalOf(store).boards.delete(board.id);
}

export const boardSummary = (board) => ({
  id: board.id,
  name: board.record.name,
  status: board.record.status,
  phase: board.record.phase,
  createdBy: board.createdBy,
  createdAt: board.createdAt,
  revision: board.record.revision,
});

export function revisionOf(board) {
  let max = board.record.revision;
  for (const list of SNAPSHOT_LISTS)
    for (const r of board.lists[list])
      if (typeof r.revision === "number") max = Math.max(max, r.revision);
  return max;
}

export function snapshotOf(board) {
  return structuredClone({
    boardId: board.id,
    seq: board.seq,
    revision: revisionOf(board),
    board: board.record,
    ...board.lists,
  });
}

// The write side of one request: ops become numbered events, records are
// stored and sent as copies so nothing sent changes afterwards.
export function writer(store, board, { actorId, emit }) {
  const w = {
    board,
    store,
    emit,
    actorId,
    now: () => new Date().toISOString(),
    nextId: (prefix) => nextId(store, prefix),

    event(op, at = w.now()) {
      const seq = board.seq + 1 + board.skip;
      board.skip = 0;
      board.seq = seq;
      const event = {
        boardId: board.id,
        seq,
        at,
        op: { ...op, actorId: op.actorId ?? actorId },
      };
      board.log.push({ seq, event });
      emit(null, { type: "tacticalEvent", event });
      return event;
    },

    find(list, id) {
      return board.lists[list].find((r) => r.id === id) ?? null;
    },

    // The record a request names, or a 400 naming the field.
    need(list, id, field = "id") {
      const record = w.find(list, id);
      if (!record)
        throw badRequest(
          `${field}: no ${list.replace(/s$/, "")} ${id} on this board`,
        );
      return record;
    },

    // Stores the record in its list and sends its upsert op; answers the op.
    put(list, record) {
      const rows = board.lists[list];
      const at = rows.findIndex((r) => r.id === record.id);
      if (at < 0) rows.push(structuredClone(record));
      else rows[at] = structuredClone(record);
      const { op, key } = ENTITY_LISTS[list];
      return w.event({ type: op, [key]: structuredClone(record) }).op;
    },

    // Removes the id from every list, with the links to it and its place in
    // any wing, as the pages do on "removeEntity".
    drop(id) {
      for (const list of SNAPSHOT_LISTS) {
        board.lists[list] = board.lists[list].filter((r) => r.id !== id);
      }
      board.lists.connections = board.lists.connections.filter(
        (c) => c.fromId !== id && c.toId !== id,
      );
      for (const wing of board.lists.wings)
        wing.memberIds = wing.memberIds.filter((m) => m !== id);
      return w.event({ type: "removeEntity", id }).op;
    },

    // The board record changed as a whole: a new revision and its upsert.
    putBoard(patch) {
      board.record = {
        ...board.record,
        ...patch,
        revision: board.record.revision + 1,
      };
      return w.event({
        type: "upsertBoard",
        board: structuredClone(board.record),
      }).op;
    },

    // A timer of the board (replacing one under the same key); it fires
    // once, as the system.
    schedule(key, ms, fire) {
      w.cancel(key);
      const timer = setTimeout(
        () => {
          board.timers.delete(key);
          // A timer outlives its request: nothing it meets may end the server.
          try {
            fire(writer(store, board, { actorId: "", emit }));
          } catch {
            // what the timer meets is the request's own fault, already answered
          }
        },
        Math.max(0, ms),
      );
      timer.unref();
      board.timers.set(key, timer);
    },

    cancel(key) {
      clearTimeout(board.timers.get(key));
      board.timers.delete(key);
    },
  };
  return w;
}

// One page of the audit log after a seq. Rows that cannot be read are
// skipped and counted; a page never ends on such a row unless nothing
// readable comes before it in the page, so no row is counted twice — and
// a page of nothing but unreadable rows cannot say where to go on from
// (its nextAfter stays where it was).
export function auditPage(board, after, limit) {
  const rows = board.log;
  let start = 0;
  rows.forEach((r, i) => {
    if (r.seq !== null && r.seq <= after) start = i + 1;
  });
  let page = rows.slice(start, start + limit);
  const atEnd = start + page.length >= rows.length;
  if (!atEnd && page.some((r) => r.seq !== null)) {
    while (page.at(-1).seq === null) page = page.slice(0, -1);
  }
  const readable = page.filter((r) => r.seq !== null);
  return {
    events: structuredClone(readable.map((r) => r.event)),
    skippedCorrupt: page.length - readable.length,
    nextAfter: readable.at(-1)?.seq ?? after,
    exhausted: start + page.length >= rows.length,
  };
}

// A row of the stored log that no longer reads as an event.
export function corruptAuditRow(board) {
  board.log.push({ seq: null, text: `\u0000{"boardId":"${board.id}","seq":` });
}

// A board laid down from a JSON document: {id?, name?, board?, seq?, units?,
// objectives?, …(any list), roles? {accountId: role}, grants?, enforcement?}.
// Records are completed from the defaults, so a test names what it needs.
export function seedBoard(store, doc = {}) {
  const id = doc.id ?? doc.boardId ?? doc.board?.id;
  const existing = id && tacticalOf(store).boards.get(id);
  if (existing) deleteBoard(store, existing);
  const board = createBoard(store, {
    id,
    name: doc.name ?? doc.board?.name ?? "Seeded board",
    createdBy: doc.createdBy ?? "",
    at: new Date().toISOString(),
  });
  board.record = make.board({
    ...doc.board,
    id: board.id,
    name: board.record.name,
  });
  for (const list of SNAPSHOT_LISTS) {
    board.lists[list] = (doc[list] ?? []).map((r) => make[list]({ ...r }));
  }
  board.seq = Number.isInteger(doc.seq) ? doc.seq : 0;
  for (const [accountId, role] of Object.entries(doc.roles ?? {}))
    board.roles.set(accountId, role);
  board.grants = (doc.grants ?? []).map((g) => ({
    scopeRef: "",
    mode: "grant",
    ...g,
  }));
  if (doc.enforcement) board.enforcement = doc.enforcement;
  return { boardId: board.id, seq: board.seq };
}
