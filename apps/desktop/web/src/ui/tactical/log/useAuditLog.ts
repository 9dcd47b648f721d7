import { useCallback, useEffect, useRef, useState } from "react";
import type { TacticalEvent } from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";

/**
 * The board's whole recorded history, fetched when the panel opens and on
 * refresh. With `live`, it is fetched again whenever the board's live copy
 * moves on, one fetch at a time, the list shown staying until the newer one
 * arrives. A failing or offline request leaves an empty history.
 */
export function useAuditLog(
  tactical: TacticalStore,
  boardId: string,
  live = false,
) {
  const [events, setEvents] = useState<TacticalEvent[] | null>(null);
  const fetchAll = useCallback(
    () =>
      tactical
        .fetchTacticalAuditLogFull(boardId)
        .catch(() => [] as TacticalEvent[]),
    [tactical, boardId],
  );
  const refresh = useCallback(() => {
    let current = true;
    setEvents(null);
    void fetchAll().then((list) => {
      if (current) setEvents(list);
    });
    return () => {
      current = false;
    };
  }, [fetchAll]);
  useEffect(refresh, [refresh]);

  // The copy's seq when the list was last asked for; a later one asks again.
  const asked = useRef<number | null>(null);
  useEffect(() => {
    if (!live) return;
    let gone = false;
    let busy = false;
    const seqNow = () => tactical.tacticalBoard(boardId)?.seq ?? null;
    asked.current = seqNow();
    const follow = () => {
      const seq = seqNow();
      if (gone || busy || seq === null || seq === asked.current) return;
      busy = true;
      asked.current = seq;
      void fetchAll().then((list) => {
        busy = false;
        if (gone) return;
        setEvents(list);
        follow();
      });
    };
    const stop = tactical.subscribe(follow);
    return () => {
      gone = true;
      stop();
    };
  }, [tactical, boardId, live, fetchAll]);
  return { events, refresh, fetchAll };
}
