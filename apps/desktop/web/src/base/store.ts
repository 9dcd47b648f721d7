/**
 * The pages' one observable primitive. A `Signal` tells its subscribers that
 * something happened (with an optional payload); a `Store` holds a value and
 * tells its subscribers whenever it changes. Subscribers are called in the
 * order they subscribed, on a copy of the list, so one may unsubscribe while
 * being told. After `dispose` nobody is told anything.
 */
export class Signal<T = void> {
  private readonly listeners = new Set<(value: T) => void>();

  /** Adds a listener; the returned function removes it again. */
  subscribe = (listener: (value: T) => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  emit(value: T): void {
    for (const listener of [...this.listeners]) listener(value);
  }

  get size(): number {
    return this.listeners.size;
  }

  dispose(): void {
    this.listeners.clear();
  }
}

export class Store<S> {
  private current: S;
  private readonly changes = new Signal();
  /** Rises at every change, so a view can tell that something moved. */
  version = 0;

  constructor(initial: S) {
    this.current = initial;
  }

  get state(): S {
    return this.current;
  }

  subscribe = (listener: () => void): (() => void) =>
    this.changes.subscribe(listener);

  /** Replaces the value and tells the subscribers. */
  protected set(next: S): void {
    this.current = next;
    this.notify();
  }

  /** Replaces the value without telling anyone yet: a `notify` follows. */
  protected replace(next: S): void {
    this.current = next;
  }

  /** Replaces some members of an object value and tells the subscribers. */
  protected patch(members: Partial<S>): void {
    this.set({ ...this.current, ...members });
  }

  /** Tells the subscribers that the store changed. */
  protected notify(): void {
    this.version += 1;
    this.changes.emit();
  }

  dispose(): void {
    this.changes.dispose();
  }
}
