import { type ReactNode, useLayoutEffect, useRef } from "react";

/**
 * A row of tabs that wraps in a narrow window. Where a row is made to scroll
 * instead, the chosen tab is kept in sight, so a tab picked from elsewhere (a
 * dock action, a focus) is not left scrolled out of the row.
 */
export function TabRow({
  label,
  selected,
  children,
}: {
  label: string;
  /** The chosen tab's id: the row brings it into sight when it changes. */
  selected: string;
  children: ReactNode;
}) {
  const row = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const list = row.current;
    if (!list) return;
    // Only sideways: the page itself must not jump to the row.
    const reveal = () => {
      const tab = list.querySelector('[aria-selected="true"]');
      if (!tab) return;
      const outer = list.getBoundingClientRect();
      const inner = tab.getBoundingClientRect();
      if (inner.left < outer.left) list.scrollLeft -= outer.left - inner.left;
      else if (inner.right > outer.right)
        list.scrollLeft += inner.right - outer.right;
    };
    reveal();
    // A window made narrower can push the chosen tab out of the row too.
    if (typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(reveal);
    watch.observe(list);
    return () => watch.disconnect();
  }, [selected]);
  return (
    <div ref={row} role="tablist" className="cv-ops-tabs" aria-label={label}>
      {children}
    </div>
  );
}
