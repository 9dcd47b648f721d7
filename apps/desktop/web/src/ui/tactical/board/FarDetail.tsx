/**
 * Marks the canvas as seen from far while its zoom is below the scale at
 * which the routes' moving dashes can be told apart: a "2 12" dash is then a
 * pixel or less, its motion invisible, yet every moving dash would repaint
 * the whole board beneath it on every frame. The mark changes only when the
 * zoom crosses that scale, so nothing else redraws while zooming.
 */
import { useStore } from "@xyflow/react";
import { useEffect } from "react";

/** Below this zoom the dashes hold still. */
export const FAR_ZOOM = 0.5;

export function FarDetail() {
  const far = useStore((s) => s.transform[2] < FAR_ZOOM);
  const root = useStore((s) => s.domNode);
  useEffect(() => {
    if (!root) return;
    // An attribute of our own: the canvas's class list is React's to set.
    root.toggleAttribute("data-far", far);
    return () => root.removeAttribute("data-far");
  }, [root, far]);
  return null;
}
