// Board requests about the board as a whole: the list, creation, renaming
// and deletion, loads, who holds what (roles, assignments, grants,
// enforcement and their audit), saved snapshots, the audit log, viewports
// and history. Each entry: `params` (the shape checked before anything
// happens), `board: false` for requests without a board, and `run`.
import { badRequest } from "../../errors.mjs";
import { accountById } from "../../state/store.mjs";
import {
  authorityOf,
  CAPABILITY_NAMES,
  ROLES,
  SCOPE_KINDS,
  STAGES,
} from "../authority.mjs";
import {
  auditPage,
  boardSummary,
  createBoard,
  deleteBoard,
  snapshotOf,
  tacticalOf,
} from "../board.mjs";
import { make, PLAN_LISTS } from "../records.mjs";
import { id, int, number, object, oneOf, text } from "../../validate.mjs";

const name = text({ min: 1, max: 120 });

function knownAccount(store, accountId) {
  if (!accountById(store, accountId))
    throw badRequest(`accountId: no account ${accountId}`);
  return accountId;
}

// Authority changes are audited and told to the account they concern ("*":
// everyone on the board).
function authorityChanged(t, action, targetId, detail) {
  const { board } = t;
  board.adminAudit.push({
    id: t.nextId("aud"),
    kind: "authority",
    actorId: t.actorId,
    targetId,
    action,
    detail,
    createdAt: t.now(),
  });
  t.emit(null, {
    type: "tacticalAuthorityChanged",
    boardId: board.id,
    accountId: targetId || "*",
  });
  return null;
}

const grantKey = (g) =>
  `${g.accountId} ${g.capability} ${g.scopeKind} ${g.scopeRef}`;
const grantParams = {
  accountId: id(),
  capability: oneOf(CAPABILITY_NAMES),
  scopeKind: oneOf(SCOPE_KINDS),
  scopeRef: text({ max: 120, fallback: "" }),
};

function savedSnapshot(board, snapshotId) {
  const saved = board.snapshots.find((s) => s.id === snapshotId);
  if (!saved)
    throw badRequest(`snapshotId: no snapshot ${snapshotId} on this board`);
  return saved;
}

export const boardMethods = {
  listBoards: {
    board: false,
    params: {},
    run: (_p, { store }) =>
      [...tacticalOf(store).boards.values()].map(boardSummary),
  },
  createBoard: {
    board: false,
    params: { name },
    run: (p, { store, account }) =>
      boardSummary(
        createBoard(store, {
          name: p.name.trim(),
          createdBy: account.id,
          at: new Date().toISOString(),
        }),
      ),
  },
  renameBoard: {
    params: { name },
    run: (p, t) => {
      t.putBoard({ name: p.name.trim() });
      return boardSummary(t.board);
    },
  },
  setBoardStatus: {
    params: { status: text({ min: 1, max: 40 }) },
    run: (p, t) => ({ op: t.putBoard({ status: p.status }) }),
  },
  deleteBoard: {
    params: {},
    run: (_p, t) => {
      deleteBoard(t.store, t.board);
      t.emit(null, { type: "tacticalBoardDeleted", boardId: t.board.id });
      return { ok: true };
    },
  },
  snapshot: { params: {}, run: (_p, { board }) => snapshotOf(board) },
  resync: { params: {}, run: (_p, { board }) => snapshotOf(board) },

  myAuthority: {
    params: {},
    run: (_p, t) => authorityOf(t.store, t.board, t.account),
  },
  listRoles: {
    params: {},
    run: (_p, { board }) =>
      [...board.roles].map(([accountId, role]) => ({ accountId, role })),
  },
  listGrants: {
    params: {},
    run: (_p, { board }) => structuredClone(board.grants),
  },
  adminAudit: {
    params: {
      before: text({ max: 120, fallback: "" }),
      limit: int({ min: 1, max: 500, fallback: 100 }),
    },
    run: (p, { board }) => {
      let rows = [...board.adminAudit].reverse();
      if (p.before) {
        const at = rows.findIndex((r) => r.id === p.before);
        rows = at < 0 ? [] : rows.slice(at + 1);
      }
      return structuredClone(rows.slice(0, p.limit));
    },
  },
  setRole: {
    params: { accountId: id(), role: oneOf(ROLES) },
    run: (p, t) => {
      t.board.roles.set(knownAccount(t.store, p.accountId), p.role);
      return authorityChanged(t, "setRole", p.accountId, p.role);
    },
  },
  setAssignment: {
    params: {
      accountId: id(),
      assignment: text({ min: 1, max: 60 }),
      wingId: text({ max: 120, fallback: "" }),
      teamRef: text({ max: 120, fallback: "" }),
    },
    run: (p, t) => {
      knownAccount(t.store, p.accountId);
      if (p.wingId) t.need("wings", p.wingId, "wingId");
      const current = t.board.lists.assignments.find(
        (a) => a.accountId === p.accountId,
      );
      const assignment = make.assignments({
        id: current?.id ?? t.nextId("asg"),
        accountId: p.accountId,
        assignment: p.assignment.trim(),
        wingId: p.wingId,
        teamRef: p.teamRef,
        revision: (current?.revision ?? 0) + 1,
      });
      t.put("assignments", assignment);
      return authorityChanged(
        t,
        "setAssignment",
        p.accountId,
        assignment.assignment,
      );
    },
  },
  clearAssignment: {
    params: { accountId: id() },
    run: (p, t) => {
      const current = t.board.lists.assignments.find(
        (a) => a.accountId === p.accountId,
      );
      if (!current)
        throw badRequest(
          `accountId: ${p.accountId} has no assignment on this board`,
        );
      t.drop(current.id);
      return authorityChanged(
        t,
        "clearAssignment",
        p.accountId,
        current.assignment,
      );
    },
  },
  setGrant: {
    params: {
      ...grantParams,
      mode: oneOf(["grant", "revoke"], { fallback: "grant" }),
    },
    run: (p, t) => {
      knownAccount(t.store, p.accountId);
      const grant = { ...p };
      delete grant.boardId;
      t.board.grants = [
        ...t.board.grants.filter((g) => grantKey(g) !== grantKey(grant)),
        grant,
      ];
      return authorityChanged(
        t,
        "setGrant",
        p.accountId,
        `${p.mode} ${p.capability} ${p.scopeKind}:${p.scopeRef}`,
      );
    },
  },
  removeGrant: {
    params: grantParams,
    run: (p, t) => {
      const kept = t.board.grants.filter((g) => grantKey(g) !== grantKey(p));
      if (kept.length === t.board.grants.length)
        throw badRequest("no such grant on this board");
      t.board.grants = kept;
      return authorityChanged(
        t,
        "removeGrant",
        p.accountId,
        `${p.capability} ${p.scopeKind}:${p.scopeRef}`,
      );
    },
  },
  setEnforcement: {
    params: { stage: oneOf(STAGES) },
    run: (p, t) => {
      t.board.enforcement = p.stage;
      return authorityChanged(t, "setEnforcement", "", p.stage);
    },
  },

  saveSnapshot: {
    params: { name },
    run: (p, t) => {
      const saved = {
        id: t.nextId("snap"),
        name: p.name.trim(),
        createdAt: t.now(),
        createdBy: t.actorId,
        briefing: t.board.record.briefing,
        lists: structuredClone(
          Object.fromEntries(PLAN_LISTS.map((l) => [l, t.board.lists[l]])),
        ),
      };
      t.board.snapshots.push(saved);
      const { id: snapshotId, createdAt, createdBy } = saved;
      return {
        id: snapshotId,
        name: saved.name,
        boardId: t.board.id,
        createdAt,
        createdBy,
      };
    },
  },
  listSnapshots: {
    params: {},
    run: (_p, { board }) =>
      board.snapshots.map(({ id: sid, name: n, createdAt, createdBy }) => ({
        id: sid,
        name: n,
        boardId: board.id,
        createdAt,
        createdBy,
      })),
  },
  // The plan goes back to the saved one through ordinary ops: what is not in
  // it is removed, the rest comes back with a revision above the current one.
  restoreSnapshot: {
    params: { snapshotId: id() },
    run: (p, t) => {
      const saved = savedSnapshot(t.board, p.snapshotId);
      const ops = [];
      for (const list of PLAN_LISTS) {
        const keep = new Set(saved.lists[list].map((r) => r.id));
        for (const r of [...t.board.lists[list]])
          if (!keep.has(r.id)) ops.push(t.drop(r.id));
        for (const r of saved.lists[list]) {
          const current = t.find(list, r.id);
          const revision = Math.max(current?.revision ?? 0, r.revision) + 1;
          ops.push(t.put(list, { ...structuredClone(r), revision }));
        }
      }
      ops.push(t.putBoard({ briefing: saved.briefing }));
      return { ops };
    },
  },
  cloneSnapshot: {
    params: { snapshotId: id(), name },
    run: (p, t) => {
      const saved = savedSnapshot(t.board, p.snapshotId);
      const clone = createBoard(t.store, {
        name: p.name.trim(),
        createdBy: t.actorId,
        at: t.now(),
      });
      clone.record.briefing = saved.briefing;
      Object.assign(clone.lists, structuredClone(saved.lists));
      return boardSummary(clone);
    },
  },

  auditLog: {
    params: {
      after: int({ min: 0, max: Number.MAX_SAFE_INTEGER, fallback: 0 }),
      limit: int({ min: 1, max: 1000, fallback: 200 }),
    },
    run: (p, { board }) => auditPage(board, p.after, p.limit),
  },
  setViewport: {
    params: {
      viewport: object({
        x: number(),
        y: number(),
        zoom: number({ min: 0.01, max: 100 }),
      }),
    },
    run: (p, t) => {
      t.board.viewports.set(t.actorId, p.viewport);
      return null;
    },
  },
  getViewport: {
    params: {},
    run: (_p, t) => structuredClone(t.board.viewports.get(t.actorId) ?? null),
  },
  // This server keeps no per-account history of changes to step through, so
  // there is never anything to undo or redo.
  undo: { params: {}, run: () => ({ applied: false }) },
  redo: { params: {}, run: () => ({ applied: false }) },
};
