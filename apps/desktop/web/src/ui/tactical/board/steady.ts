/**
 * The board copy as a view that shows no unit positions sees it: the same
 * object for as long as later copies only moved units, so that view's memo
 * holds through a stream of remote moves.
 */
import { useCallback, useRef } from "react";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import { onlyMoved } from "../../../base/tactical/moves";
import type {
  TacticalState,
  TacticalStore,
} from "../../../base/tactical/store";
import { useExternal } from "../../kit/store";

export function useSteadyAcrossMoves(
  snapshot: TacticalSnapshot | null,
  /** The view shows positions or the board's sequence now: every copy counts. */
  followMoves: boolean,
): TacticalSnapshot | null {
  const kept = useRef(snapshot);
  const last = kept.current;
  if (followMoves || !snapshot || !last || !onlyMoved(last, snapshot))
    kept.current = snapshot;
  return kept.current;
}

/** Whether `next` differs from `prev` only in where units stand on boards. */
function onlyMovesBetween(prev: TacticalState, next: TacticalState): boolean {
  if (prev === next) return true;
  for (const k in next) {
    const key = k as keyof TacticalState;
    if (key !== "tacticalBoards" && prev[key] !== next[key]) return false;
  }
  const before = prev.tacticalBoards;
  const after = next.tacticalBoards;
  if (before === after) return true;
  if (before.size !== after.size) return false;
  for (const [id, board] of after) {
    const was = before.get(id);
    if (!was || !onlyMoved(was, board)) return false;
  }
  return true;
}

/**
 * The tactical state as the board screen draws it: held while later states
 * only moved units, so a stream of unit moves leaves the header, the panel
 * and the screen's own render alone. The canvas follows positions itself.
 */
export function useSteadyTactical(
  store: TacticalStore,
  /** The screen shows positions or the board's sequence now: every change counts. */
  followMoves: boolean,
): TacticalState {
  const held = useRef<TacticalState | null>(null);
  const follow = useRef(followMoves);
  follow.current = followMoves;
  const read = useCallback(() => {
    const next = store.getState();
    const last = held.current;
    if (last && !follow.current && onlyMovesBetween(last, next)) return last;
    held.current = next;
    return next;
  }, [store]);
  return useExternal(store.subscribe, read);
}

/** A board's live copy, every change included. */
export function useLiveBoard(
  store: TacticalStore,
  boardId: string,
): TacticalSnapshot | null {
  const read = useCallback(
    () => store.getState().tacticalBoards.get(boardId) ?? null,
    [store, boardId],
  );
  return useExternal(store.subscribe, read);
}
