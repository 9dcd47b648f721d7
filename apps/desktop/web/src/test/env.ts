import type { Clock, Env } from "../base/env";
import { memoryClipboard, memoryStore, noMedia } from "../base/env";

/** A clock over the global timers, which tests fake with `vi.useFakeTimers()`. */
export const globalClock = (): Clock => ({
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (id) => clearInterval(id as ReturnType<typeof setInterval>),
});

export const testEnv = (patch: Partial<Env> = {}): Env => ({
  storage: memoryStore(),
  clipboard: memoryClipboard(),
  clock: globalClock(),
  random: () => 0.5,
  media: noMedia,
  languages: () => ["en-US"],
  ...patch,
});

/** A clock whose timers run only when the test says so. */
export function manualClock(start = 0): Clock & { advance(ms: number): void } {
  let now = start;
  let next = 1;
  const timers = new Map<
    number,
    { at: number; fn: () => void; every: number | null }
  >();
  const add = (fn: () => void, ms: number, every: number | null) => {
    timers.set(next, { at: now + ms, fn, every });
    return next++;
  };
  return {
    now: () => now,
    setTimeout: (fn, ms) => add(fn, ms, null),
    clearTimeout: (id) => void timers.delete(id as number),
    setInterval: (fn, ms) => add(fn, ms, ms),
    clearInterval: (id) => void timers.delete(id as number),
    advance(ms) {
      const until = now + ms;
      for (;;) {
        const due = [...timers.entries()]
          .filter(([, t]) => t.at <= until)
          .sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        const [id, timer] = due;
        now = timer.at;
        if (timer.every === null) timers.delete(id);
        else timer.at += timer.every;
        timer.fn();
      }
      now = until;
    },
  };
}
