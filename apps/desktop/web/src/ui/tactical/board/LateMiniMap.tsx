/**
 * The board's overview, drawn once the canvas has painted its measured
 * nodes. Opening a large board otherwise draws a second copy of every node,
 * in the overview, inside the same long frame that first shows them; and
 * asked for only one frame later, that copy is drawn before the frame that
 * paints them can end.
 */
import { MiniMap, type MiniMapProps, useStore } from "@xyflow/react";
import { useEffect, useState } from "react";

export function LateMiniMap(props: MiniMapProps) {
  const measured = useStore((s) => s.nodesInitialized || s.nodes.length === 0);
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (shown || !measured) return;
    // The first frame paints the nodes; the overview waits for the next.
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setShown(true));
    });
    return () => cancelAnimationFrame(frame);
  }, [measured, shown]);
  return shown ? <MiniMap {...props} /> : null;
}
