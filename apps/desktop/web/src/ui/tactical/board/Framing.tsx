/**
 * Where the canvas looks when a board opens and when its window changes
 * size. A stored view is kept while it shows the plan well, and so is a view
 * the user panned or zoomed to; otherwise the plan is fitted. The screen's
 * own fit follows the window's size.
 */
import { useReactFlow, useStore, useStoreApi } from "@xyflow/react";
import { useCallback, useLayoutEffect, useRef } from "react";
import type { Viewport } from "../../../base/tactical/screen";
import {
  type Box,
  type Insets,
  fitViewport,
  showsPlan,
} from "../../../base/tactical/screen/framing";

// An empty board is shown well by any view.
const NO_PLAN: Box = { x: 0, y: 0, width: 0, height: 0 };

export function useFraming({
  plan,
  initialView,
  insets,
}: {
  /** The plan's bounds as they stand now; null for an empty board. */
  plan(): Box | null;
  initialView: Viewport | null;
  insets: Insets;
}) {
  const flow = useReactFlow();
  const store = useStoreApi();
  const width = useStore((s) => s.width);
  const height = useStore((s) => s.height);
  const ready = useStore((s) => !!s.panZoom);
  const fitted = useRef(false);
  const opened = useRef(false);
  const read = useRef({ plan, insets });
  read.current = { plan, insets };

  const fit = useCallback(
    (duration?: number) => {
      const { width, height } = laidOut(store.getState());
      const box = read.current.plan();
      if (!box || !width || !height) return;
      fitted.current = true;
      void flow.setViewport(
        fitViewport(box, { width, height }, read.current.insets),
        duration ? { duration } : undefined,
      );
    },
    [flow, store],
  );

  useLayoutEffect(() => {
    if (!ready || !laidOut(store.getState()).width) return;
    if (!opened.current) {
      opened.current = true;
      const box = read.current.plan();
      if (
        !box ||
        (initialView &&
          showsPlan(initialView, box, { width, height }, read.current.insets))
      )
        return;
    } else if (
      !fitted.current &&
      showsPlan(
        flow.getViewport(),
        read.current.plan() ?? NO_PLAN,
        { width, height },
        read.current.insets,
      )
    )
      return;
    fit();
    // The stored view counts only when the board opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, width, height, fit, store]);

  /** A pan or zoom ended; one the user made hands them the view. */
  const moved = useCallback((byUser: boolean) => {
    if (byUser) fitted.current = false;
  }, []);

  return { fit, moved };
}

/**
 * The canvas's size as the page laid it out. The canvas takes a stand-in
 * size while it has none of its own; there is nothing to frame then.
 */
function laidOut(state: { domNode: HTMLElement | null }) {
  const el = state.domNode;
  return { width: el?.offsetWidth ?? 0, height: el?.offsetHeight ?? 0 };
}
