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
    const patched = this.list && this.patch(this.list, list);
    if (patched) {
      this.list = list;
      this.groups = patched;
      return patched;
    }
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

  /**
   * Most events replace a few records in place or add some at the end: only
   * their groups are copied. Anything else (a removal, a record moving to
   * another group) is left to a rebuild.
   */
  private patch(
    before: readonly T[],
    after: readonly T[],
  ): Map<string, readonly T[]> | null {
    if (after.length < before.length) return null;
    const next = new Map(this.groups);
    const copied = new Set<string>();
    const own = (key: string): T[] => {
      const group = next.get(key);
      const copy =
        group && copied.has(key) ? (group as T[]) : [...(group ?? [])];
      copied.add(key);
      next.set(key, copy);
      return copy;
    };
    let changes = 0;
    for (let i = 0; i < before.length; i++) {
      const old = before[i]!;
      const record = after[i]!;
      if (old === record) continue;
      if (++changes > PATCH_LIMIT) return null;
      const key = this.keyOf(old);
      if (key !== this.keyOf(record)) return null;
      if (typeof key !== "string") continue;
      const group = own(key);
      const at = group.indexOf(old);
      if (at < 0) return null;
      group[at] = record;
    }
    if (after.length - before.length > PATCH_LIMIT) return null;
    for (let i = before.length; i < after.length; i++) {
      const key = this.keyOf(after[i]!);
      if (typeof key === "string") own(key).push(after[i]!);
    }
    return next;
  }

  group(list: readonly T[], key: string): readonly T[] {
    return this.of(list).get(key) ?? NONE;
  }
}

const NONE: readonly never[] = Object.freeze([]);

/** More changed records than this at once: rebuilding is as cheap. */
const PATCH_LIMIT = 32;

const sameRecords = <T>(a: readonly T[], b: readonly T[]) =>
  a.length === b.length && a.every((record, i) => record === b[i]);
