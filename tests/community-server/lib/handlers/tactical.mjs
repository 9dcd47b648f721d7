// commander.tactical.*: the board requests, all driven from one table
// (../tactical/methods). Each request is checked against its shape (400),
// finds its board (404), passes the board's authority check (403 while the
// board enforces; a refusal is only audited while it observes) and runs.
import { forbidden, notFound, RpcError } from "../errors.mjs";
import { nextId } from "../state/store.mjs";
import {
  capabilityOf,
  contextOf,
  evaluate,
  subjectOf,
} from "../tactical/authority.mjs";
import { tacticalOf, writer } from "../tactical/board.mjs";
import { SNAPSHOT_LISTS } from "../tactical/records.mjs";
import { TACTICAL_METHODS } from "../tactical/methods/index.mjs";
import { checkParams, id } from "../validate.mjs";

export const PREFIX = "commander.tactical.";

// The target a request names: its `id`, else its `unitId`.
const targetOf = (p) =>
  typeof p.id === "string"
    ? p.id
    : typeof p.unitId === "string"
      ? p.unitId
      : "";

function authorize(ctx, board, name, p) {
  const capability = capabilityOf(name);
  if (!capability || board.enforcement === "off") return;
  const objectId = targetOf(p);
  const decision = evaluate(
    subjectOf(ctx.store, board, ctx.account),
    capability,
    contextOf(board, objectId),
  );
  if (decision.allowed) return;
  const enforcing = board.enforcement === "enforce";
  board.adminAudit.push({
    id: nextId(ctx.store, "aud"),
    kind: enforcing ? "denial" : "observedDenial",
    actorId: ctx.account.id,
    targetId: objectId,
    action: PREFIX + name,
    detail: decision.reason,
    createdAt: new Date().toISOString(),
  });
  if (enforcing) throw forbidden(decision.reason);
}

// While the board is locked for briefing, only those who may lift the lock
// change it; answering a ready check needs no capability and stays open.
function checkLock(ctx, board, name) {
  if (!board.record.locked || !capabilityOf(name)) return;
  const decision = evaluate(
    subjectOf(ctx.store, board, ctx.account),
    "tactical.board.lock",
  );
  if (!decision.allowed) throw forbidden("the board is locked for briefing");
}

// A request that names an entity may guard itself with the revision it last
// saw (`updateZone` always does).
function checkRevision(board, params) {
  const expected = params?.expectedRevision;
  if (typeof expected !== "number" || typeof params.id !== "string") return;
  const record = SNAPSHOT_LISTS.flatMap((l) => board.lists[l]).find(
    (r) => r.id === params.id,
  );
  if (record && record.revision !== expected) {
    throw new RpcError(
      409,
      `stale revision: expected ${expected}, current ${record.revision}`,
    );
  }
}

// Units of the operations linked to the board (not archived): what a squad
// may stand for.
function rosterUnits(store, board) {
  const ops = new Set(
    store.ops.operations
      .filter((o) => o.tacticalBoardId === board.id && o.status !== "archived")
      .map((o) => o.id),
  );
  return store.ops.units.filter((u) => ops.has(u.operationId));
}

function perform(name, spec, params, ctx) {
  const withBoard = spec.board !== false;
  const p = checkParams(
    withBoard ? { boardId: id(), ...spec.params } : spec.params,
    params,
  );
  if (!withBoard) return spec.run(p, ctx);
  const board = tacticalOf(ctx.store).boards.get(p.boardId);
  if (!board) throw notFound("tactical board");
  authorize(ctx, board, name, p);
  checkLock(ctx, board, name);
  checkRevision(board, params);
  const t = {
    ...ctx,
    ...writer(ctx.store, board, { actorId: ctx.account.id, emit: ctx.emit }),
    board,
    rosterUnits: () => rosterUnits(ctx.store, board),
  };
  return spec.run(p, t);
}

export const methods = Object.fromEntries(
  Object.entries(TACTICAL_METHODS).map(([name, spec]) => [
    PREFIX + name,
    (params, ctx) => perform(name, spec, params, ctx),
  ]),
);
