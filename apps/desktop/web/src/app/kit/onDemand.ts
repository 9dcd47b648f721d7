// Views fetched when first drawn, and modules fetched once on first use.
// Each view waits in a boundary of its own, so what is around it stays as it
// is; a load that takes long enough to notice says so (see .cv-waiting).
import {
  type ComponentType,
  Suspense,
  createElement,
  lazy,
  useEffect,
  useSyncExternalStore,
} from "react";
import { useI18n } from "../../ui/context";

/** Where a screen or panel waits for its code: nothing at first, then a quiet line. */
export function Waiting() {
  const { t } = useI18n();
  return createElement(
    "p",
    { className: "cv-muted cv-waiting", role: "status" },
    t("common.loading"),
  );
}

export function onDemand<M, K extends keyof M>(
  load: () => Promise<M>,
  name: K,
): M[K] extends ComponentType<infer P> ? ComponentType<P> : never {
  const Loaded = lazy(async () => ({
    default: (await load())[name] as ComponentType<object>,
  }));
  const OnDemand = (props: object) =>
    createElement(
      Suspense,
      { fallback: createElement(Waiting) },
      createElement(Loaded, props),
    );
  OnDemand.displayName = String(name);
  return OnDemand as never;
}

/**
 * A module fetched once, on first use; once there it is answered at once, so
 * what is drawn from it after that never waits.
 */
export interface ModuleOnDemand<M> {
  load(): Promise<M>;
  /** The module when it has arrived, else null. */
  now(): M | null;
  /** Calls `listener` when the module arrives; answers how to stop. */
  subscribe(listener: () => void): () => void;
}

export function moduleOnDemand<M>(fetch: () => Promise<M>): ModuleOnDemand<M> {
  let loaded: M | null = null;
  let loading: Promise<M> | null = null;
  const listeners = new Set<() => void>();
  return {
    load: () =>
      (loading ??= fetch().then(
        (m) => {
          loaded = m;
          for (const listener of [...listeners]) listener();
          return m;
        },
        (error: unknown) => {
          // A failed fetch is tried again on the next use.
          loading = null;
          throw error;
        },
      )),
    now: () => loaded,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** One component of such a module: drawn at once when it is there, else waits for it. */
export function fromModule<M, K extends keyof M>(
  module: ModuleOnDemand<M>,
  name: K,
): M[K] extends ComponentType<infer P> ? ComponentType<P> : never {
  const FromModule = (props: object) => {
    // Read as an outside store: a view drawn while its module was on its
    // way is drawn anew in the same task the module arrives in, not in a
    // later one, so a screen taken once the module is in shows it.
    const loaded = useSyncExternalStore(
      module.subscribe,
      module.now,
      module.now,
    );
    useEffect(() => {
      if (!loaded)
        module.load().catch((error: unknown) => console.error(error));
    }, [loaded]);
    return loaded
      ? createElement(loaded[name] as ComponentType<object>, props)
      : createElement(Waiting);
  };
  FromModule.displayName = String(name);
  return FromModule as never;
}
