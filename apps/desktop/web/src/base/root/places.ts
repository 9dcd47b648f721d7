import type { KeyValueStore } from "../env";
import { type NavTarget, targetKey } from "./history";
import { SECTIONS } from "./sections";

/** Pinned and recent places of the sidebar, stored per signed-in account. */

export const PIN_LIMIT = 12;
export const RECENT_LIMIT = 8;
const PINS_KEY = "corvalen.nav.pins.v1";
const RECENTS_KEY = "corvalen.nav.recents.v1";

const scoped = (key: string, userKey: string) => `${key}:${userKey}`;

function isTarget(value: unknown): value is NavTarget {
  if (typeof value !== "object" || value === null) return false;
  const v = value as Record<string, unknown>;
  if (typeof v.section !== "string") return false;
  if (v.section === "channel") return typeof v.channelId === "string";
  return (SECTIONS as readonly string[]).includes(v.section);
}

/** Only objects naming a known section (and a channel id for a channel) count. */
function readList(
  storage: KeyValueStore,
  key: string,
  limit: number,
): NavTarget[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(storage.get(key) ?? "[]");
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter(isTarget)
    .map((t): NavTarget =>
      t.section === "channel"
        ? { section: "channel", channelId: t.channelId }
        : { section: t.section },
    )
    .slice(0, limit);
}

export const readPins = (
  storage: KeyValueStore,
  userKey: string | null,
): NavTarget[] =>
  userKey ? readList(storage, scoped(PINS_KEY, userKey), PIN_LIMIT) : [];

export const readRecents = (
  storage: KeyValueStore,
  userKey: string | null,
): NavTarget[] =>
  userKey ? readList(storage, scoped(RECENTS_KEY, userKey), RECENT_LIMIT) : [];

const same = (a: NavTarget, b: NavTarget) => targetKey(a) === targetKey(b);

/** Removes a pinned place, else pins it last, keeping the newest twelve. */
export function togglePinIn(pins: NavTarget[], target: NavTarget): NavTarget[] {
  if (pins.some((p) => same(p, target)))
    return pins.filter((p) => !same(p, target));
  return [...pins, target].slice(-PIN_LIMIT);
}

/** The place goes first without repeats; the dock is never recorded. */
export function recordRecentIn(
  recents: NavTarget[],
  target: NavTarget,
): NavTarget[] {
  if (target.section === "dock") return recents;
  return [target, ...recents.filter((r) => !same(r, target))].slice(
    0,
    RECENT_LIMIT,
  );
}

/**
 * The new lists, written for a signed-in account; without one they live only
 * as long as the page.
 */
export function togglePin(
  storage: KeyValueStore,
  pins: NavTarget[],
  target: NavTarget,
  userKey: string | null,
): NavTarget[] {
  const next = togglePinIn(pins, target);
  if (userKey) storage.set(scoped(PINS_KEY, userKey), JSON.stringify(next));
  return next;
}

export function recordRecent(
  storage: KeyValueStore,
  recents: NavTarget[],
  target: NavTarget,
  userKey: string | null,
): NavTarget[] {
  const next = recordRecentIn(recents, target);
  if (userKey && next !== recents)
    storage.set(scoped(RECENTS_KEY, userKey), JSON.stringify(next));
  return next;
}

/**
 * Lists kept before places were stored per account move into the account's
 * own keys (never over lists it already has), keeping sections and the
 * channels `keep` still knows; the old keys go.
 */
export function migrateUnscoped(
  storage: KeyValueStore,
  userKey: string,
  keep: (target: NavTarget) => boolean,
): void {
  for (const [key, limit] of [
    [PINS_KEY, PIN_LIMIT],
    [RECENTS_KEY, RECENT_LIMIT],
  ] as const) {
    if (storage.get(key) === null) continue;
    if (storage.get(scoped(key, userKey)) === null) {
      const list = readList(storage, key, limit).filter(
        (t) => t.section !== "channel" || keep(t),
      );
      storage.set(scoped(key, userKey), JSON.stringify(list));
    }
    storage.remove(key);
  }
}

const RECENT_OPEN_KEY = "corvalen.nav.recentOpen.v1";

/**
 * Whether the pinned-and-recent block is open: as the user left it, else
 * open unless the sidebar is compact or a call panel takes the room.
 */
export function readRecentOpen(
  storage: KeyValueStore,
  compact: boolean,
  callShown = false,
): boolean {
  const stored = storage.get(RECENT_OPEN_KEY);
  if (stored === "1") return true;
  if (stored === "0") return false;
  return !compact && !callShown;
}

export const writeRecentOpen = (storage: KeyValueStore, open: boolean) =>
  storage.set(RECENT_OPEN_KEY, open ? "1" : "0");
