import { useEffect, useMemo } from "react";
import { CatalogRequests } from "../../base/catalog/requests";
import type { CatalogClient } from "../../base/server/clients";
import { useExternal } from "../kit/store";

/** What catalogue views need: the client and how to hear about its changes. */
export interface CatalogSource {
  client: CatalogClient;
  subscribe(listener: () => void): () => void;
  online: boolean;
}

/**
 * The catalogue's requests, re-rendering on every change of the connection;
 * loads the client once when it is not loaded and the link is online.
 */
export function useCatalog(source: CatalogSource): {
  api: CatalogRequests;
  version: number;
  loaded: boolean;
  loadError: string | null;
} {
  const { client, subscribe, online } = source;
  const api = useMemo(() => new CatalogRequests(client), [client]);
  const key = useExternal(subscribe, () =>
    [
      client.version,
      client.loaded,
      client.loadError,
      client.selectedPatch,
    ].join("|"),
  );
  useEffect(() => {
    if (online && !client.loaded) void client.load();
  }, [client, online]);
  void key;
  return {
    api,
    version: client.version,
    loaded: client.loaded,
    loadError: client.loadError,
  };
}

/**
 * Calls `fn` once `ms` after the last change of `deps`; the clock is the
 * page's. What `fn` returns is called when the deps change again or the view
 * goes, so an answer that arrives late is dropped.
 */
export function useDebounced(
  clock: {
    setTimeout(fn: () => void, ms: number): unknown;
    clearTimeout(id: unknown): void;
  },
  ms: number,
  fn: () => (() => void) | void,
  deps: readonly unknown[],
): void {
  useEffect(() => {
    let cleanup: (() => void) | void;
    const id = clock.setTimeout(() => {
      cleanup = fn();
    }, ms);
    return () => {
      clock.clearTimeout(id);
      if (cleanup) cleanup();
    };
    // fn is a fresh closure on each render; deps say when to start again.
  }, deps); // eslint-disable-line react-hooks/exhaustive-deps
}
