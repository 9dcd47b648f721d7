/**
 * Which board the screen shows and how it opens: the list of boards, the
 * board remembered from the last visit or asked for by the dock, its load
 * with its stored view, a failed load's text, and its saved snapshots.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Clock } from "../../../base/env";
import {
  BoardOpener,
  LAST_BOARD_KEY,
  type Viewport,
  pickBoard,
} from "../../../base/tactical/screen";
import type { BoardScreenController } from "../../../base/tactical/screen/controller";
import type { TacticalStore } from "../../../base/tactical/store";

type Obj = Record<string, unknown>;

const readStored = () => {
  try {
    return globalThis.localStorage?.getItem(LAST_BOARD_KEY) ?? null;
  } catch {
    return null;
  }
};
const writeStored = (id: string) => {
  try {
    globalThis.localStorage?.setItem(LAST_BOARD_KEY, id);
  } catch {
    // A full or closed store only loses the remembered board.
  }
};

export function useBoardOpening({
  screen,
  tactical,
  clock,
  online,
  selectedId,
  boardsRev,
  focus,
  onReset,
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  clock: Clock;
  online: boolean;
  /** The board the screen has opened. */
  selectedId: string | null;
  /** Changes when the list of boards may have. */
  boardsRev: number;
  /** A board the dock or the palette asks for. */
  focus: { boardId: string; nonce: number } | null;
  /** Drops what the screen held of the board it leaves. */
  onReset(): void;
}) {
  const dispatch = screen.dispatch;
  const [boards, setBoards] = useState<{ id: string; name: string }[]>([]);
  const [listed, setListed] = useState(false);
  const [loadedId, setLoadedId] = useState<string | null>(null);
  const [initialView, setInitialView] = useState<Viewport | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [snapshots, setSnapshots] = useState<Obj[]>([]);

  const opener = useMemo(
    () =>
      new BoardOpener({
        // The caller's authority is read beside the board: arriving after the
        // canvas's first draw, it would change what may be dragged and
        // linked, and so redraw every node of a large board again.
        load: async (id) => {
          const authority = tactical.loadAuthority(id).catch(() => null);
          const board = await tactical.loadTacticalBoard(id);
          await authority;
          return board;
        },
        viewport: (id) => tactical.send("getViewport", { boardId: id }),
        timers: clock,
        done: (id, outcome) => {
          if (outcome.kind === "error") {
            setLoadError(outcome.text);
            return;
          }
          setInitialView(outcome.viewport);
          setLoadedId(id);
          void (
            tactical.send("listSnapshots", { boardId: id }) as Promise<Obj[]>
          ).then(setSnapshots);
        },
      }),
    [tactical, clock],
  );
  useEffect(() => () => opener.cancel(), [opener]);

  const select = (id: string | null) => {
    onReset();
    setSnapshots([]);
    setLoadError(null);
    dispatch({ type: "openBoard", boardId: id });
    setLoadedId(null);
    if (!id) {
      opener.cancel();
      return;
    }
    writeStored(id);
    void opener.open(id);
  };
  const selectRef = useRef(select);
  selectRef.current = select;
  const selectedRef = useRef(selectedId);
  selectedRef.current = selectedId;

  const reloadBoards = useCallback(async () => {
    const list = (await tactical.listTacticalBoards()).map((b) => ({
      id: String(b.id ?? ""),
      name: typeof b.name === "string" ? b.name : "",
    }));
    setBoards(list);
    setListed(true);
    return list;
  }, [tactical]);

  useEffect(() => {
    if (!online) return;
    let live = true;
    void reloadBoards().then((list) => {
      if (!live) return;
      const next = pickBoard(
        list.map((b) => b.id),
        selectedRef.current,
        readStored(),
      );
      if (next !== selectedRef.current) selectRef.current(next);
    });
    return () => {
      live = false;
    };
  }, [online, boardsRev, reloadBoards]);

  // The dock or the palette asks for a board.
  useEffect(() => {
    if (focus?.boardId) selectRef.current(focus.boardId);
  }, [focus?.boardId, focus?.nonce]);

  return {
    boards,
    listed,
    loadedId,
    initialView,
    loadError,
    snapshots,
    setSnapshots,
    select,
    reloadBoards,
  };
}
