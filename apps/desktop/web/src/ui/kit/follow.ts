import {
  type DependencyList,
  type RefObject,
  useLayoutEffect,
  useRef,
} from "react";

/**
 * Keeps a popup placed beside its field while `open`: `measure` runs at once,
 * whenever the page scrolls (except inside the popup itself) and when the
 * window is resized — and once more a frame after a resize, since the page
 * may move the field again when it answers the resize (the sidebar folds away
 * in a narrow window). `deps` are what else changes the popup's size.
 */
export function useFollowWindow(
  open: boolean,
  popup: RefObject<HTMLElement | null>,
  measure: () => void,
  deps: DependencyList,
): void {
  const latest = useRef(measure);
  latest.current = measure;
  useLayoutEffect(() => {
    if (!open) return;
    const place = (e?: Event) => {
      if (e?.target instanceof Node && popup.current?.contains(e.target))
        return;
      latest.current();
    };
    let frame = 0;
    const resized = () => {
      place();
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => place());
    };
    place();
    window.addEventListener("resize", resized);
    window.addEventListener("scroll", place, true);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("resize", resized);
      window.removeEventListener("scroll", place, true);
    };
    // The measure is read through `latest`; `deps` stand for what it reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, popup, ...deps]);
}
