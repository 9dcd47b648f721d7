import {
  type FocusEvent,
  type KeyboardEvent,
  type RefObject,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import {
  type Piece,
  type RowRange,
  RowLayout,
  drawnRows,
  piecesOf,
  scrollFor,
  visibleRows,
} from "../../base/kit/windowing";

/** Rows drawn beyond each edge of the view. */
const OVERSCAN_ROWS = 8;
/**
 * Rows drawn above the view while it is held at the list's end: there each
 * drawing of what arrived moves every row up, so rows kept above it are
 * styled, laid out and painted for nothing; a reader who scrolls up has them
 * drawn by the scroll.
 */
const OVERSCAN_AT_END = 4;
/** Lists this short are drawn whole: windowing them saves nothing. */
const WHOLE_UP_TO = 150;
/** The view's height before layout has given one (or where there is none). */
const UNLAID_HEIGHT = 1000;

export interface WindowOptions {
  /** One stable key per row, in order (memoise it: a new array lays the rows out again). */
  keys: readonly string[];
  /**
   * A row's height before it has been drawn: one for every row, or each
   * row's own (then summed over every row whenever the keys change).
   */
  estimate: number | ((i: number) => number);
  /** The element that scrolls. */
  scroller: RefObject<HTMLElement | null>;
  /** The element whose top is the top of row 0. */
  list: RefObject<HTMLElement | null>;
  /** Rows drawn wherever the view is: the focused row, headings. */
  keep?: readonly number[];
  /**
   * Row `key`'s place in `keys`, for a list that can find it without an
   * index (memoise it with `keys`). Without it, the keys are indexed when a
   * place is first asked for.
   */
  indexOf?(key: string): number | undefined;
  /**
   * Rows the keys walk through (headings left out). Given, the window keeps
   * the row holding the focus drawn, makes one row the list's tab stop and
   * moves the focus by position with the arrows, Home and End, so the keys
   * reach rows that are not drawn.
   */
  walk?(i: number): boolean;
  /**
   * Whether the view is held at the list's end (a log following what
   * arrives): the last rows are drawn in the same render as the rows that
   * arrived, not after the scroll that follows them.
   */
  atEnd?(): boolean;
  /**
   * Whether rows mostly arrive at the list's end and a row's estimate stays
   * the same while its key does (a log): the rows before the first key
   * that changed keep their layout, and only the rest are laid out again.
   */
  grows?: boolean;
}

/** The keys' walk through a windowed list (see `WindowOptions.walk`). */
export interface RowWalk {
  /** The row element's tab index: 0 for the list's one stop, else -1. */
  tabIndex(key: string): number;
  /** For the list's container: the row taking the focus becomes the stop. */
  onFocus(e: FocusEvent<HTMLElement>): void;
  /** For the list's container: a key on a row itself moves to another row. */
  onKeyDown(e: KeyboardEvent<HTMLElement>): void;
}

export interface Windowed {
  /** The rows of `from`..`to` to draw, with spacers for the rows left out. */
  pieces(from: number, to: number): Piece[];
  /** A ref for row `key`'s element, so its height is measured. */
  measure(key: string): (el: HTMLElement | null) => void;
  /** Scrolls row `i` into view (and draws it). */
  scrollTo(i: number, align: "nearest" | "center"): void;
  /** The top of row `i` within the scroller's content. */
  topOf(i: number): number;
  /** The keys' walk, for a list given `walk`. */
  walk: RowWalk;
}

interface View {
  top: number;
  height: number;
}

/**
 * Draws only the rows of a long list near the view. Drawn rows are measured
 * and remembered by key, so the spacers keep the scroll height honest; a row
 * above the view that changes height moves the scroll position with it, so
 * what the reader looks at stays put.
 */
export function useWindowed(o: WindowOptions): Windowed {
  const heights = useRef(new Map<string, number>());
  const [version, setVersion] = useState(0);
  const estimate = useRef(o.estimate);
  estimate.current = o.estimate;

  // Found by key only when a row is measured or walked to: a list of tens
  // of thousands whose keys change often (members moving between groups)
  // need not index every key on each change.
  const find = o.indexOf;
  const indexOf = useMemo(
    () =>
      find
        ? { get: find, has: (key: string) => find(key) !== undefined }
        : lazyIndex(o.keys),
    [o.keys, find],
  );
  // Laid out again only when the rows change; a row measured updates it in
  // place (`version` draws that).
  const grows = !find && o.grows === true;
  const laidOut = useRef<{ keys: readonly string[]; layout: RowLayout } | null>(
    null,
  );
  const layout = useMemo(() => {
    const before = grows ? laidOut.current : null;
    const layout = before
      ? grownLayout(before, o.keys, heights.current, estimate.current)
      : layoutOf(o.keys, heights.current, estimate.current, find);
    laidOut.current = { keys: o.keys, layout };
    return layout;
  }, [o.keys, find, grows]);

  const [view, setView] = useState<View>({ top: 0, height: 0 });
  const whole = o.keys.length <= WHOLE_UP_TO;
  const atEnd = useRef(o.atEnd);
  atEnd.current = o.atEnd;
  const rangeOf = useCallback(
    (v: View, at: RowLayout): RowRange => {
      if (whole) return { from: 0, to: at.count };
      const height = v.height || UNLAID_HEIGHT;
      if (atEnd.current?.()) {
        const top = Math.max(0, at.top(at.count) - height);
        const r = visibleRows(at, top, height, 0);
        return { from: Math.max(0, r.from - OVERSCAN_AT_END), to: at.count };
      }
      return visibleRows(at, v.top, height, OVERSCAN_ROWS);
    },
    [whole],
  );
  void version;
  const range = rangeOf(view, layout);

  // The scroll handler reads the latest layout without re-binding.
  const latest = useRef({ layout, range, view });
  latest.current = { layout, range, view };

  const listStart = useCallback(() => {
    const scroller = o.scroller.current;
    const list = o.list.current;
    if (!scroller || !list) return 0;
    // Offsets, not client rectangles: they do not move with the scroll.
    let y = 0;
    let el: Element | null = list;
    while (
      el instanceof HTMLElement &&
      el !== scroller &&
      el !== scroller.offsetParent
    ) {
      y += el.offsetTop;
      el = el.offsetParent;
    }
    // Rows measured from a shared positioned ancestor start where the scroller does.
    if (el !== scroller && el !== null) y -= scroller.offsetTop;
    return y;
  }, [o.scroller, o.list]);

  const readView = useCallback((): View => {
    const scroller = o.scroller.current;
    if (!scroller) return { top: 0, height: 0 };
    return {
      top: scroller.scrollTop - listStart(),
      height: scroller.clientHeight,
    };
  }, [o.scroller, listStart]);

  // After layout, not during: a scroller outside the list (a parent's
  // element) has its ref only once the whole tree is committed.
  useEffect(() => {
    const scroller = o.scroller.current;
    if (!scroller) return;
    const update = () => {
      const next = readView();
      const now = latest.current;
      const r = rangeOf(next, now.layout);
      // Only a change of the drawn rows is worth a render.
      if (
        r.from !== now.range.from ||
        r.to !== now.range.to ||
        next.height !== now.view.height
      )
        setView(next);
      else latest.current.view = next;
    };
    update();
    scroller.addEventListener("scroll", update, { passive: true });
    const observer =
      typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    observer?.observe(scroller);
    return () => {
      scroller.removeEventListener("scroll", update);
      observer?.disconnect();
    };
  }, [o.scroller, readView, rangeOf]);

  // The row the keys moved to is kept in view until the reader moves the
  // view some other way: rows measured after it was revealed (the ones
  // drawn around it, at other than their estimate) can push it out again.
  const revealed = useRef<string | null>(null);
  const keepRevealed = useCallback(() => {
    if (revealed.current === null) return;
    const row = rowElement(o.list.current, revealed.current);
    const scroller = o.scroller.current;
    if (!row || row !== document.activeElement || !scroller) {
      revealed.current = null;
      return;
    }
    const box = scroller.getBoundingClientRect();
    const r = row.getBoundingClientRect();
    if (r.top < box.top || r.bottom > box.bottom)
      row.scrollIntoView?.({ block: "nearest" });
  }, [o.list, o.scroller]);

  // One observer measures every drawn row.
  const observed = useRef(new Map<Element, string>());
  const rowObserver = useRef<ResizeObserver | null>(null);
  const noteHeight = useCallback(
    (key: string, el: HTMLElement) => {
      const h = el.offsetHeight;
      // A row without layout (hidden, or no layout engine) keeps its estimate.
      if (h <= 0) return;
      const before = heights.current.get(key);
      if (before === h) return;
      heights.current.set(key, h);
      const { layout: at, view: v } = latest.current;
      const scroller = o.scroller.current;
      // A row measured is nearly always one drawn, found among those.
      const drawnAt = drawnNow.current.find((d) => keysNow.current[d] === key);
      const i = drawnAt ?? indexOf.get(key);
      if (i !== undefined) {
        if (scroller && v.top > 0 && at.top(i + 1) <= v.top) {
          // A row wholly above the view grew or shrank: keep the view on what it showed.
          scroller.scrollTop += h - (before ?? at.estimate(i));
        }
        at.measure(i, h);
        // The layout the next one grows from has it too, when a render
        // that laid it out was not the one shown.
        const last = laidOut.current;
        if (last && last.layout !== at && last.keys[i] === key)
          last.layout.measure(i, h);
      }
      // A drawn row moves only the rows after it, and every spacer stands
      // for rows not drawn, so no spacer changes: the list is drawn again
      // only when the view now needs rows it does not draw. A batch of
      // arrivals measured as it is committed is then drawn once, not twice.
      if (drawnAt !== undefined && at === latest.current.layout) {
        const r = rangeOf(v, at);
        const now = latest.current.range;
        if (r.from >= now.from && r.to <= now.to) {
          keepRevealed();
          return;
        }
      }
      setVersion((n) => n + 1);
    },
    [indexOf, o.scroller, rangeOf, keepRevealed],
  );
  const noteRef = useRef(noteHeight);
  noteRef.current = noteHeight;
  useEffect(() => {
    if (typeof ResizeObserver === "undefined") return;
    const map = observed.current;
    const observer = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const key = map.get(entry.target);
        if (key !== undefined)
          noteRef.current(key, entry.target as HTMLElement);
      }
    });
    rowObserver.current = observer;
    for (const el of map.keys()) observer.observe(el);
    return () => {
      observer.disconnect();
      rowObserver.current = null;
    };
  }, []);

  const refs = useRef(new Map<string, (el: HTMLElement | null) => void>());
  const measure = useCallback((key: string) => {
    let ref = refs.current.get(key);
    if (!ref) {
      let held: HTMLElement | null = null;
      ref = (el) => {
        if (held) {
          observed.current.delete(held);
          rowObserver.current?.unobserve(held);
        }
        held = el;
        if (!el) {
          // A row gone from the list needs no ref kept for it.
          refs.current.delete(key);
          return;
        }
        observed.current.set(el, key);
        rowObserver.current?.observe(el);
        noteRef.current(key, el);
      };
      refs.current.set(key, ref);
    }
    return ref;
  }, []);

  // The walk's row: the stop, kept drawn while the reader scrolls away.
  const [focused, setFocused] = useState<string | null>(null);
  const walks = o.walk;
  const stop = useMemo(() => {
    if (!walks) return -1;
    const at = focused === null ? undefined : indexOf.get(focused);
    if (at !== undefined) return at;
    for (let i = 0; i < o.keys.length; i++) if (walks(i)) return i;
    return -1;
  }, [walks, focused, indexOf, o.keys.length]);
  const keep = [...(o.keep ?? []), stop];

  const drawn = useMemo(
    () => drawnRows(range, keep, o.keys.length),
    // The kept rows are compared by value: callers pass a fresh array.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [range.from, range.to, keep.join(), o.keys.length],
  );

  const drawnNow = useRef(drawn);
  drawnNow.current = drawn;
  const keysNow = useRef(o.keys);
  keysNow.current = o.keys;

  const scrollTo = useCallback(
    (i: number, align: "nearest" | "center") => {
      const scroller = o.scroller.current;
      if (!scroller) return;
      const v = readView();
      const top = scrollFor(
        latest.current.layout,
        i,
        v.top,
        v.height || UNLAID_HEIGHT,
        align,
      );
      scroller.scrollTop = top + listStart();
      setView(readView());
    },
    [o.scroller, readView, listStart],
  );

  // A row the keys moved to takes the focus once it is drawn.
  const focusNext = useRef<string | null>(null);
  useLayoutEffect(() => {
    const key = focusNext.current;
    if (key === null) {
      keepRevealed();
      return;
    }
    focusNext.current = null;
    const row = rowElement(o.list.current, key);
    if (row && row !== document.activeElement) {
      row.focus({ preventScroll: true });
      row.scrollIntoView?.({ block: "nearest" });
      revealed.current = key;
    }
  });
  useEffect(() => {
    const scroller = o.scroller.current;
    if (!scroller) return;
    const release = () => {
      revealed.current = null;
    };
    const events = ["wheel", "pointerdown", "touchstart"] as const;
    for (const e of events)
      scroller.addEventListener(e, release, { passive: true });
    return () => {
      for (const e of events) scroller.removeEventListener(e, release);
    };
  }, [o.scroller]);

  const rowKeyOf = (el: EventTarget) =>
    el instanceof HTMLElement
      ? el.closest<HTMLElement>("[data-window-key]")?.dataset.windowKey
      : undefined;
  const walk: RowWalk = {
    tabIndex: (key) => (indexOf.get(key) === stop ? 0 : -1),
    onFocus: (e) => {
      const key = rowKeyOf(e.target);
      if (walks && key !== undefined && indexOf.has(key)) setFocused(key);
    },
    onKeyDown: (e) => {
      const target = e.target as HTMLElement;
      const key = target.dataset.windowKey;
      // Keys inside a row (a field, a menu) are the row's own.
      if (!walks || key === undefined) return;
      const at = indexOf.get(key);
      if (at === undefined) return;
      const to = stepTo(o.keys.length, at, e.key, walks);
      if (to === null) {
        // Another key (Page Down, a letter) is the reader's own move.
        revealed.current = null;
        return;
      }
      e.preventDefault();
      if (to === at) return;
      const next = o.keys[to]!;
      focusNext.current = next;
      setFocused(next);
      scrollTo(to, "nearest");
    },
  };

  return {
    walk,
    pieces: (from, to) => piecesOf(layout, drawn, from, to),
    measure,
    scrollTo,
    topOf: (i) => layout.top(i),
  };
}

/** Each key's place, indexed at the first question. */
function lazyIndex(keys: readonly string[]) {
  let index: Map<string, number> | null = null;
  const built = () => (index ??= new Map(keys.map((key, i) => [key, i])));
  return {
    get: (key: string) => built().get(key),
    has: (key: string) => built().has(key),
  };
}

/** The rows laid out with the heights measured so far, each found by key. */
function layoutOf(
  keys: readonly string[],
  known: ReadonlyMap<string, number>,
  estimate: number | ((i: number) => number),
  indexOf?: (key: string) => number | undefined,
): RowLayout {
  const measured: [number, number][] = [];
  if (indexOf) {
    // A list that finds a key without an index (tens of thousands of
    // members, a few screens ever drawn): only the rows measured at other
    // than the one estimate are looked for.
    for (const [key, height] of known) {
      if (height === estimate) continue;
      const i = indexOf(key);
      if (i !== undefined) measured.push([i, height]);
    }
  } else if (known.size > 0) {
    keys.forEach((key, i) => {
      const height = known.get(key);
      if (height !== undefined) measured.push([i, height]);
    });
  }
  return new RowLayout(keys.length, estimate, measured);
}

/**
 * The rows laid out again from the first key that is not where it was in
 * `before`: the rows ahead of it keep their layout, so a log taking a few
 * rows at its end lays out those rows, not the thousands before them.
 */
function grownLayout(
  before: { keys: readonly string[]; layout: RowLayout },
  keys: readonly string[],
  known: ReadonlyMap<string, number>,
  estimate: number | ((i: number) => number),
): RowLayout {
  const shorter = Math.min(before.keys.length, keys.length);
  let kept = 0;
  while (kept < shorter && before.keys[kept] === keys[kept]) kept++;
  const measured: [number, number][] = [];
  for (let i = kept; i < keys.length; i++) {
    const height = known.get(keys[i]!);
    if (height !== undefined) measured.push([i, height]);
  }
  return new RowLayout(keys.length, estimate, measured, {
    layout: before.layout,
    kept,
  });
}

function rowElement(list: HTMLElement | null, key: string): HTMLElement | null {
  if (!list) return null;
  for (const el of list.querySelectorAll<HTMLElement>("[data-window-key]"))
    if (el.dataset.windowKey === key) return el;
  return null;
}

/** The row a key moves to from row `at` (null: not a walking key). */
function stepTo(
  count: number,
  at: number,
  key: string,
  walks: (i: number) => boolean,
): number | null {
  const seek = (from: number, step: 1 | -1) => {
    for (let i = from; i >= 0 && i < count; i += step) if (walks(i)) return i;
    return at;
  };
  switch (key) {
    case "ArrowDown":
      return seek(at + 1, 1);
    case "ArrowUp":
      return seek(at - 1, -1);
    case "Home":
      return seek(0, 1);
    case "End":
      return seek(count - 1, -1);
    default:
      return null;
  }
}

/**
 * The element that scrolls a list drawn deep inside a page: the nearest
 * ancestor that scrolls vertically. Read after layout, so the list's own
 * element must be committed by then.
 */
export function useScrollParent(
  list: RefObject<HTMLElement | null>,
): RefObject<HTMLElement | null> {
  const scroller = useRef<HTMLElement | null>(null);
  useLayoutEffect(() => {
    const found = scroller.current;
    // Found once for a list; looked for again only if the list moved.
    if (found?.isConnected && list.current && found.contains(list.current))
      return;
    let el = list.current?.parentElement ?? null;
    while (el) {
      const overflow = getComputedStyle(el).overflowY;
      if (overflow === "auto" || overflow === "scroll") break;
      el = el.parentElement;
    }
    scroller.current = el;
  });
  return scroller;
}
