/** A catalogue client over scripted answers, for the views' tests. */
import { CatalogClient } from "../base/server/clients";
import type { RequestHooks } from "../base/server/domain";

type Obj = Record<string, unknown>;

export function fakeCatalog(
  answer: (method: string, params: Obj) => unknown,
  { online = true }: { online?: boolean } = {},
) {
  const listeners = new Set<() => void>();
  const calls: { method: string; params: Obj }[] = [];
  const hooks: RequestHooks = {
    async request(method, params) {
      calls.push({ method, params: params as Obj });
      const a = answer(method, params as Obj);
      if (a instanceof Error) throw a;
      return a;
    },
    isOnline: () => online,
    emit: () => {
      for (const l of [...listeners]) l();
    },
    selfId: () => "acc-1",
    current: () => ({ snapshot: null, viewerId: "acc-1", link: "online" }),
    timers: { setTimeout, clearTimeout } as never,
    now: () => Date.now(),
    random: () => 0.5,
  };
  const client = new CatalogClient(hooks);
  return {
    client,
    calls,
    source: {
      client,
      online,
      subscribe: (l: () => void) => {
        listeners.add(l);
        return () => void listeners.delete(l);
      },
    },
  };
}

export const PATCHES = [
  { code: "4.1", isDefault: true, promotedSnapshotId: "snap-2" },
];
export const PROVIDERS = [
  {
    id: "scwiki",
    label: "Wiki",
    attribution: "Wiki contributors",
    state: "enabled",
    recordCount: 3,
  },
];
