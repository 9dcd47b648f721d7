import { describe, expect, it } from "vitest";
import { manualClock } from "../../test/env";
import {
  type NotifyAction,
  messageItem,
  mentions,
  syncFromDock,
} from "./feeds";
import {
  type NotificationItem,
  NotificationRouter,
  type RouterInputs,
  type RouterSettings,
  inQuietHours,
} from "./router";
import {
  type SpeechEngine,
  type SpokenOrder,
  SpokenOrders,
  spokenText,
} from "./spoken";

const SETTINGS: RouterSettings = {
  notifications: true,
  notifyOnMention: true,
  notifyOrders: true,
  notifyOperations: true,
  notifyLogistics: true,
  dndEnabled: false,
  quietStartHour: 22,
  quietEndHour: 8,
  focusMode: "normal",
  streamerMode: false,
};
const inputs = (
  patch: Partial<RouterSettings> = {},
  hour = 12,
): RouterInputs => ({
  settings: { ...SETTINGS, ...patch },
  hour,
  activeOperationIds: ["op1"],
  commander: false,
});
const item = (
  id: string,
  patch: Partial<NotificationItem<NotifyAction>> = {},
): NotificationItem<NotifyAction> => ({
  id,
  kind: "action",
  category: "operations",
  source: "test",
  title: { text: id },
  operationId: "",
  objectId: "",
  at: "",
  seenAt: 0,
  count: 1,
  action: null,
  actionRequired: true,
  escalated: false,
  expiresAt: 0,
  ...patch,
});
const mention = (id: string) =>
  item(id, { category: "mentions", kind: "action", actionRequired: true });

function router(i = inputs()) {
  let now = 1_000_000;
  const toasts: string[] = [];
  const sounds: string[] = [];
  const r = new NotificationRouter<NotifyAction>(
    { toast: (x) => toasts.push(x.id), sound: (x) => sounds.push(x.id) },
    i,
    () => now,
  );
  return { r, toasts, sounds, advance: (ms: number) => (now += ms) };
}

describe("notification decisions", () => {
  it.each([
    [
      "master off",
      inputs({ notifications: false }),
      item("a"),
      { toast: false, list: true, badge: false, reason: "master" },
    ],
    [
      "master off, critical",
      inputs({ notifications: false }),
      item("a", { kind: "critical" }),
      { badge: true, reason: "master" },
    ],
    [
      "category off",
      inputs({ notifyOperations: false }),
      item("a"),
      { list: false, badge: false, reason: "category" },
    ],
    [
      "focus admits action",
      inputs({ focusMode: "focus" }),
      item("a"),
      { toast: true, reason: "" },
    ],
    [
      "focus holds fyi",
      inputs({ focusMode: "focus" }),
      item("a", { kind: "fyi", actionRequired: false }),
      { toast: false, reason: "mode" },
    ],
    [
      "commander skips fyi",
      inputs({ focusMode: "commander" }),
      item("a", { kind: "fyi" }),
      { reason: "mode" },
    ],
    [
      "in operation: its own",
      inputs({ focusMode: "inOperation" }),
      item("a", { operationId: "op1", actionRequired: false }),
      { reason: "" },
    ],
    [
      "in operation: another",
      inputs({ focusMode: "inOperation" }),
      item("a", { operationId: "op2", actionRequired: false }),
      { reason: "mode" },
    ],
    [
      "streamer switch counts as streamer",
      inputs({ streamerMode: true }),
      item("a"),
      { toast: true },
    ],
    [
      "quiet 22–8 at 23:00, mention",
      inputs({}, 23),
      mention("m"),
      { toast: true, reason: "" },
    ],
    [
      "quiet 22–8 at 23:00, other",
      inputs({}, 23),
      item("a"),
      { toast: false, badge: true, reason: "quiet" },
    ],
    [
      "quiet, mention under DND",
      inputs({ dndEnabled: true }, 23),
      mention("m"),
      { toast: false, reason: "dnd" },
    ],
    [
      "quiet, critical",
      inputs({}, 23),
      item("a", { kind: "critical" }),
      { toast: true },
    ],
    [
      "fyi message elsewhere",
      inputs(),
      item("a", { category: "mentions", kind: "fyi", actionRequired: false }),
      { toast: false, sound: false, list: true, reason: "" },
    ],
  ])("%s", (_, i, it_, expected) => {
    const { r } = router(i);
    expect(r.ingest(it_)).toMatchObject(expected);
  });

  it.each([
    [22, 8, 23, true],
    [22, 8, 7, true],
    [22, 8, 8, false],
    [9, 17, 12, true],
    [9, 17, 17, false],
    [5, 5, 5, false],
  ])("quiet hours %i–%i at %i: %s", (start, end, hour, quiet) => {
    expect(inQuietHours(start, end, hour)).toBe(quiet);
  });
});

describe("notification router", () => {
  it("holds an action item in do-not-disturb and hands it over as a digest", () => {
    const { r, toasts, sounds } = router(inputs({ focusMode: "dnd" }));
    expect(r.ingest(item("a"))).toMatchObject({
      toast: false,
      sound: false,
      list: true,
      reason: "mode",
    });
    expect(r.badgeCount()).toBe(0);
    expect(toasts).toEqual([]);
    expect(sounds).toEqual([]);
    r.update(inputs({ focusMode: "normal" }));
    expect(r.digest).toMatchObject({ mode: "dnd", items: [{ id: "a" }] });
    expect(r.badgeCount()).toBe(1);
    r.dismissDigest();
    expect(r.digest).toBeNull();
  });

  it("toasts again only when a re-ingested item ranks higher, keeping when it was first seen", () => {
    const { r, toasts, advance } = router();
    r.ingest(item("a", { kind: "action" }));
    advance(5000);
    r.ingest(item("a", { kind: "action", count: 2 }));
    expect(toasts).toEqual(["a"]);
    r.ingest(item("a", { kind: "warning" }));
    expect(toasts).toEqual(["a", "a"]);
    expect(r.list()[0]).toMatchObject({ seenAt: 1_000_000, kind: "warning" });
  });

  it("escalates an unread action item after ten minutes, not a read one, and sweeps expired items", () => {
    const { r, toasts, advance } = router();
    r.ingest(item("a"));
    r.ingest(item("b"));
    r.ingest(
      item("gone", {
        kind: "fyi",
        actionRequired: false,
        expiresAt: 1_000_000 + 60_000,
      }),
    );
    r.markRead("b");
    advance(9 * 60_000);
    r.sweep();
    expect(r.highest()).toBe("action");
    advance(60_000);
    r.sweep();
    expect(r.list().map((i) => [i.id, i.kind, i.escalated])).toEqual([
      ["a", "critical", true],
      ["b", "action", false],
    ]);
    expect(toasts).toEqual(["a", "b", "a"]);
  });

  it("snoozes non-critical items until the time is over, as a hold", () => {
    const { r, toasts } = router();
    r.snooze(1_000_000 + 3600_000);
    expect(r.ingest(item("a"))).toMatchObject({ reason: "snoozed" });
    expect(r.ingest(item("c", { kind: "critical" }))).toMatchObject({
      toast: true,
    });
    r.snooze(0);
    expect(r.digest?.items.map((i) => i.id)).toEqual(["a"]);
    expect(toasts).toEqual(["c"]);
  });

  it("follows the dock: entries in, vanished ones out, no dock resets", () => {
    const { r } = router();
    const entry = (id: string, urgency: string, domain: string) => ({
      id,
      urgency,
      domain,
      title: id,
    });
    syncFromDock(
      r,
      {
        needsAction: [
          entry("1", "critical", "orders"),
          entry("2", "info", "presence"),
        ],
        risks: [entry("3", "warning", "logistics")],
      },
      0,
    );
    expect(
      r.list().map((i) => [i.id, i.kind, i.category, i.actionRequired]),
    ).toEqual([
      ["dock:1", "critical", "orders", true],
      ["dock:3", "warning", "logistics", false],
      ["dock:2", "fyi", "server", false],
    ]);
    syncFromDock(
      r,
      { needsAction: [entry("1", "critical", "orders")], risks: [] },
      0,
    );
    expect(r.ids()).toEqual(["dock:1"]);
    syncFromDock(r, null, 0);
    expect(r.size()).toBe(0);
  });
});

describe("message feed", () => {
  const ctx = {
    selfId: "me",
    selfName: "Night Owl",
    activeChannelId: "c1",
    focused: true,
    channelName: "ops",
    now: 0,
  };
  it.each([
    ["own message", { authorId: "me", channelId: "c2", body: "hi" }, null],
    [
      "active channel, focused",
      { authorId: "u", channelId: "c1", body: "hi" },
      null,
    ],
    [
      "other channel",
      { authorId: "u", channelId: "c2", body: "hi **all**, `go` now" },
      {
        kind: "fyi",
        title: { text: "# ops" },
        detail: "hi all, go now",
        actionRequired: false,
      },
    ],
    [
      "mention in the active channel",
      { authorId: "u", channelId: "c1", body: "ping @nightowl!" },
      {
        kind: "action",
        title: { key: "notify.mention", args: { channel: "ops" } },
        detail: "ping @nightowl!",
      },
    ],
  ])("%s", (_, m, expected) => {
    const got = messageItem({ id: "m1", ...m }, ctx);
    if (expected === null) expect(got).toBeNull();
    else
      expect(got).toMatchObject({
        id: "message:m1",
        category: "mentions",
        expiresAt: 6 * 3600_000,
        ...expected,
      });
  });

  it("notifies for every message while the window is not focused", () => {
    expect(
      messageItem(
        { id: "m", authorId: "u", channelId: "c1", body: "x" },
        { ...ctx, focused: false },
      ),
    ).not.toBeNull();
  });

  it.each([
    ["@NightOwl", true],
    ["@night", false],
    ["@nightowl_2", false],
    ["mail@nightowl", true],
  ])("%s mentions Night Owl: %s", (body, yes) => {
    expect(mentions(body, "Night Owl")).toBe(yes);
  });
});

describe("spoken orders", () => {
  const order = (
    id: string,
    patch: Partial<SpokenOrder> = {},
  ): SpokenOrder => ({
    id,
    revision: 1,
    text: `Hold ${id}`,
    priority: "normal",
    status: "issued",
    issuerId: "cmd",
    receipts: [{ userId: "me", state: "pending" }],
    ...patch,
  });
  function setup({ micLive = false } = {}) {
    const clock = manualClock(0);
    const said: string[] = [];
    let end: (() => void) | null = null;
    const engine: SpeechEngine = {
      voices: () => [{ uri: "v", name: "Voice", lang: "en" }],
      speak: (text, _o, onEnd) => {
        said.push(text);
        end = onEnd;
      },
      cancel: () => (end = null),
    };
    const gate = { mic: micLive, valid: new Set<string>() };
    const s = new SpokenOrders(
      engine,
      {
        allowed: () => true,
        micLive: () => gate.mic,
        stillValid: (id) => !gate.valid.has(id),
        options: () => ({ voiceUri: "", rate: 1, volume: 1 }),
      },
      clock,
    );
    return { s, clock, said, gate, finish: () => end?.() };
  }

  it("ignores the user's own orders and those not waiting for the user", () => {
    const { s } = setup();
    expect(s.offer(order("a", { issuerId: "me" }), "Me", "me")).toBe("ignored");
    expect(
      s.offer(
        order("b", { receipts: [{ userId: "me", state: "acknowledged" }] }),
        "C",
        "me",
      ),
    ).toBe("ignored");
  });

  it("speaks an order revised twice while queued once, in its newest text", () => {
    const { s, gate, said, clock } = setup({ micLive: true });
    s.offer(order("a"), "Cmdr", "me");
    s.offer(order("a", { revision: 2, text: "Hold two" }), "Cmdr", "me");
    expect(
      s.offer(order("a", { revision: 3, text: "Hold three" }), "Cmdr", "me"),
    ).toBe("queued");
    expect(
      s.offer(order("a", { revision: 3, text: "Hold three" }), "Cmdr", "me"),
    ).toBe("duplicate");
    expect(s.state()).toMatchObject({
      waitingForMic: true,
      queued: [{ key: "a@3" }],
    });
    gate.mic = false;
    clock.advance(500);
    expect(said).toEqual(["Order from Cmdr: Hold three"]);
  });

  it("prunes orders no longer valid, telling its views only when one went", () => {
    const { s, gate } = setup({ micLive: true });
    s.offer(order("a"), "C", "me");
    s.offer(order("b"), "C", "me");
    let told = 0;
    s.subscribe(() => told++);
    // Every operations change prunes: one that leaves the queue as it was
    // redraws nothing.
    s.prune();
    expect(told).toBe(0);
    gate.valid.add("a");
    s.prune();
    expect(told).toBe(1);
    expect(s.state().queued.map((e) => e.key)).toEqual(["b@1"]);
    expect(s.counters.dropped).toBe(1);
  });

  it("drops the last calm entry for an eleventh, puts urgent ones first, and expires after 30 s", () => {
    const { s, clock } = setup({ micLive: true });
    for (let i = 0; i < 10; i++) s.offer(order(`o${i}`), "C", "me");
    s.offer(order("u", { priority: "high" }), "C", "me");
    const keys = s.state().queued.map((e) => e.key);
    expect(keys[0]).toBe("u@1");
    expect(keys).toHaveLength(10);
    expect(keys).not.toContain("o9@1");
    clock.advance(30_500);
    expect(s.state().queued).toEqual([]);
    expect(s.counters.expired).toBe(10);
  });

  it("stops for a live microphone and goes on afterwards; Read aloud refuses while it is live", () => {
    const { s, gate, said, clock, finish } = setup();
    s.offer(order("a"), "C", "me");
    expect(said).toHaveLength(1);
    gate.mic = true;
    clock.advance(100);
    expect(s.state().speaking).toBeNull();
    expect(s.state().queued.map((e) => e.key)).toEqual(["a@1"]);
    expect(s.readNow(order("b"), "C", { masterMuted: false })).toBe("micLive");
    gate.mic = false;
    clock.advance(500);
    expect(said).toHaveLength(2);
    finish();
    expect(s.counters.spoken).toBe(1);
    expect(s.offer(order("a"), "C", "me")).toBe("duplicate");
  });

  it("cleans what it reads", () => {
    expect(
      spokenText(
        order("x", {
          text: "<b>Go</b> to https://x.test/a now, ref ord_abc123\u0007 ok",
          priority: "critical",
        }),
        "<Kestrel>",
      ),
    ).toBe("Urgent order from Kestrel: Go to link now, ref ok");
  });
});
