/** A connection's request hooks whose server the test plays, for the organisation screens' tests. */
import { act } from "@testing-library/react";
import type { RequestHooks } from "../base/server/domain";
import { manualClock } from "./env";

type Obj = Record<string, unknown>;

export function fakeHooks(
  answer: (method: string, params: Obj) => unknown,
  { online = true } = {},
) {
  const calls: { method: string; params: Obj }[] = [];
  const listeners = new Set<() => void>();
  const clock = manualClock(Date.parse("2026-03-01T18:00:00Z"));
  const hooks: RequestHooks = {
    request: async (method, params) => {
      calls.push({ method, params: params as Obj });
      const result = answer(method, params as Obj);
      if (result instanceof Error) throw result;
      return result;
    },
    isOnline: () => online,
    emit: () => listeners.forEach((l) => l()),
    selfId: () => "me",
    current: () => ({ snapshot: null, viewerId: "me", link: "online" }),
    timers: clock,
    now: clock.now,
    random: () => 0.5,
  };
  const subscribe = (l: () => void) => {
    listeners.add(l);
    return () => {
      listeners.delete(l);
    };
  };
  const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
  return { hooks, calls, subscribe, flush };
}
