import { useSyncExternalStore } from "react";

/** A source of state a view can follow: the page's feature stores have this shape. */
export interface Observable<S> {
  getState(): S;
  subscribe(listener: () => void): () => void;
}

/** The store's whole state, drawing the view again on each of its changes. */
export function useStore<S>(store: Observable<S>): S {
  return useSyncExternalStore(store.subscribe, store.getState);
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
  return useSyncExternalStore(store.subscribe, () => pick(store.getState()));
}
