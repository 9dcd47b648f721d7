/**
 * Stable stand-ins for a render's callbacks: each one calls the latest
 * render's function of that name. The canvas hands its callbacks down to
 * every node and edge it draws, so a new function per render would redraw
 * hundreds of them for a change to one.
 */
import { useRef } from "react";

// Handlers take any arguments: the canvas's callbacks differ in shape.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Handlers = Record<string, (...args: any[]) => unknown>;

export function useStableHandlers<T extends Handlers>(handlers: T): T {
  const latest = useRef(handlers);
  latest.current = handlers;
  const stable = useRef<T | null>(null);
  if (!stable.current) {
    const made: Handlers = {};
    for (const name of Object.keys(handlers))
      made[name] = (...args) => latest.current[name](...args);
    stable.current = made as T;
  }
  return stable.current;
}
