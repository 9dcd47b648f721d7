/**
 * Telling a board change that only moved units from one that changed what
 * the board holds. Most of a live board's traffic is units being dragged
 * about; the views that show no positions (the side panel's lists, their
 * counts) can keep what they drew for those.
 */
import type { TacticalSnapshot, TacticalUnit } from "./model";

// What a move rewrites on a unit, and on the copy around it.
const UNIT_MOVE_KEYS = new Set(["x", "y", "revision", "updatedAt"]);
const COPY_MOVE_KEYS = new Set(["units", "seq", "revision"]);

/**
 * Whether two records hold the same fields, those in `moved` aside. Runs for
 * every unit on every event, so it counts keys rather than gathering them.
 */
function sameBesides(
  a: Record<string, unknown>,
  b: Record<string, unknown>,
  moved: ReadonlySet<string>,
): boolean {
  let held = 0;
  for (const k in a) {
    if (moved.has(k)) continue;
    if (!(k in b) || a[k] !== b[k]) return false;
    held++;
  }
  for (const k in b) if (!moved.has(k)) held--;
  return held === 0;
}

const movedUnit = (a: TacticalUnit, b: TacticalUnit) =>
  a === b || (a.id === b.id && sameBesides(a, b, UNIT_MOVE_KEYS));

/** Whether `next` differs from `prev` only in where its units stand. */
export function onlyMoved(
  prev: TacticalSnapshot,
  next: TacticalSnapshot,
): boolean {
  if (prev === next) return true;
  if (prev.boardId !== next.boardId) return false;
  if (!sameBesides(prev, next, COPY_MOVE_KEYS)) return false;
  if (prev.units.length !== next.units.length) return false;
  return prev.units.every((u, i) => movedUnit(u, next.units[i]));
}
