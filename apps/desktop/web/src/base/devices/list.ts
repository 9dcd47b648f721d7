/** How the devices screen orders, filters, pages and describes paired devices. */
import { DEVICE_KINDS, type BridgeDevice } from "./records";

export type DeviceStatus = "active" | "paused" | "revoked";
export type DeviceFilter = "active" | "revoked" | "all";

export const SUMMARY_ROWS = 5;
export const PAGE_SIZE = 25;

export const deviceStatus = (d: BridgeDevice): DeviceStatus =>
  d.revoked ? "revoked" : d.paused ? "paused" : "active";

export const shownKind = (kind: string): string =>
  (DEVICE_KINDS as readonly string[]).includes(kind) ? kind : "custom";

const RANK: Record<DeviceStatus, number> = { active: 0, paused: 1, revoked: 2 };

const seenAt = (d: BridgeDevice): number => {
  const t = Date.parse(d.lastSeenAt);
  return Number.isFinite(t) ? t : 0;
};

/** Active, paused, revoked; then last seen newest first, label, device id. */
export function sortDevices(
  devices: readonly BridgeDevice[],
  collator: Intl.Collator = new Intl.Collator(),
): BridgeDevice[] {
  return [...devices].sort(
    (a, b) =>
      RANK[deviceStatus(a)] - RANK[deviceStatus(b)] ||
      seenAt(b) - seenAt(a) ||
      collator.compare(a.label, b.label) ||
      (a.deviceId < b.deviceId ? -1 : a.deviceId > b.deviceId ? 1 : 0),
  );
}

export function summary(devices: readonly BridgeDevice[]): {
  rows: BridgeDevice[];
  hidden: number;
} {
  const sorted = sortDevices(devices);
  return {
    rows: sorted.slice(0, SUMMARY_ROWS),
    hidden: Math.max(0, sorted.length - SUMMARY_ROWS),
  };
}

export function filterCounts(
  devices: readonly BridgeDevice[],
): Record<DeviceFilter, number> {
  const revoked = devices.filter((d) => d.revoked).length;
  return {
    active: devices.length - revoked,
    revoked,
    all: devices.length,
  };
}

/** The full list: filtered, searched and cut to the pages shown so far. */
export function fullList(
  devices: readonly BridgeDevice[],
  filter: DeviceFilter,
  search: string,
  pages: number,
): { rows: BridgeDevice[]; total: number; more: number } {
  const needle = search.trim().toLowerCase();
  const matching = sortDevices(devices).filter(
    (d) =>
      (filter === "all" || (filter === "revoked") === d.revoked) &&
      (needle === "" ||
        [d.label, d.deviceKind, d.deviceId].some((f) =>
          f.toLowerCase().includes(needle),
        )),
  );
  const rows = matching.slice(0, pages * PAGE_SIZE);
  return {
    rows,
    total: matching.length,
    more: Math.min(PAGE_SIZE, matching.length - rows.length),
  };
}

/** The catalogue key and values of "last seen". */
export function lastSeen(
  lastSeenAt: string,
  now: number,
): { key: string; values?: Record<string, number> } {
  const t = Date.parse(lastSeenAt);
  if (!lastSeenAt || !Number.isFinite(t)) return { key: "bridge.device.never" };
  const mins = Math.floor((now - t) / 60_000);
  if (mins < 1) return { key: "bridge.device.justNow" };
  if (mins < 60) return { key: "bridge.device.minsAgo", values: { mins } };
  return {
    key: "bridge.device.hoursAgo",
    values: { hours: Math.floor(mins / 60) },
  };
}

/** Milliseconds until an offer expires: 0 when past, null when unreadable. */
export function offerRemaining(expiresAt: string, now: number): number | null {
  const t = Date.parse(expiresAt);
  if (!Number.isFinite(t)) return null;
  return Math.max(0, t - now);
}
