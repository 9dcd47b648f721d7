import { useCallback, useEffect, useState } from "react";
import type { TacticalEvent } from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";

/**
 * The board's whole recorded history, fetched when the panel opens and on
 * refresh; it does not follow the board live. A failing or offline request
 * leaves an empty history.
 */
export function useAuditLog(tactical: TacticalStore, boardId: string) {
  const [events, setEvents] = useState<TacticalEvent[] | null>(null);
  const fetchAll = useCallback(
    () =>
      tactical
        .fetchTacticalAuditLogFull(boardId)
        .catch(() => [] as TacticalEvent[]),
    [tactical, boardId],
  );
  const refresh = useCallback(() => {
    let live = true;
    setEvents(null);
    void fetchAll().then((list) => {
      if (live) setEvents(list);
    });
    return () => {
      live = false;
    };
  }, [fetchAll]);
  useEffect(refresh, [refresh]);
  return { events, refresh, fetchAll };
}
