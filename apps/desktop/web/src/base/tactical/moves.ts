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

function movedUnit(a: TacticalUnit, b: TacticalUnit): boolean {
  if (a === b) return true;
  if (a.id !== b.id) return false;
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const k of keys)
    if (!UNIT_MOVE_KEYS.has(k) && a[k] !== b[k]) return false;
  return true;
}

/** Whether `next` differs from `prev` only in where its units stand. */
export function onlyMoved(
  prev: TacticalSnapshot,
  next: TacticalSnapshot,
): boolean {
  if (prev === next) return true;
  if (prev.boardId !== next.boardId) return false;
  const keys = new Set([...Object.keys(prev), ...Object.keys(next)]);
  for (const k of keys)
    if (!COPY_MOVE_KEYS.has(k) && prev[k] !== next[k]) return false;
  if (prev.units.length !== next.units.length) return false;
  return prev.units.every((u, i) => movedUnit(u, next.units[i]));
}
