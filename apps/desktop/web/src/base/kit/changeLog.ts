/**
 * The keys a store changed, in order, so a reader that keeps something
 * derived from the store can update just those instead of walking every
 * record. A reader holds a mark (`at`) and asks what changed since; when the
 * log no longer reaches back that far, or the store was replaced whole, the
 * answer is null and the reader builds again from scratch.
 */
export class ChangeLog<K> {
  private keys: K[] = [];
  /** The mark of `keys[0]`. */
  private base = 0;

  constructor(
    /** How many keys are held before the older half is let go. */
    private readonly limit = 4096,
  ) {}

  /** The mark after the latest change. */
  get at(): number {
    return this.base + this.keys.length;
  }

  note(key: K): void {
    if (this.keys.length >= this.limit) {
      const drop = this.keys.length >> 1;
      this.keys = this.keys.slice(drop);
      this.base += drop;
    }
    this.keys.push(key);
  }

  /** Everything changed: every reader's mark is now too old. */
  reset(): void {
    this.base = this.at + 1;
    this.keys = [];
  }

  /** The keys changed after mark `at` (repeats included), or null when unknown. */
  since(at: number): K[] | null {
    if (at < this.base) return null;
    return this.keys.slice(at - this.base);
  }
}
