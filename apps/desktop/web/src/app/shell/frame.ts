import { useEffect, useReducer } from "react";
import {
  floats,
  sidebarFrame,
  startSidebar,
  stripShown,
} from "../../base/root/shell";
import { useMediaQuery } from "../../ui/kit/media";

// Below 900 px wide the sidebar starts hidden and floats when shown; below
// 820 px high it is compact.
const NARROW = "(max-width: 899px)";
const LOW = "(max-height: 819px)";

export interface SidebarControl {
  narrow: boolean;
  compact: boolean;
  hidden: boolean;
  floating: boolean;
  /** The collapsed strip is shown. */
  strip: boolean;
  hide(): void;
  show(): void;
  /** A place was chosen in the sidebar. */
  chosen(): void;
}

/** The sidebar's frame as the window's size has it; Escape puts a floating one away. */
export function useSidebarFrame(): SidebarControl {
  const narrow = useMediaQuery(NARROW);
  const compact = useMediaQuery(LOW);
  const [frame, dispatch] = useReducer(sidebarFrame, narrow, startSidebar);
  // Taken in while drawing, so the first frame at a new width is already right.
  if (frame.narrow !== narrow) dispatch({ kind: "width", narrow });
  const floating = floats(frame);
  useEffect(() => {
    if (!floating) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") dispatch({ kind: "hide" });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [floating]);
  return {
    narrow,
    compact,
    hidden: frame.hidden,
    floating,
    strip: stripShown(frame),
    hide: () => dispatch({ kind: "hide" }),
    show: () => dispatch({ kind: "show" }),
    chosen: () => dispatch({ kind: "chosen" }),
  };
}
