import type { RequestHooks } from "../base/server/domain";
import { manualClock } from "./env";

type Obj = Record<string, unknown>;

/** Request hooks whose answers the test gives, one pending request at a time. */
export function pendingHooks(online = true) {
  const clock = manualClock(1_700_000_000_000);
  const sent: {
    method: string;
    params: Obj;
    answer(v: unknown): void;
    fail(e: unknown): void;
  }[] = [];
  let emits = 0;
  const h: RequestHooks & { online: boolean } = {
    online,
    request: (method, params) =>
      new Promise((answer, fail) =>
        sent.push({ method, params: params as Obj, answer, fail }),
      ),
    isOnline: () => h.online,
    emit: () => void (emits += 1),
    selfId: () => "me",
    current: () => ({ snapshot: null, viewerId: "me", link: "online" }),
    timers: clock,
    now: clock.now,
    random: () => 0.5,
  };
  return {
    h,
    sent,
    clock,
    get emits() {
      return emits;
    },
  };
}

export const flush = () => new Promise((r) => setTimeout(r, 0));
