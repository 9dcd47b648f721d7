/**
 * The board's overview, drawn the frame after the canvas has measured its
 * nodes. Opening a large board otherwise draws a second copy of every node,
 * in the overview, inside the same long frame that first shows them.
 */
import { MiniMap, type MiniMapProps, useStore } from "@xyflow/react";
import { useEffect, useState } from "react";

export function LateMiniMap(props: MiniMapProps) {
  const measured = useStore((s) => s.nodesInitialized || s.nodes.length === 0);
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (shown || !measured) return;
    const frame = requestAnimationFrame(() => setShown(true));
    return () => cancelAnimationFrame(frame);
  }, [measured, shown]);
  return shown ? <MiniMap {...props} /> : null;
}
