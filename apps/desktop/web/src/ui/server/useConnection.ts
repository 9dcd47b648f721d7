import { useMemo } from "react";
import type {
  ConnectionView,
  ServerConnection,
} from "../../base/connection/connection";
import type { LinkPort, LinkView } from "./port";
import { useExternal } from "../kit/store";

const OFFLINE: ConnectionView = {
  state: "offline",
  lastError: null,
  presences: new Map(),
  online: 0,
  typing: new Map(),
  pending: 0,
};
const none = () => () => {};

/** Re-renders on every change of the connection: its state, last error, presences, typing and queue. */
export function useConnection(
  connection: ServerConnection | null,
): ConnectionView {
  return useExternal(
    connection ? (l) => connection.subscribeView(l) : none,
    connection ? () => connection.snapshot() : () => OFFLINE,
  );
}

const OFFLINE_LINK = { state: "offline", lastError: null } as const;

/** Re-renders only when the connection's state or last error changes. */
export function useLinkState(connection: ServerConnection | null): {
  state: ConnectionView["state"];
  lastError: string | null;
} {
  return useExternal(
    connection ? connection.core.link.subscribe : none,
    connection ? () => connection.core.link.state : () => OFFLINE_LINK,
  );
}

export function useLink(link: LinkPort): LinkView {
  return useExternal(link.subscribe, link.getState);
}

/** What a view needs of a store that is observed and read, not given as a value. */
export interface Observed {
  subscribe(listener: () => void): () => void;
}

/**
 * Follows what a view draws of some stores: `select` runs after each of
 * their changes, and the view re-renders only when its answer differs from
 * the last one by `same`. The stores' other changes cost the view nothing.
 */
export function useSelected<T>(
  stores: readonly (Observed | null | undefined)[],
  select: () => T,
  same: (a: T, b: T) => boolean = Object.is,
): T {
  // A fresh cache per set of stores; the select and same of the latest
  // render are the ones used.
  const cache = useMemo(
    () => ({ value: undefined as T | undefined, held: false }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    stores,
  );
  const subscribe = useMemo(
    () => (listener: () => void) => {
      const stops = stores.map((s) => (s ? s.subscribe(listener) : null));
      return () => stops.forEach((stop) => stop?.());
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    stores,
  );
  const read = (): T => {
    const next = select();
    if (cache.held && same(cache.value as T, next)) return cache.value as T;
    cache.value = next;
    cache.held = true;
    return next;
  };
  return useExternal(subscribe, read);
}

/**
 * Draws the view again at every change of the given stores: for a view
 * that draws much of a store that changes seldom, where picking out what
 * it draws would cost more than drawing it.
 */
export function useFollowed(
  stores: readonly (Observed | null | undefined)[],
): void {
  const follow = useMemo(
    () => {
      const seen = { changes: 0 };
      return {
        subscribe: (listener: () => void) => {
          const tell = () => {
            seen.changes += 1;
            listener();
          };
          const stops = stores.map((s) => (s ? s.subscribe(tell) : null));
          return () => stops.forEach((stop) => stop?.());
        },
        read: () => seen.changes,
      };
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    stores,
  );
  useExternal(follow.subscribe, follow.read);
}
