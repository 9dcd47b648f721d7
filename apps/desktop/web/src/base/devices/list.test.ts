import { describe, expect, it } from "vitest";
import {
  PAGE_SIZE,
  filterCounts,
  fullList,
  lastSeen,
  offerRemaining,
  shownKind,
  sortDevices,
  summary,
} from "./list";
import type { BridgeDevice } from "./records";

const device = (
  id: string,
  patch: Partial<BridgeDevice> = {},
): BridgeDevice => ({
  deviceId: id,
  label: id,
  deviceKind: "streamdeck",
  scopes: ["state:read:operation"],
  pairedAt: "2026-01-01T00:00:00Z",
  lastSeenAt: "2026-01-01T00:00:00Z",
  revoked: false,
  paused: false,
  ...patch,
});

describe("the devices list", () => {
  it("orders by status, newest seen, label and id", () => {
    const list = [
      device("r", { revoked: true, lastSeenAt: "2026-02-01T00:00:00Z" }),
      device("p", { paused: true }),
      device("old", { lastSeenAt: "bad" }),
      device("b", { label: "same" }),
      device("a", { label: "same" }),
      device("new", { lastSeenAt: "2026-01-02T00:00:00Z" }),
    ];
    expect(sortDevices(list).map((d) => d.deviceId)).toEqual([
      "new",
      "a",
      "b",
      "old",
      "p",
      "r",
    ]);
  });

  it("summarises 7 devices as 5 rows and 2 more", () => {
    const s = summary(Array.from({ length: 7 }, (_, i) => device(`d${i}`)));
    expect(s.rows).toHaveLength(5);
    expect(s.hidden).toBe(2);
  });

  it("filters, searches and pages the full list", () => {
    const many = [
      ...Array.from({ length: 30 }, (_, i) =>
        device(`dev-${String(i).padStart(2, "0")}`, { paused: i % 2 === 0 }),
      ),
      device("gone", {
        revoked: true,
        deviceKind: "phone",
        label: "Old Phone",
      }),
    ];
    expect(filterCounts(many)).toEqual({ active: 30, revoked: 1, all: 31 });
    const first = fullList(many, "active", "", 1);
    expect([first.rows.length, first.total, first.more]).toEqual([
      PAGE_SIZE,
      30,
      5,
    ]);
    expect(fullList(many, "active", "", 2).rows).toHaveLength(30);
    expect(
      fullList(many, "all", "  PHONE ", 1).rows.map((d) => d.deviceId),
    ).toEqual(["gone"]);
    expect(fullList(many, "revoked", "dev", 1).total).toBe(0);
  });

  it("names unknown kinds custom and tells when a device was last seen", () => {
    expect(shownKind("toaster")).toBe("custom");
    expect(shownKind("phone")).toBe("phone");
    const now = Date.parse("2026-01-01T12:00:00Z");
    expect(lastSeen("", now)).toEqual({ key: "bridge.device.never" });
    expect(lastSeen("2026-01-01T11:59:30Z", now).key).toBe(
      "bridge.device.justNow",
    );
    expect(lastSeen("2026-01-01T11:01:00Z", now)).toEqual({
      key: "bridge.device.minsAgo",
      values: { mins: 59 },
    });
    expect(lastSeen("2026-01-01T09:30:00Z", now)).toEqual({
      key: "bridge.device.hoursAgo",
      values: { hours: 2 },
    });
    expect(offerRemaining("2026-01-01T11:00:00Z", now)).toBe(0);
    expect(offerRemaining("soon", now)).toBeNull();
  });
});
