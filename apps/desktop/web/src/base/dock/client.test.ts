import { describe, expect, it } from "vitest";
import { flush, pendingHooks } from "../../test/hooks";
import { DockClient } from "./client";
import {
  type DockSnapshot,
  attentionCount,
  cardTime,
  dockFrom,
  freshness,
  needsActionList,
} from "./model";

describe("the dock client", () => {
  it("a failed first load is an error; a failed refresh keeps the last good view", async () => {
    const t = pendingHooks();
    const dock = new DockClient(t.h);
    void dock.load();
    expect(dock.state).toBe("loading");
    t.sent[0]!.fail({ code: 500, message: "" });
    await flush();
    expect(dock.state).toBe("error");
    expect(dock.error).toBe("dock unavailable");

    void dock.load();
    t.sent[1]!.answer({ lanes: ["member"], active: [{ operationId: "op" }] });
    await flush();
    expect(dock.state).toBe("ready");
    expect(dock.error).toBeNull();
    expect(dock.loadedAt).toBe(t.clock.now());

    void dock.load();
    expect(dock.state).toBe("ready");
    t.sent[2]!.fail({ code: 503, message: "assembling failed" });
    await flush();
    expect(dock.state).toBe("ready");
    expect(dock.error).toBe("assembling failed");
    expect(dock.snapshot.active).toHaveLength(1);

    // An answer that is not a dock changes nothing.
    void dock.load();
    t.sent[3]!.answer({ nope: 1 });
    await flush();
    expect(dock.snapshot.active).toHaveLength(1);
  });

  it("offline it stays idle without a request; a reset drops the answer of a load in flight", async () => {
    const t = pendingHooks(false);
    const dock = new DockClient(t.h);
    await dock.load();
    expect([dock.state, t.sent.length]).toEqual(["idle", 0]);
    t.h.online = true;
    void dock.load();
    dock.reset();
    t.sent[0]!.answer({ lanes: ["member"] });
    await flush();
    expect([dock.state, dock.loadedAt]).toEqual(["idle", 0]);
  });
});

const snapshot = (o: Record<string, unknown>): DockSnapshot =>
  dockFrom({ lanes: ["member"], ...o })!;
const check = (key: string, done: boolean, action: unknown) => ({
  key,
  applicable: true,
  done,
  action,
});

describe("what the dock screen derives", () => {
  it("freshness turns aging at 30 s and stale at 120 s", () => {
    const t0 = 1_000_000;
    expect(
      [0, 29_999, 45_000, 119_999, 130_000].map((age) =>
        freshness(t0, t0 + age),
      ),
    ).toEqual(["fresh", "fresh", "aging", "aging", "stale"]);
    expect(freshness(0, t0)).toBe("none");
  });

  it("needs-action items already offered as a card's next step are left out", () => {
    const checkIn = { type: "checkIn", operationId: "op" };
    const d = snapshot({
      active: [
        {
          operationId: "op",
          checks: [
            check("rsvp", true, { type: "rsvp", operationId: "op" }),
            check("checkin", false, checkIn),
          ],
        },
      ],
      needsAction: [
        // The same action with its keys in the card's order.
        { id: "a", urgency: "action", action: { ...checkIn } },
        {
          id: "b",
          urgency: "action",
          action: { type: "ackOrder", orderId: "o" },
        },
        {
          id: "c",
          urgency: "info",
          action: { type: "rsvp", operationId: "op" },
        },
      ],
    });
    const { shown, onCards } = needsActionList(d);
    expect(shown.map((i) => i.id)).toEqual(["b", "c"]);
    expect(onCards).toBe(1);
  });

  it("the attention count ignores info items and counts only critical risks", () => {
    const d = snapshot({
      needsAction: [
        { urgency: "info" },
        { urgency: "action" },
        { urgency: "warning" },
      ],
      risks: [{ urgency: "critical" }, { urgency: "warning" }],
    });
    expect(attentionCount(d)).toBe(3);
  });

  it("a card's clock: live since its start, a countdown ahead, nothing when missing or past", () => {
    const now = Date.parse("2026-03-01T18:00:00Z");
    const card = (o: Record<string, unknown>) =>
      snapshot({ active: [{ operationId: "op", ...o }] }).active[0]!;
    expect(
      cardTime(
        card({ status: "live", startedAt: "2026-03-01T17:00:00Z" }),
        now,
      ),
    ).toEqual({ kind: "live", ms: 3_600_000 });
    expect(cardTime(card({ status: "live" }), now)).toBeNull();
    expect(
      cardTime(
        card({ status: "published", scheduledAt: "2026-03-01T19:00:00Z" }),
        now,
      ),
    ).toEqual({ kind: "in", at: "2026-03-01T19:00:00Z" });
    expect(
      cardTime(
        card({ status: "published", scheduledAt: "2026-03-01T17:00:00Z" }),
        now,
      ),
    ).toBeNull();
  });
});
