import type { Clock, Env } from "../base/env";
import { memoryStore, noMedia } from "../base/env";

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
  clock: globalClock(),
  random: () => 0.5,
  media: noMedia,
  languages: () => ["en-US"],
  ...patch,
});
