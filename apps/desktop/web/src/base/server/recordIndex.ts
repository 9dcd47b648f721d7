/**
 * Records by id, built once per list the server sent: the list is replaced
 * whole when it changes, so its identity says when the index is stale.
 */
export class IdIndex<T extends { id?: unknown }> {
  private list: readonly T[] | null = null;
  private byId = new Map<string, T>();

  of(list: readonly T[]): ReadonlyMap<string, T> {
    if (list !== this.list && this.list && this.patch(this.list, list))
      this.list = list;
    if (list !== this.list) {
      this.list = list;
      this.byId = new Map();
      for (const record of list)
        if (typeof record.id === "string" && !this.byId.has(record.id))
          this.byId.set(record.id, record);
    }
    return this.byId;
  }

  /** Follows a noted edit that kept every id in its place. */
  private patch(before: readonly T[], after: readonly T[]): boolean {
    const places = editedPlaces(before, after);
    if (!places || places.some((i) => i >= before.length)) return false;
    for (const i of places) {
      const id = after[i]!.id;
      if (id !== before[i]!.id) return false;
      if (typeof id === "string" && this.byId.get(id) === before[i])
        this.byId.set(id, after[i]!);
    }
    return true;
  }
}

/**
 * Where a list was changed from the one before it: the places whose record
 * is new (a place at or past the old length is an added record). Noted by
 * whoever makes the list, so an index brought up to date looks at those
 * places only instead of comparing the whole list.
 */
interface Edit {
  from: readonly unknown[];
  places: readonly number[];
}
const edits = new WeakMap<readonly unknown[], Edit>();

/** Notes that `after` is `before` with only the records at `places` new. */
export function noteEdit(
  before: readonly unknown[],
  after: readonly unknown[],
  places: readonly number[],
): void {
  edits.set(after, { from: before, places });
}

/**
 * The places where `after` differs from `before`, when whoever made it
 * noted them; null when it did not.
 */
export function editedPlaces(
  before: readonly unknown[],
  after: readonly unknown[],
): readonly number[] | null {
  const edit = edits.get(after);
  return edit?.from === before ? edit.places : null;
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
    // Changed groups are copied, the map itself kept: copying it would cost
    // a step per operation on every event. A patch given up half way leaves
    // only copies in it, which the rebuild then compares as usual.
    const next = this.groups;
    const copied = new Set<string>();
    const own = (key: string): T[] => {
      const group = next.get(key);
      const copy =
        group && copied.has(key) ? (group as T[]) : [...(group ?? [])];
      copied.add(key);
      next.set(key, copy);
      return copy;
    };
    // A list noted as an edit of the one indexed names its changed places;
    // any other is compared place by place.
    const edit = edits.get(after);
    const places =
      edit?.from === before ? edit.places : changedPlaces(before, after);
    if (places === null) return null;
    for (const i of places) {
      if (i >= before.length) continue;
      const old = before[i]!;
      const record = after[i]!;
      if (old === record) continue;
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

/** The places below the old length whose record changed; null past the limit. */
function changedPlaces<T>(
  before: readonly T[],
  after: readonly T[],
): number[] | null {
  const places: number[] = [];
  for (let i = 0; i < before.length; i++) {
    if (before[i] === after[i]) continue;
    if (places.push(i) > PATCH_LIMIT) return null;
  }
  return places;
}

const sameRecords = <T>(a: readonly T[], b: readonly T[]) =>
  a.length === b.length && a.every((record, i) => record === b[i]);
