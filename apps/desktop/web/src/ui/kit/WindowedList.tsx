import {
  type HTMLAttributes,
  type ReactNode,
  type RefObject,
  useRef,
  useState,
} from "react";
import { useScrollParent, useWindowed } from "./windowed";
import { GuardedRow } from "./ErrorBoundary";
import { editedPlaces } from "../../base/server/recordIndex";

export interface WindowedListProps<T> {
  items: readonly T[];
  keyOf(item: T): string;
  /** An item's height before it is drawn. */
  estimate: number;
  /** The element that scrolls the list (else the nearest that scrolls). */
  scroller?: RefObject<HTMLElement | null>;
  /** Items walked by the arrows, Home and End (each item a tab stop in turn). */
  walk?: boolean;
  /** An item drawn wherever the view is (the chosen one). */
  keepKey?: string | null;
  /** The list element's own attributes (class, label, test id). */
  listProps?: HTMLAttributes<HTMLUListElement>;
  /** The item's attributes on its `li` (a class, a test id). */
  itemProps?(item: T): HTMLAttributes<HTMLLIElement>;
  children(item: T): ReactNode;
  /** Names a row that cannot be drawn (its fallback's test id). */
  rowArea?: string;
}

/**
 * A `ul` that draws only the items near the view. Each item tells screen
 * readers its place in the whole list, and the item holding the focus stays
 * drawn when it scrolls away, so the focus is not lost.
 */
export function WindowedList<T>(p: WindowedListProps<T>) {
  const list = useRef<HTMLUListElement>(null);
  const [focused, setFocused] = useState<string | null>(null);
  const { items, keyOf } = p;
  const keys = useKeys(items, keyOf);
  const indexOf = (key: string | null | undefined) =>
    key === null || key === undefined ? -1 : keys.indexOf(key);
  const parent = useScrollParent(list);
  const win = useWindowed({
    keys,
    estimate: p.estimate,
    scroller: p.scroller ?? parent,
    list,
    keep: [indexOf(focused), indexOf(p.keepKey)],
    walk: p.walk ? () => true : undefined,
  });
  return (
    <ul
      {...p.listProps}
      ref={list}
      onFocus={(e) => {
        const key = (e.target as HTMLElement).closest<HTMLElement>(
          "[data-window-key]",
        )?.dataset.windowKey;
        if (key !== undefined) setFocused(key);
        win.walk.onFocus(e);
      }}
      onKeyDown={p.walk ? win.walk.onKeyDown : undefined}
    >
      {win.pieces(0, items.length).map((piece) => {
        if ("gap" in piece)
          return <GapItem key={piece.key} height={piece.gap} />;
        const item = items[piece.row]!;
        const key = keys[piece.row]!;
        return (
          <li
            {...p.itemProps?.(item)}
            key={key}
            ref={win.measure(key)}
            data-window-key={key}
            tabIndex={p.walk ? win.walk.tabIndex(key) : undefined}
            aria-setsize={items.length}
            aria-posinset={piece.row + 1}
          >
            <GuardedRow
              area={p.rowArea ?? "row"}
              draw={() => p.children(item)}
            />
          </li>
        );
      })}
    </ul>
  );
}

/**
 * The items' keys, the same array while they are the same keys: a list
 * noted as an edit of the last one is checked at its changed places only,
 * so an event changing one record does not walk the whole list.
 */
function useKeys<T>(items: readonly T[], keyOf: (item: T) => string) {
  const last = useRef<{
    items: readonly T[];
    keyOf: (item: T) => string;
    keys: readonly string[];
  } | null>(null);
  const was = last.current;
  if (was && was.items === items && was.keyOf === keyOf) return was.keys;
  const places = was && was.keyOf === keyOf && editedPlaces(was.items, items);
  const kept =
    was &&
    places &&
    was.items.length === items.length &&
    places.every((i) => was.keys[i] === keyOf(items[i]!));
  const keys = kept ? was.keys : items.map(keyOf);
  last.current = { items, keyOf, keys };
  return keys;
}

/** The room of the rows not drawn, kept out of the reading order. */
export function GapItem({ height }: { height: number }) {
  return <li role="presentation" aria-hidden="true" style={{ height }} />;
}
