import { useSyncExternalStore } from "react";

/** A source of state a view can follow: the page's feature stores have this shape. */
export interface Observable<S> {
  getState(): S;
  subscribe(listener: () => void): () => void;
}

/**
 * A value that `subscribe` says has changed, read with `read`. The page
 * takes over the screen its HTML brought where it can: what it reads then
 * is what it reads now, the frame having been drawn from it.
 */
export function useExternal<T>(
  subscribe: (listener: () => void) => () => void,
  read: () => T,
): T {
  return useSyncExternalStore(subscribe, read, read);
}

/** The store's whole state, drawing the view again on each of its changes. */
export function useStore<S>(store: Observable<S>): S {
  return useExternal(store.subscribe, store.getState);
}

/**
 * One value picked from the store's state, drawing the view again only when
 * that value changes. `pick` must answer a value or an object held in the
 * state, never a new object or array.
 */
export function useStoreValue<S, T>(
  store: Observable<S>,
  pick: (state: S) => T,
): T {
  return useExternal(store.subscribe, () => pick(store.getState()));
}
