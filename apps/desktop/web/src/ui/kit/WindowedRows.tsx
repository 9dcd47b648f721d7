import { type HTMLAttributes, type ReactNode, useMemo, useRef } from "react";
import { useScrollParent, useWindowed } from "./windowed";

export type RowAttributes = HTMLAttributes<HTMLTableRowElement> &
  Record<`data-${string}`, string | undefined>;

export interface WindowedRowsProps<T> {
  items: readonly T[];
  keyOf(item: T): string;
  /** A row's height before it is drawn. */
  estimate: number;
  /** The table's columns: a spacer row spans them all. */
  columns: number;
  /** Rows of the table above this body (its heading row): they count in `aria-rowindex`. */
  headRows?: number;
  /** The row's attributes on its `tr` (a test id, data). */
  rowProps?(item: T): RowAttributes;
  /** The row's cells. */
  children(item: T): ReactNode;
}

/**
 * A `tbody` that draws only the rows near the view of the page's scroller.
 * Each row tells screen readers its place in the whole table (the table
 * gives the count: `aria-rowcount` is the items plus the heading rows); the
 * row holding the focus stays drawn, and the arrows, Home and End walk the
 * rows by position, reaching those not drawn.
 */
export function WindowedRows<T>(p: WindowedRowsProps<T>) {
  const body = useRef<HTMLTableSectionElement>(null);
  const scroller = useScrollParent(body);
  const { items, keyOf } = p;
  const fresh = items.map(keyOf);
  // Tables are often filtered afresh on every draw: the window re-measures
  // only when the rows themselves change.
  const joined = fresh.join("\u0000");
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const keys = useMemo(() => fresh, [joined]);
  const win = useWindowed({
    keys,
    estimate: p.estimate,
    scroller,
    list: body,
    walk: () => true,
  });
  const before = p.headRows ?? 1;
  return (
    <tbody ref={body} onFocus={win.walk.onFocus} onKeyDown={win.walk.onKeyDown}>
      {win.pieces(0, items.length).map((piece) => {
        if ("gap" in piece)
          return (
            <tr key={piece.key} role="presentation" aria-hidden="true">
              <td
                colSpan={p.columns}
                style={{ height: piece.gap, padding: 0, border: 0 }}
              />
            </tr>
          );
        const item = items[piece.row]!;
        const key = keys[piece.row]!;
        return (
          <tr
            {...p.rowProps?.(item)}
            key={key}
            ref={win.measure(key)}
            data-window-key={key}
            tabIndex={win.walk.tabIndex(key)}
            aria-rowindex={before + piece.row + 1}
          >
            {p.children(item)}
          </tr>
        );
      })}
    </tbody>
  );
}
