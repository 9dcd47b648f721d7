/**
 * One feature's state with its own listeners: a view that subscribes here is
 * drawn again for this feature's changes only, not for every change of the
 * page.
 */
export class FeatureStore<S extends object> {
  private current: S;
  private readonly listeners = new Set<() => void>();
  private closed = false;

  constructor(initial: S) {
    this.current = initial;
  }

  getState = (): S => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Stops every later change and forgets the listeners. */
  dispose(): void {
    this.closed = true;
    this.listeners.clear();
  }

  protected get disposed(): boolean {
    return this.closed;
  }

  protected get state(): S {
    return this.current;
  }

  protected set(patch: Partial<S>): void {
    if (this.closed) return;
    const before = this.current;
    this.current = { ...before, ...patch };
    this.changed(before, patch);
    for (const listener of [...this.listeners]) listener();
  }

  /** Runs after a change is in the state and before the listeners hear of it. */
  protected changed(_before: S, _patch: Partial<S>): void {}
}
