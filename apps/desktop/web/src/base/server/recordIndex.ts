/**
 * Records by id, built once per list the server sent: the list is replaced
 * whole when it changes, so its identity says when the index is stale.
 */
export class IdIndex<T extends { id?: unknown }> {
  private list: readonly T[] | null = null;
  private byId = new Map<string, T>();

  of(list: readonly T[]): ReadonlyMap<string, T> {
    if (list !== this.list) {
      this.list = list;
      this.byId = new Map();
      for (const record of list)
        if (typeof record.id === "string" && !this.byId.has(record.id))
          this.byId.set(record.id, record);
    }
    return this.byId;
  }
}

/**
 * Records grouped by a key (units by operation), built once per list. A
 * group whose records did not change keeps its identity across rebuilds, so
 * a view memoised on it is not drawn again for another group's change.
 */
export class GroupIndex<T> {
  private list: readonly T[] | null = null;
  private groups = new Map<string, readonly T[]>();

  constructor(private readonly keyOf: (record: T) => unknown) {}

  of(list: readonly T[]): ReadonlyMap<string, readonly T[]> {
    if (list === this.list) return this.groups;
    const fresh = new Map<string, T[]>();
    for (const record of list) {
      const key = this.keyOf(record);
      if (typeof key !== "string") continue;
      const group = fresh.get(key);
      if (group) group.push(record);
      else fresh.set(key, [record]);
    }
    const previous = this.groups;
    const next = new Map<string, readonly T[]>();
    for (const [key, group] of fresh) {
      const old = previous.get(key);
      next.set(key, old && sameRecords(old, group) ? old : group);
    }
    this.list = list;
    this.groups = next;
    return next;
  }

  group(list: readonly T[], key: string): readonly T[] {
    return this.of(list).get(key) ?? NONE;
  }
}

const NONE: readonly never[] = Object.freeze([]);

const sameRecords = <T>(a: readonly T[], b: readonly T[]) =>
  a.length === b.length && a.every((record, i) => record === b[i]);
