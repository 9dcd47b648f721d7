/**
 * One feature's state with its own listeners: a view that subscribes here is
 * drawn again for this feature's changes only, not for every change of the
 * page.
 */
import { Signal } from "../../base/store";

export class FeatureStore<S extends object> {
  private current: S;
  private readonly changes = new Signal();
  private closed = false;

  constructor(initial: S) {
    this.current = initial;
  }

  getState = (): S => this.current;

  subscribe = (listener: () => void): (() => void) =>
    this.changes.subscribe(listener);

  /** Stops every later change and forgets the listeners. */
  dispose(): void {
    this.closed = true;
    this.changes.dispose();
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
    this.changes.emit();
  }

  /** Runs after a change is in the state and before the listeners hear of it. */
  protected changed(_before: S, _patch: Partial<S>): void {}
}
