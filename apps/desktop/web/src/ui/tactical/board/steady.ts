/**
 * The board copy as a view that shows no unit positions sees it: the same
 * object for as long as later copies only moved units, so that view's memo
 * holds through a stream of remote moves.
 */
import { useRef } from "react";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import { onlyMoved } from "../../../base/tactical/moves";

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
