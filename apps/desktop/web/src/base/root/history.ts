import type { Section } from "./sections";

export type NavTarget =
  | { section: Exclude<Section, "channel"> }
  | { section: "channel"; channelId: string };

export interface NavHistory {
  back: NavTarget[];
  current: NavTarget;
  forward: NavTarget[];
}

const HISTORY_LIMIT = 50;

export const targetKey = (t: NavTarget): string =>
  t.section === "channel" ? `channel:${t.channelId}` : `section:${t.section}`;

export const startHistory = (
  current: NavTarget = { section: "dock" },
): NavHistory => ({
  back: [],
  current,
  forward: [],
});

/** Going somewhere new: the same place again adds nothing; a new place drops the forward list. */
export function pushTarget(h: NavHistory, target: NavTarget): NavHistory {
  if (targetKey(target) === targetKey(h.current)) return h;
  return {
    back: [...h.back, h.current].slice(-HISTORY_LIMIT),
    current: target,
    forward: [],
  };
}

export function goBack(h: NavHistory): NavHistory {
  const previous = h.back.at(-1);
  if (!previous) return h;
  return {
    back: h.back.slice(0, -1),
    current: previous,
    forward: [h.current, ...h.forward],
  };
}

export function goForward(h: NavHistory): NavHistory {
  const [next, ...rest] = h.forward;
  if (!next) return h;
  return {
    back: [...h.back, h.current].slice(-HISTORY_LIMIT),
    current: next,
    forward: rest,
  };
}
